/*
 * Narrows a period's vouchers, finds out which ones Tally holds, and tells the shared send what it
 * needs to know about them. Everything works on the same shared Voucher records in m_rows: a check
 * writes statuses into them, then the rows are redrawn and filtered again. Checks and sends keep
 * each other out through busy(). A presence filter makes applyFilters() run a check before it
 * narrows the list, while a search narrows at once by the statuses already known.
 */
#include "vouchers_controller.h"

#include "app/services/net/writes_in_flight.h"

#include "app/utils/worker.h"

#include "app/services/backoffice/api_exception.h"
#include "app/services/backoffice/tally_service.h"
#include "app/services/store/local_storage_service.h"
#include "app/services/tally/voucher_checker.h"
#include "app/utils/detached.h"
#include "app/utils/snack_bar.h"

#include <QSet>
#include <QTimer>

VouchersController::VouchersController(QVariant argument, TallyService &backOffice,
                                       LocalStorageService &storage, UserFeedback &feedback, QObject *parent)
    : VoucherReview(std::move(argument), tr("Vouchers"), backOffice, storage, feedback, parent)
{
    // With 3 of 120 vouchers done the text ends in "3 / 120".
    connect(&m_progress, &TaskProgress::progressed, this, [this](int done, int total) {
        m_checkProgress = tr("Checking in Tally\u2026 %1 / %2").arg(done).arg(total);
        Q_EMIT checkProgressChanged();
    });
}

void VouchersController::onInit()
{
    // Goes first, because it sets m_businessKey, which takeVouchers() and loadUsers() both need.
    VoucherReview::onInit();
    m_requireDataFromTally = m_storage.getRequireDataFromTally();
    // The records are shared, not copied.
    const QVariant vouchers = arguments().take(QStringLiteral("vouchers"));
    arguments().clear();
    applyBasicFilters();
    // Without a list of vouchers of this type in the argument the review simply stays empty.
    if (vouchers.canConvert<QList<std::shared_ptr<Voucher>>>())
        detach(takeVouchers(vouchers.value<QList<std::shared_ptr<Voucher>>>()), &m_feedback);
    detach(loadUsers(), &m_feedback);
}

Task<> VouchersController::takeVouchers(QList<std::shared_ptr<Voucher>> vouchers)
{
    // What the search looks in is made on a worker: a period runs to tens of thousands of vouchers.
    auto preparing = scope()(Worker::run(
        [vouchers = std::move(vouchers)]() mutable { return VoucherRows::prepare(std::move(vouchers)); }));
    VoucherRows::Listing listing = co_await preparing;
    // A send Tally never answered may have been made from another visit or screen.
    if (const QSet<qint64> marked = WritesInFlight::instance().maybeHeld(m_businessKey); !marked.isEmpty()) {
        // Marked before the rows receive the listing, so the first drawing already has the marks.
        // A voucher without an id cannot be matched and is passed over.
        for (const std::shared_ptr<Voucher> &voucher : listing.vouchers) {
            if (voucher->id && marked.contains(*voucher->id))
                voucher->maybeInTally = true;
        }
    }
    m_rows.setVouchers(std::move(listing));
    // A search or filter chosen while the worker ran is applied to the rows that have just
    // arrived.
    applyBasicFilters();
    // 2000 vouchers do not start the timer, 2001 do. With this as its context, the timer does not
    // fire once the controller is gone.
    if (m_rows.all().size() > warmUpRows)
        QTimer::singleShot(warmUpDelayMs, this, [this] { applyBasicFilters(); });
}

Task<> VouchersController::loadUsers()
{
    try {
        auto loading = scope()(m_backOffice.getUsers(m_businessKey));
        QList<ZelvoUser> users = co_await loading;
        m_users = std::move(users);
        Q_EMIT usersChanged();
    } catch (const ApiException &) {
        // Only "All staff" is offered.
    }
}

Choices VouchersController::userOptions() const
{
    // Ids become text because the staff filter is a string, in which empty means everyone. A user
    // without a name gets an empty label.
    Choices options{{QString(), tr("All staff")}};
    for (const ZelvoUser &user : m_users) {
        // A user without an id could never match a voucher (and would stand for "All staff").
        if (user.id)
            options.append({QString::number(*user.id), user.name.value_or(QString())});
    }
    return options;
}

