#include "vouchers_controller.h"

#include "app/utils/detached.h"

#include "app/services/writes_in_flight.h"

#include "app/model/tally_import_result.h"
#include "app/services/api/tally_service.h"
#include "app/services/local_storage_service.h"
#include "app/services/voucher_checker.h"
#include "app/services/voucher_references.h"
#include "app/utils/formatters.h"
#include "app/utils/snack_bar.h"

#include <QPointer>
#include <QSet>

namespace {

// Where the references of a clean (or partly clean) import go.
struct ReferenceTarget {
    QPointer<TallyService> service;
    QString businessKey;
    QString voucherTypeText;
};

// What became of a send, for the screen if it is still there.
struct SendOutcome {
    std::optional<TallyImportResult> result; // Tally's report; none when the import failed
    std::optional<QString> importFailure;    // the TallyException's message
    bool statusesCleared = false;            // the sent vouchers' statuses were set to "not determined"
    std::optional<QString> referencesFailure;
    StoredReferences references;
};

// The import and everything that keeps the back office in step with it, as one coroutine that touches
// no screen: awaited through the screen's scope, it still runs to its end when the screen is left, so
// references of vouchers Tally created are never lost with it.
//
// Once Tally has the request, what it holds of the sent vouchers is known only from a look-up, so their
// statuses are cleared first (a list of vouchers "Not in Tally" must not offer them again). The look-up
// runs when the references are wanted and Tally created or altered something, even if other vouchers
// failed: those it finds are stored.
QCoro::Task<SendOutcome> importAndStoreReferences(TallyClient client, QString xml,
                                                  QList<std::shared_ptr<Voucher>> sent,
                                                  std::optional<ReferenceTarget> target)
{
    const WritesInFlight::Guard writing; // a sign-out waits for the references
    SendOutcome outcome;
    const auto clearStatuses = [&sent, &outcome] {
        for (const std::shared_ptr<Voucher> &voucher : std::as_const(sent))
            voucher->inTally = std::nullopt;
        outcome.statusesCleared = true;
    };
    try {
        auto importing = client.import(std::move(xml));
        TallyImportResult result = co_await importing;
        outcome.result = std::move(result);
    } catch (const TallyException &e) {
        outcome.importFailure = e.message();
        // Reached Tally (it answered, or took the whole request and did not answer in time).
        if (!e.offline() || e.unanswered())
            clearStatuses();
        co_return outcome;
    }
    clearStatuses();

    const TallyImportResult &result = *outcome.result;
    const bool someApplied = result.isClean() || (result.understood && result.created + result.altered > 0);
    if (!target || !someApplied)
        co_return outcome;
    try {
        auto storing = storeVoucherReferences(VoucherTallyChecker(client, target->voucherTypeText),
                                              target->service, target->businessKey, sent);
        StoredReferences stored = co_await storing;
        outcome.references = stored;
    } catch (const TallyException &e) {
        outcome.referencesFailure = e.message();
    } catch (const std::exception &e) {
        outcome.referencesFailure = errorText(e);
    }
    co_return outcome;
}

} // namespace

VouchersController::VouchersController(QVariant argument, TallyService &tally, LocalStorageService &storage,
                                       UserFeedback &feedback, QObject *parent)
    : RouteController(parent)
    , m_tally(tally)
    , m_storage(storage)
    , m_feedback(feedback)
    , m_arguments(argument.toMap())
{
    connect(&m_progress, &TaskProgress::progressed, this, [this](int done, int total) {
        m_checkProgress = QStringLiteral("Checking in Tally\u2026 %1 / %2").arg(done).arg(total);
        Q_EMIT checkProgressChanged();
    });
}

void VouchersController::onInit()
{
    m_businessKey = m_arguments.value(QStringLiteral("businessKey")).toString();
    m_voucherType = m_arguments.value(QStringLiteral("voucherType")).toString();
    m_startDate = m_arguments.value(QStringLiteral("startDate")).toString();
    m_endDate = m_arguments.value(QStringLiteral("endDate")).toString();
    m_voucherTypeText = m_arguments.value(QStringLiteral("selectedVoucherTypeText")).toString();
    m_requireDataFromTally = m_storage.getRequireDataFromTally();
    const QVariant vouchers = m_arguments.value(QStringLiteral("vouchers"));
    if (vouchers.canConvert<QList<std::shared_ptr<Voucher>>>())
        m_rows.setVouchers(
            vouchers.value<QList<std::shared_ptr<Voucher>>>()); // the records are shared, not copied
    m_arguments.clear();
    applyBasicFilters();
    detach(loadLookups(), &m_feedback);
}

QString VouchersController::title() const
{
    return m_voucherTypeText.isEmpty() ? QStringLiteral("Vouchers") : m_voucherTypeText;
}

QString VouchersController::periodText() const
{
    return Fmt::dateText(m_startDate) + QStringLiteral(" \u2013 ") + Fmt::dateText(m_endDate);
}

