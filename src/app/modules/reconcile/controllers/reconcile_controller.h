#pragma once

#include "app/model/voucher_types.h"
#include "app/modules/shared/auto_sync_controller.h"
#include "app/services/sync/reconcile.h"
#include "reconcile_rows.h"

#include <QUrl>

#include "app/utils/task.h"

// "Reconcile with Tally": the period's vouchers of the chosen back-office voucher types compared with
// Tally's, a line per type while it runs (the automatic syncs' run and lock), then the counts per state, a
// bar per type and a table of every voucher not in step, which can be saved as CSV. It only reads.
class ReconcileController : public AutoSyncController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its binding")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadingChanged)
    Q_PROPERTY(QVariantList typeOptions READ typeOptions NOTIFY typesChanged)
    Q_PROPERTY(QStringList selectedTypes READ selectedTypes NOTIFY typesChanged)
    Q_PROPERTY(bool hasResults READ hasResults NOTIFY resultsChanged)
    Q_PROPERTY(QVariantList stateCounts READ stateCounts NOTIFY resultsChanged)
    Q_PROPERTY(QVariantList typeBars READ typeBars NOTIFY resultsChanged)
    Q_PROPERTY(int reconciledCount READ reconciledCount NOTIFY resultsChanged)
    Q_PROPERTY(int notInStepCount READ notInStepCount NOTIFY resultsChanged)
    Q_PROPERTY(ReconcileRows *vouchers READ vouchers CONSTANT)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY shownChanged)
    Q_PROPERTY(QString stateFilter READ stateFilter NOTIFY shownChanged)
    Q_PROPERTY(QVariantList stateOptions READ stateOptions CONSTANT)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY savingChanged)

public:
    using AutoSyncController::AutoSyncController;

    void onInit() override;

    bool isLoading() const { return m_isLoading; }
    QString loadError() const { return m_loadError; }
    QVariantList typeOptions() const;
    QStringList selectedTypes() const { return m_selected; }
    int typeCount() const override { return static_cast<int>(m_selected.size()); }
    bool hasResults() const { return m_hasResults; }
    QVariantList stateCounts() const;
    QVariantList typeBars() const;
    int reconciledCount() const;
    int notInStepCount() const;
    ReconcileRows *vouchers() { return &m_rows; }
    int shownCount() const { return static_cast<int>(m_rows.shownCount()); }
    QString stateFilter() const { return m_stateFilter; }
    QVariantList stateOptions() const;
    bool isSaving() const { return m_isSaving; }

    Q_INVOKABLE void retry();
    Q_INVOKABLE void toggleType(const QString &id);
    Q_INVOKABLE void selectAllTypes();
    Q_INVOKABLE void clearTypes();
    Q_INVOKABLE void setStateFilter(const QString &state);
    Q_INVOKABLE void onSearch(const QString &query);
    // The table as CSV, to the file the user chose in the save dialog.
    Q_INVOKABLE void saveCsv(const QUrl &file);
    // Where the save dialog starts: reconciliation-<from>-<to>.csv among the user's documents.
    Q_INVOKABLE QUrl suggestedFile() const;

Q_SIGNALS:
    void loadingChanged();
    void resultsChanged();
    void shownChanged();
    void savingChanged();

protected:
    QString typesVerb() const override { return QStringLiteral("reconciled"); }
    QString destinationWords() const override { return tr("With Tally: %1"); }
    std::shared_ptr<SyncRun> makeRun(TallyClient tally, QDate from, QDate to) override;

private:
    Task<> load();
    Task<> show(QList<TypeReconciliation> results);
    Task<> save(QString path);
    void runChanged();

    bool m_isLoading = true;
    QString m_loadError;
    QList<VoucherType> m_types;
    QStringList m_selected; // ids, in the order the back office lists the types
    std::shared_ptr<ReconcileRun> m_run;
    bool m_began = false; // the run has begun
    bool m_shown = false; // its results are on the screen
    bool m_hasResults = false;
    QList<TypeReconciliation> m_results;
    ReconcileRows m_rows;
    QString m_stateFilter;
    QString m_query;
    bool m_isSaving = false;
};