QVariantList VouchersController::inTallyOptionList() const
{
    return choiceList({{QString(), tr("Any")},
                       {QStringLiteral("yes"), tr("Already in Tally")},
                       {QStringLiteral("no"), tr("Not in Tally")}});
}

void VouchersController::onSearch(const QString &text)
{
    setSearchText(text);
    applyBasicFilters();
}

namespace {

QString choiceText(const QVariant &value)
{
    // An undefined or null value from QML becomes the empty string, which the filters read as not
    // set.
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
    // Any other text counts as no filter, so m_inTallyFilter holds only "yes", "no" or nothing.
    m_inTallyFilter = text == QLatin1String("yes") || text == QLatin1String("no") ? text : QString();
    Q_EMIT filtersChanged();
    detach(applyFilters(), &m_feedback);
}

Task<> VouchersController::applyFilters()
{
    if (!m_inTallyFilter.isEmpty()) {
        auto checking = checkAllInTally();
        const bool checked = co_await checking;
        if (!checked) {
            // After a stopped or failed check some statuses may be unknown, and such vouchers pass
            // neither "yes" nor "no". The presence filter is dropped so they are not hidden; staff
            // and search still apply.
            m_inTallyFilter.clear();
            Q_EMIT filtersChanged();
        }
    }
    applyBasicFilters();
}

void VouchersController::applyBasicFilters()
{
    // No value lets every status through, while false passes only vouchers that were checked and
    // not found.
    std::optional<bool> inTally;
    if (m_inTallyFilter == QLatin1String("yes"))
        inTally = true;
    else if (m_inTallyFilter == QLatin1String("no"))
        inTally = false;
    // The result, whether ticks went, is not needed: selectionChanged is emitted below in either
    // case.
    m_rows.applyFilters({m_staffFilter, searchText(), inTally});
    Q_EMIT shownChanged();
    Q_EMIT selectionChanged(); // the count, and allSelected, which depends on what is shown
}

void VouchersController::setChecking(bool checking)
{
    m_isChecking = checking;
    Q_EMIT isCheckingChanged();
}

Task<bool> VouchersController::checkAllInTally()
{
    // A send writes the statuses of what it sent: a check then would overwrite them with what Tally held
    // before the import, so the list is filtered by the statuses known, as while a check runs.
    if (busy())
        co_return true;
    // A requested stop cannot be taken back, so each check needs a new source; with the old one, a
    // check after a stopped one would start out stopped. The callback below holds a copy that
    // shares this source's state.
    m_checkStop = std::stop_source();
    // Leaving the screen stops the check as the Stop button does.
    const std::stop_callback leaving(scope().stopToken(),
                                     [stop = m_checkStop]() mutable { stop.request_stop(); });
    setChecking(true);
    m_lastOutcome.clear();
    bool checked = false;
    try {
        const VoucherTallyChecker checker(tallyClient(), m_voucherTypeText);
        auto checking = scope()(checker.checkAll(m_rows.all(), false, &m_progress, m_checkStop.get_token()));
        co_await checking;
        // Judged by the request, not by how many vouchers were reached: a stop pressed during the
        // last one still counts as not checked.
        checked = !m_checkStop.stop_requested();
        if (!checked && !isClosed())
            m_lastOutcome.info(tr("Vouchers the check had not reached keep their earlier status."),
                               tr("Check stopped"));
    } catch (const TallyException &e) {
        // Leaves checked false but goes on below, so the flag is lowered and the statuses found
        // before the error are still used and drawn.
        m_lastOutcome.error(e.message(), tr("Tally"));
    } catch (const std::exception &) {
        // The steps after the try are skipped by the rethrow, so the flag is lowered here;
        // otherwise busy() would hold off every later check and send.
        setChecking(false);
        m_rows.statusesChanged();
        throw;
    }
    setChecking(false);
    // What the check found out is no longer "may be in Tally", on any screen.
    if (!WritesInFlight::instance().maybeHeld(m_businessKey).isEmpty()) {
        QList<qint64> found;
        for (const std::shared_ptr<Voucher> &voucher : m_rows.all()) {
            // Tests that there is an answer, not that it is yes. Of three vouchers with true,
            // false and no value, the first two are collected.
            if (voucher->id && voucher->inTally)
                found.append(*voucher->id);
        }
        WritesInFlight::instance().setMaybeHeld(m_businessKey, found, false);
    }
    m_rows.statusesChanged();
    co_return checked;
}

Task<> VouchersController::recheck()
{
    // Has to come before the statuses are forgotten: checkAllInTally() answers true while busy, so
    // the list would be emptied of statuses and success announced without a check.
    if (busy())
        co_return;
    for (const std::shared_ptr<Voucher> &voucher : m_rows.all())
        voucher->inTally = std::nullopt;
    m_rows.statusesChanged();
    auto checking = checkAllInTally();
    const bool checked = co_await checking;
    if (!checked)
        co_return;
    applyBasicFilters();
    CustomSnackBar(m_feedback).success(tr("Tally status updated."), tr("Checked"));
}

void VouchersController::stopCheck()
{
    if (!m_isChecking || m_checkStop.stop_requested())
        return;
    m_checkStop.request_stop();
    // m_isChecking has not changed; the signal is for isStoppingCheck, which shares it.
    Q_EMIT isCheckingChanged();
}

void VouchersController::check()
{
    detach(recheck(), &m_feedback);
}

int VouchersController::heldInTally(const QList<qint64> &ids) const
{
    const QSet<qint64> wanted(ids.cbegin(), ids.cend());
    int held = 0;
    for (const std::shared_ptr<Voucher> &voucher : m_rows.all()) {
        if (!voucher->id || !wanted.contains(*voucher->id))
            continue;
        const bool referenced = voucher->tallyGuid && !voucher->tallyGuid->trimmed().isEmpty();
        // A reference counts even when the check said no, and an unchecked voucher without one
        // does not. One voucher with a reference and false, one with true and one unchecked give
        // 2.
        if (referenced || voucher->inTally.value_or(false))
            ++held;
    }
    return held;
}

int VouchersController::maybeInTally(const QList<qint64> &ids) const
{
    const QSet<qint64> wanted(ids.cbegin(), ids.cend());
    int maybe = 0;
    for (const std::shared_ptr<Voucher> &voucher : m_rows.all()) {
        // A reference of blanks only counts as none, as in heldInTally(). Leaving out what that
        // method counts keeps a voucher from being named in both sentences of the question.
        const bool referenced = voucher->tallyGuid && !voucher->tallyGuid->trimmed().isEmpty();
        if (voucher->id && wanted.contains(*voucher->id) && voucher->maybeInTally && !referenced &&
            !voucher->inTally.value_or(false))
            ++maybe;
    }
    return maybe;
}

QString VouchersController::heldQuestion(const QList<qint64> &ids) const
{
    const int held = heldInTally(ids);
    // The empty text also tells sendQuestion() that there is no danger on this account. The text
    // below starts with a space because it is appended to the first sentence.
    if (held == 0)
        return {};
    return tr(" %n of them are already in Tally (found by the last check, or carrying a Tally reference) and "
              "will be created again.",
              "", held);
}

QList<std::shared_ptr<Voucher>> VouchersController::sentRecords(const QList<qint64> &ids) const
{
    // In list order.
    const QSet<qint64> sentIds(ids.cbegin(), ids.cend());
    QList<std::shared_ptr<Voucher>> sent;
    sent.reserve(ids.size());
    // Hands on the same shared records the rows draw, so what is written into them shows in the
    // list after statusesChanged().
    for (const std::shared_ptr<Voucher> &voucher : m_rows.all()) {
        if (voucher->id && sentIds.contains(*voucher->id))
            sent.append(voucher);
    }
    return sent;
}

void VouchersController::statusesCleared()
{
    m_rows.statusesChanged();
    // Under a presence filter a voucher whose status was cleared passes no longer, so the list has
    // to be narrowed again.
    applyBasicFilters();
}