QCoro::Task<> VouchersController::loadLookups()
{
    try {
        auto loading = scope()(m_tally.getUsers(m_businessKey));
        QList<ZelvoUser> users = co_await loading;
        m_users = std::move(users);
        Q_EMIT usersChanged();
    } catch (const std::exception &) {
        // Only "All staff" is offered.
    }
    try {
        auto loading = scope()(tallyClient().voucherTypeNames());
        QStringList names = co_await loading;
        m_tallyVoucherTypes = std::move(names);
        m_tallyError.reset();
    } catch (const TallyException &e) {
        m_tallyError = e.message();
    } catch (const std::exception &) {
        co_return;
    }
    Q_EMIT tallyChanged();
}

Choices VouchersController::userOptions() const
{
    Choices options{{QString(), QStringLiteral("All staff")}};
    for (const ZelvoUser &user : m_users) {
        // A user without an id could never match a voucher (and would stand for "All staff").
        if (user.id)
            options.append({QString::number(*user.id), user.name.value_or(QString())});
    }
    return options;
}

QVariantList VouchersController::inTallyOptionList() const
{
    return choiceList({{QString(), QStringLiteral("Any")},
                       {QStringLiteral("yes"), QStringLiteral("Already in Tally")},
                       {QStringLiteral("no"), QStringLiteral("Not in Tally")}});
}

Choices VouchersController::tallyTypeOptions() const
{
    Choices options{{QString(), QStringLiteral("Same voucher type")}};
    for (const QString &name : m_tallyVoucherTypes)
        options.append({name, name});
    return options;
}

void VouchersController::setSendAsType(const QString &type)
{
    if (m_sendAsType == type)
        return;
    m_sendAsType = type;
    Q_EMIT sendAsTypeChanged();
}

void VouchersController::onSearch(const QString &text)
{
    m_searchText = text;
    applyBasicFilters();
}

