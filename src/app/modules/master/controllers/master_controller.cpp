/*
 * Fetches one kind of master as XML from the back office, asks for confirmation, imports it into
 * Tally and keeps the answer per kind for the page. The path starts at sendKind, which looks the
 * key up in the fixed table and runs send as a detached coroutine. The optional m_sendingKind is
 * both the busy mark the page shows and the lock against a second send. It is set while fetching
 * and while importing, but not while the question is open.
 */
#include "master_controller.h"

#include "app/utils/detached.h"

#include "app/services/backoffice/tally_service.h"
#include "app/services/net/writes_in_flight.h"
#include "app/services/store/local_storage_service.h"
#include "app/utils/snack_bar.h"

const QList<MasterKind> &MasterKind::all()
{
    // Built on the first call, so the translated texts keep the language in use at that moment.
    static const QList<MasterKind> kinds{
        {QStringLiteral("group"), MasterController::tr("Account groups"),
         MasterController::tr("Ledger group structure"), QStringLiteral("account_tree")},
        {QStringLiteral("ledger"), MasterController::tr("Ledgers"),
         MasterController::tr("Parties, banks, income and expense heads"), QStringLiteral("menu_book")},
        {QStringLiteral("unit"), MasterController::tr("Units"), MasterController::tr("Units of measure"),
         QStringLiteral("straighten")},
        {QStringLiteral("location"), MasterController::tr("Stock locations"),
         MasterController::tr("Godowns and branches"), QStringLiteral("warehouse")},
        {QStringLiteral("stock-group"), MasterController::tr("Stock groups"),
         MasterController::tr("Item categories"), QStringLiteral("category")},
        {QStringLiteral("item"), MasterController::tr("Stock items"),
         MasterController::tr("Products with units and rates"), QStringLiteral("inventory_2")},
    };
    return kinds;
}

std::optional<MasterKind> MasterKind::byKey(const QString &key)
{
    for (const MasterKind &kind : all()) {
        if (kind.key == key)
            return kind;
    }
    return std::nullopt;
}

MasterController::MasterController(QString businessKey, TallyService &backOffice,
                                   LocalStorageService &storage, UserFeedback &feedback, QObject *parent)
    : RouteController(parent)
    , m_businessKey(std::move(businessKey))
    , m_backOffice(backOffice)
    , m_storage(storage)
    , m_feedback(feedback)
    , m_lastOutcome(feedback)
{
}

QVariantList MasterController::kindList() const
{
    QVariantList list;
    for (const MasterKind &kind : MasterKind::all()) {
        list.append(QVariantMap{{QStringLiteral("key"), kind.key},
                                {QStringLiteral("title"), kind.title},
                                {QStringLiteral("description"), kind.description},
                                {QStringLiteral("icon"), kind.icon}});
    }
    return list;
}

std::optional<TallyImportResult> MasterController::lastResult(const QString &key) const
{
    // Empty for a kind that has had no answer from Tally since this controller was made.
    const auto found = m_lastResults.constFind(key);
    return found == m_lastResults.cend() ? std::nullopt : std::optional<TallyImportResult>(*found);
}

QVariantMap MasterController::lastResultMap() const
{
    QVariantMap map;
    for (auto it = m_lastResults.cbegin(); it != m_lastResults.cend(); ++it) {
        const TallyImportResult &result = it.value();
        // An answer that could not be understood counts as failed even when it reports 0 errors
        // and 0 exceptions.
        const bool failed = result.errors > 0 || result.exceptions > 0 || !result.understood;
        map.insert(it.key(), QVariantMap{{QStringLiteral("summary"), result.summary()},
                                         {QStringLiteral("failed"), failed}});
    }
    return map;
}

void MasterController::setSending(std::optional<QString> key, const QString &status)
{
    // An empty key means idle; the old status text then stays, so the key tells whether work is
    // running.
    m_sendingKind = std::move(key);
    if (m_sendingKind)
        m_statusText = status;
    Q_EMIT sendingChanged();
}

void MasterController::sendKind(const QString &key)
{
    // An unknown key does nothing.
    if (const std::optional<MasterKind> kind = MasterKind::byKey(key))
        detach(send(*kind), &m_feedback);
}

// The kind is taken by value because the coroutine outlives sendKind, whose own copy is gone after
// the first suspension.
Task<> MasterController::send(MasterKind kind)
{
    // Checked before the outcome is cleared, so a refused second call leaves the running send's
    // state alone.
    if (m_sendingKind)
        co_return;
    m_lastOutcome.clear();
    const QString words = kind.title.toLower();
    setSending(kind.key, tr("Fetching %1 from ZELVO\u2026").arg(words));
    QString xml;
    try {
        auto fetching = scope()(m_backOffice.getMasterXml(m_businessKey, kind.key));
        QString text = co_await fetching;
        xml = std::move(text);
    } catch (const std::exception &e) {
        m_lastOutcome.error(errorText(e), tr("Could not fetch %1").arg(words));
        setSending(std::nullopt);
        co_return;
    }
    setSending(std::nullopt);
    // Text of only spaces or line breaks counts as empty too, and Tally is not contacted.
    if (xml.trimmed().isEmpty()) {
        m_lastOutcome.info(tr("ZELVO has no %1 to send.").arg(words), tr("Nothing to send"));
        co_return;
    }
    // The port and company saved last, read at each send: the ones the question names.
    const TallyClient client = m_storage.tallyClient(m_businessKey);
    // The last send of this kind reached Tally whole and was never answered: Tally may still be at it.
    const QString sendKey = m_businessKey + QLatin1Char('|') + kind.key;
    // The key joins business and kind, as in "12|ledger", so a missing answer for ledgers brings
    // no warning for units or for another business.
    const bool unanswered = WritesInFlight::instance().unanswered(sendKey);
    QString question = tr("Existing records with the same name are updated in Tally.");
    if (unanswered)
        question +=
            tr(" Tally did not answer when these were last sent: it may still be importing them. Check "
               "Tally before sending again.");
    auto asking = scope()(
        confirmDialog(m_feedback, tr("Send %1 to Tally?").arg(words),
                      question + QStringLiteral("\n\n") + tr("To Tally: %1").arg(client.destination()),
                      tr("Send"), QStringLiteral("upload"), unanswered));
    const bool confirmed = co_await asking;
    // Another send may have started while the question was open, since the busy mark was off; this
    // one then gives way.
    if (!confirmed || m_sendingKind)
        co_return;

    setSending(kind.key, tr("Sending to Tally\u2026"));
    std::optional<TallyImportResult> result;
    try {
        auto importing = scope()(client.import(std::move(xml)));
        TallyImportResult imported = co_await importing;
        result = std::move(imported);
        // Any result returned clears the mark, even one that reports errors, because Tally did
        // answer.
        WritesInFlight::instance().setUnanswered(sendKey, false);
    } catch (const TallyException &e) {
        // Other Tally failures leave the mark as it was, so an earlier unanswered send still
        // brings the warning next time.
        if (e.unanswered())
            WritesInFlight::instance().setUnanswered(sendKey, true);
        m_lastOutcome.error(e.message(), tr("Tally"));
    } catch (const std::exception &) {
        // Must come before the rethrow: a mark left set would make the check at the top refuse
        // every later send.
        setSending(std::nullopt);
        throw;
    }
    setSending(std::nullopt);
    // Without an answer the kind keeps its previous result.
    if (!result)
        co_return;
    m_lastResults.insert(kind.key, *result);
    Q_EMIT lastResultsChanged();
    auto showing = scope()(m_feedback.showImportResult(*result));
    co_await showing;
}
