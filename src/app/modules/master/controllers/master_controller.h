#pragma once

#include "app/modules/shared/run_outcome.h"

#include "app/routes/route_controller.h"
#include "app/services/tally/tally_client.h"
#include "app/services/tally/tally_import_result.h"

#include <QHash>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "app/utils/task.h"

#include <optional>

class LocalStorageService;
class TallyService;
class UserFeedback;

// One kind of master the back office can send to Tally: key is the master type the back office knows.
struct MasterKind {
    QString key;
    QString title;
    QString description;
    QString icon;

    // The six kinds, in the order they are best sent (groups before ledgers, units before items).
    static const QList<MasterKind> &all();
    static std::optional<MasterKind> byKey(const QString &key);
};

// Sends the back office's masters to Tally one kind at a time and keeps the last result of each kind
// while the screen is open.
class MasterController : public RouteController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its binding")
    Q_PROPERTY(QVariantList kinds READ kindList CONSTANT)
    Q_PROPERTY(QString sendingKind READ sendingKind NOTIFY sendingChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY sendingChanged)
    Q_PROPERTY(QVariantMap lastResults READ lastResultMap NOTIFY lastResultsChanged)
    // How the last send ended, until the next one starts.
    Q_PROPERTY(RunOutcome *lastOutcome READ lastOutcome CONSTANT)

public:
    RunOutcome *lastOutcome() { return &m_lastOutcome; }
    MasterController(QString businessKey, TallyService &backOffice, LocalStorageService &storage,
                     UserFeedback &feedback, QObject *parent = nullptr);

    // The key of the kind being fetched or sent; empty when idle.
    QString sendingKind() const { return m_sendingKind.value_or(QString()); }
    QString statusText() const { return m_statusText; }
    std::optional<TallyImportResult> lastResult(const QString &key) const;

    Task<> send(MasterKind kind);
    Q_INVOKABLE void sendKind(const QString &key);

Q_SIGNALS:
    void sendingChanged();
    void lastResultsChanged();

private:
    QVariantList kindList() const;
    // Per kind: { summary, failed } for the "Last result" line.
    QVariantMap lastResultMap() const;
    void setSending(std::optional<QString> key, const QString &status = {});

    QString m_businessKey;
    TallyService &m_backOffice; // the back office (formerly m_tally)
    LocalStorageService &m_storage;
    UserFeedback &m_feedback;
    RunOutcome m_lastOutcome;

    std::optional<QString> m_sendingKind;
    QString m_statusText;
    QHash<QString, TallyImportResult> m_lastResults;
};