namespace {

QString choiceText(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

} // namespace

void VouchersController::chooseStaff(const QVariant &id)
{
    m_staffFilter = choiceText(id);
    Q_EMIT filtersChanged();
    detach(applyFilters(), &m_feedback);
}

void VouchersController::chooseInTally(const QVariant &status)
{
    const QString text = choiceText(status);
    m_inTallyFilter = text == QLatin1String("yes") || text == QLatin1String("no") ? text : QString();
    Q_EMIT filtersChanged();
    detach(applyFilters(), &m_feedback);
}

QCoro::Task<> VouchersController::applyFilters()
{
    if (!m_inTallyFilter.isEmpty()) {
        auto checking = checkAllInTally();
        const bool checked = co_await checking;
        if (!checked) {
            m_inTallyFilter.clear();
            Q_EMIT filtersChanged();
        }
    }
    applyBasicFilters();
}

void VouchersController::applyBasicFilters()
{
    std::optional<bool> inTally;
    if (m_inTallyFilter == QLatin1String("yes"))
        inTally = true;
    else if (m_inTallyFilter == QLatin1String("no"))
        inTally = false;
    m_rows.applyFilters({m_staffFilter, m_searchText, inTally});
    Q_EMIT shownChanged();
    Q_EMIT selectionChanged(); // the count, and allSelected, which depends on what is shown
}

void VouchersController::toggle(qint64 id)
{
    m_rows.toggle(id);
    Q_EMIT selectionChanged();
}

void VouchersController::toggleAt(int row)
{
    if (row < 0 || row >= m_rows.shownCount())
        return;
    if (const std::optional<qint64> id = m_rows.shownAt(row)->id)
        toggle(*id);
}

void VouchersController::toggleAll()
{
    m_rows.toggleAll();
    Q_EMIT selectionChanged();
}

void VouchersController::setChecking(bool checking)
{
    m_isChecking = checking;
    Q_EMIT isCheckingChanged();
}

void VouchersController::setSending(bool sending)
{
    m_isSending = sending;
    Q_EMIT isSendingChanged();
}

QCoro::Task<bool> VouchersController::checkAllInTally()
{
    // A send writes the statuses of what it sent: a check then would overwrite them with what Tally held
    // before the import, so the list is filtered by the statuses known, as while a check runs.
    if (m_isChecking || m_isSending)
        co_return true;
    setChecking(true);
    const CustomSnackBar snack(m_feedback);
    bool checked = false;
    try {
        const VoucherTallyChecker checker(tallyClient(), m_voucherTypeText);
        auto checking = scope()(checker.checkAll(m_rows.all(), false, &m_progress, scope().stopToken()));
        co_await checking;
        checked = true;
    } catch (const TallyException &e) {
        snack.error(e.message(), QStringLiteral("Tally"));
    } catch (const std::exception &) {
        setChecking(false);
        m_rows.statusesChanged();
        throw;
    }
    setChecking(false);
    m_rows.statusesChanged();
    co_return checked;
}

QCoro::Task<> VouchersController::recheck()
{
    if (m_isChecking || m_isSending)
        co_return;
    for (const std::shared_ptr<Voucher> &voucher : m_rows.all())
        voucher->inTally = std::nullopt;
    m_rows.statusesChanged();
    auto checking = checkAllInTally();
    const bool checked = co_await checking;
    if (!checked)
        co_return;
    applyBasicFilters();
    CustomSnackBar(m_feedback).success(QStringLiteral("Tally status updated."), QStringLiteral("Checked"));
}

TallyClient VouchersController::tallyClient() const
{
    return TallyClient(m_storage.getTallyPort(m_businessKey));
}

void VouchersController::check()
{
    detach(recheck(), &m_feedback);
}

void VouchersController::send()
{
    detach(sendToTally(), &m_feedback);
}

int VouchersController::heldInTally(const QList<qint64> &ids) const
{
    const QSet<qint64> wanted(ids.cbegin(), ids.cend());
    int held = 0;
    for (const std::shared_ptr<Voucher> &voucher : m_rows.all()) {
        if (!voucher->id || !wanted.contains(*voucher->id))
            continue;
        const bool referenced = voucher->tallyGuid && !voucher->tallyGuid->trimmed().isEmpty();
        if (referenced || voucher->inTally.value_or(false))
            ++held;
    }
    return held;
}

QCoro::Task<> VouchersController::sendToTally()
{
    const CustomSnackBar snack(m_feedback);
    // Not while a check runs: both would write the same statuses.
    if (m_isSending || m_isChecking)
        co_return;
    if (m_rows.selectedCount() == 0) {
        snack.error(QStringLiteral("Tick the vouchers you want to send."),
                    QStringLiteral("Nothing selected"));
        co_return;
    }
    const QList<qint64> ids = m_rows.selectedIds();
    setSending(true);
    QString xml;
    try {
        auto preparing = scope()(
            m_tally.getVoucherXml(m_voucherType, m_startDate, m_endDate, m_businessKey, ids, m_sendAsType));
        xml = co_await preparing;
    } catch (const std::exception &e) {
        snack.error(errorText(e), QStringLiteral("Could not prepare vouchers"));
        setSending(false);
        co_return;
    }
    setSending(false);
    if (xml.trimmed().isEmpty()) {
        snack.error(QStringLiteral("ZELVO returned no data for the selection."),
                    QStringLiteral("Empty file"));
        co_return;
    }
    const QString noun = ids.size() == 1 ? QStringLiteral("voucher") : QStringLiteral("vouchers");
    QString question = QStringLiteral("%1 %2 will be created in Tally.").arg(ids.size()).arg(noun);
    // The user may mean to send again what Tally holds; then it is said, so nobody does it unknowingly.
    const int held = heldInTally(ids);
    if (held > 0) {
        question +=
            QStringLiteral(" %1 of them %2 already in Tally (found by the last check, or carrying a Tally "
                           "reference) and will be created again.")
                .arg(held)
                .arg(held == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    }
    auto asking = scope()(confirmDialog(m_feedback, QStringLiteral("Send to Tally?"), question,
                                        QStringLiteral("Send"), QStringLiteral("upload"), held > 0));
    const bool confirmed = co_await asking;
    if (!confirmed || m_isSending || m_isChecking)
        co_return;

    setSending(true);
    // The sent records in list order.
    const QSet<qint64> sentIds(ids.cbegin(), ids.cend());
    QList<std::shared_ptr<Voucher>> sent;
    sent.reserve(ids.size());
    for (const std::shared_ptr<Voucher> &voucher : m_rows.all()) {
        if (voucher->id && sentIds.contains(*voucher->id))
            sent.append(voucher);
    }
    std::optional<ReferenceTarget> target;
    if (m_requireDataFromTally)
        target = ReferenceTarget{&m_tally, m_businessKey, m_voucherTypeText};
    SendOutcome outcome;
    try {
        auto importing = scope()(
            importAndStoreReferences(tallyClient(), std::move(xml), std::move(sent), std::move(target)));
        SendOutcome done = co_await importing;
        outcome = std::move(done);
    } catch (const std::exception &) {
        setSending(false);
        throw;
    }
    if (outcome.statusesCleared) {
        m_rows.statusesChanged();
        applyBasicFilters();
    }
    if (outcome.importFailure) {
        snack.error(*outcome.importFailure, QStringLiteral("Tally"));
        setSending(false);
        co_return;
    }
    if (outcome.referencesFailure) {
        snack.error(*outcome.referencesFailure, QStringLiteral("Sent, but references not saved"));
    } else if (outcome.references.sharedGuid > 0) {
        const int left = outcome.references.sharedGuid;
        snack.error(
            QStringLiteral("Tally holds %1 of the sent vouchers under a GUID it also gave another voucher "
                           "(the same number on the same day), so %2 not saved. Check them in Tally.")
                .arg(left)
                .arg(left == 1 ? QStringLiteral("its reference was")
                               : QStringLiteral("their references were")),
            QStringLiteral("Some references not saved"));
    } else if (outcome.references.heldTwice > 0) {
        snack.error(outcome.references.leftOutText() + QStringLiteral(". Check them in Tally."),
                    QStringLiteral("Some references not saved"));
    }
    // Ticks made while the send ran stay.
    m_rows.unselect(ids);
    Q_EMIT selectionChanged();
    setSending(false);
    auto showing = scope()(m_feedback.showImportResult(*outcome.result));
    co_await showing;
}
