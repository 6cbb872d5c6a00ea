/*
 * Gives QML the state and actions of the comparison page and of the chooser that leads to it. Most
 * properties are read straight from m_rows, m_filter and the two flags, so a method that changes
 * one of those has to emit the matching signal itself. The signals are shared: shownChanged covers
 * the counts and the filter, selectionChanged the ticks, and isLoadingChanged the error text as
 * well. onInit() starts the first load; later ones come from reload() or from the end of a send.
 */
#pragma once

#include "app/modules/shared/run_outcome.h"

#include "app/routes/route_controller.h"
#include "app/services/tally/tally_client.h"
#include "master_rows.h"

#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "app/utils/task.h"

#include <optional>

class LocalStorageService;
class Navigator;
class TallyService;
class UserFeedback;

// Compares one kind of Tally master (ledgers or stock items) with the back office's, links those of the
// same name first, and uploads the ticked ones one by one.
class MasterSyncController : public RouteController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its binding")
    Q_PROPERTY(QString plural READ plural CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    // How the last send ended, until the next one starts.
    Q_PROPERTY(RunOutcome *lastOutcome READ lastOutcome CONSTANT)
    Q_PROPERTY(MasterRows *rows READ rows CONSTANT)
    Q_PROPERTY(int allCount READ allCount NOTIFY shownChanged)
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY shownChanged)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY shownChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY selectionChanged)
    Q_PROPERTY(QString pendingStatus READ pendingStatus NOTIFY shownChanged)
    Q_PROPERTY(QVariantList showOptions READ showOptions CONSTANT)

public:
    // Points at a member, so it is valid as long as the controller. The property is CONSTANT
    // because the object stays the same while its contents change.
    RunOutcome *lastOutcome() { return &m_lastOutcome; }
    MasterSyncController(TallyMasterKind kind, QString businessKey, TallyService &backOffice,
                         LocalStorageService &storage, UserFeedback &feedback, QObject *parent = nullptr);

    void onInit() override;

    TallyMasterKind kind() const { return m_kind; }
    QString plural() const;
    bool isLoading() const { return m_isLoading; }
    // Empty unless the last load failed. load() sets the error before it emits isLoadingChanged,
    // so QML reads both together.
    QString loadError() const { return m_loadError.value_or(QString()); }
    bool isSending() const { return m_isSending; }
    QString progressText() const { return m_progressText; }
    MasterRows *rows() { return &m_rows; }
    // This count and the pending one change with a new table, not with the filter. They can still
    // notify through shownChanged because load() follows setRows() with applyFilter(), which emits
    // it.
    int allCount() const { return static_cast<int>(m_rows.rows().size()); }
    int pendingCount() const { return static_cast<int>(m_rows.pendingCount()); }
    int shownCount() const { return static_cast<int>(m_rows.shownCount()); }
    int selectedCount() const { return static_cast<int>(m_rows.selectedCount()); }
    bool allSelected() const { return m_rows.allSelected(); }
    QString pendingStatus() const { return m_filter.pendingStatus; }

    Task<> load();
    // Does nothing while a load or a send is under way, as either would have its rows or states
    // cleared in the middle.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void setFilter(const QVariant &status);
    Q_INVOKABLE void onSearch(const QString &text);
    Q_INVOKABLE void toggle(const QString &name);
    // Takes a position in the filtered list, not in the whole table: when the list shows table
    // rows 4 and 9, toggleAt(1) ticks the name of row 9.
    Q_INVOKABLE void toggleAt(int row);
    Q_INVOKABLE void toggleAll();
    // The awaitable form; send() starts it for QML and does not wait for it.
    Task<> sendSelected();
    Q_INVOKABLE void send();

Q_SIGNALS:
    void isLoadingChanged();
    void isSendingChanged();
    void progressChanged();
    void shownChanged();
    void selectionChanged();

private:
    Task<QList<ZelvoMaster>> fetchZelvo();
    Task<> storeLinks(QList<ZelvoMaster> linked);
    void applyFilter();
    QVariantList showOptions() const;

    TallyMasterKind m_kind;
    QString m_businessKey;
    TallyService &m_backOffice; // the back office (formerly m_tally)
    LocalStorageService &m_storage;
    UserFeedback &m_feedback;
    RunOutcome m_lastOutcome;

    // Starts as true, so the page shows as loading before onInit() has run.
    bool m_isLoading = true;
    std::optional<QString> m_loadError;
    bool m_isSending = false;
    // Keeps the text of the last step after a run; isSending tells whether it is current.
    QString m_progressText;
    MasterRows m_rows;
    // Kept apart from the table, so the filter and the search outlast a reload, which applies them
    // to the new rows.
    MasterRows::Filter m_filter;
};

// The chooser between the two comparisons.
class MasterFromTallyController : public RouteController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its binding")

public:
    MasterFromTallyController(QString businessKey, Navigator &navigator, QObject *parent = nullptr);

    // "item" or "ledger"; anything else does nothing.
    Q_INVOKABLE void goToSync(const QString &key);

private:
    QString m_businessKey;
    Navigator &m_navigator;
};
