#include "app/app_shell.h"
#include "app/model/voucher.h"
#include "app/modules/vouchers/controllers/vouchers_controller.h"
#include "app/routes/app_routes.h"
#include "app/routes/navigator.h"
#include "app/services/backoffice/session.h"
#include "app/services/store/local_storage_service.h"
#include "sandbox/backoffice_stand_in.h"
#include "sandbox/tally_stand_in.h"

#include <QQuickItem>
#include <QScopeGuard>
#include <QTest>

#include "support/window_against_stand_ins.h"

#include <algorithm>

using sandbox::TallyCompany;
using sandbox::TallyStandIn;

namespace {

const QString demoKey = u"BK-DEMO-1"_qs;

std::shared_ptr<Voucher> voucher(std::optional<qint64> id, const QString &number, const QString &date,
                                 const QString &debit, const QString &credit, qint64 userId,
                                 const QString &userName)
{
    auto record = std::make_shared<Voucher>();
    record->id = id;
    record->voucherNumber = number;
    record->voucherDate = date;
    record->debitLedger = VoucherLedger{};
    record->debitLedger->name = debit;
    record->creditLedger = VoucherLedger{};
    record->creditLedger->name = credit;
    record->amount = u"1180.00"_qs;
    record->userId = userId;
    record->user = VoucherUser{};
    record->user->id = userId;
    record->user->name = userName;
    return record;
}

// The back office's two June sales as the form hands them over (ids 101 and 102).
std::shared_ptr<Voucher> sale17()
{
    return voucher(101, u"17"_qs, u"2024-06-10"_qs, u"Sharma Traders"_qs, u"Sales & Services"_qs, 1,
                   u"Asha Verma"_qs);
}
std::shared_ptr<Voucher> sale18()
{
    return voucher(102, u"18"_qs, u"2024-06-11"_qs, u"Cash"_qs, u"Sales & Services"_qs, 2, u"Ravi Kumar"_qs);
}

// The back office's record of a voucher.
sandbox::ordered_json officeVoucher(const sandbox::BackOffice &office, long long id)
{
    for (const sandbox::ordered_json &record : office.companies.front().vouchers) {
        if (record.value("id", 0LL) == id)
            return record;
    }
    return {};
}

} // namespace

// The voucher review through the real window, against both stand-ins.
class VouchersTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WindowAgainstStandIns> m_app;
    TallyStandIn *m_tally = nullptr; // the window's

    QQuickItem *item(const QString &name) const { return m_app->item(name); }
    VouchersController *review() const
    {
        return qobject_cast<VouchersController *>(m_app->navigator().currentController());
    }
    // The statuses as the rows show them, in list order.
    QStringList statuses() const
    {
        QStringList shown;
        VoucherRows *rows = review()->rows();
        for (int row = 0; row < rows->rowCount(); ++row)
            shown.append(rows->data(rows->index(row), VoucherRows::StatusRole).toString());
        return shown;
    }

    void startTally(TallyCompany company = TallyCompany::demo())
    {
        m_tally = &m_app->startTally(std::move(company));
        QVERIFY(m_tally->port() > 0);
    }

    // The review of the given vouchers (the demo's Sales type, June 2024).
    void openReview(const QList<std::shared_ptr<Voucher>> &vouchers)
    {
        const QVariantMap arguments{{u"businessKey"_qs, demoKey},
                                    {u"startDate"_qs, u"2024-06-01"_qs},
                                    {u"endDate"_qs, u"2024-06-30"_qs},
                                    {u"voucherType"_qs, u"1"_qs},
                                    {u"selectedVoucherTypeText"_qs, u"Sales"_qs},
                                    {u"vouchers"_qs, QVariant::fromValue(vouchers)}};
        m_app->navigator().push(Routes::vouchers, arguments);
        QTRY_VERIFY(review());
        QTRY_VERIFY(m_app->settled());
        QTRY_VERIFY(!review()->tallyVoucherTypes().isEmpty() || review()->hasTallyError());
    }

    // Presses "Send to Tally" and confirms.
    void sendAndConfirm(const QString &question)
    {
        m_app->click(item(u"sendVouchers"_qs));
        QTRY_VERIFY(m_app->shownPopupItem(u"confirmButton"_qs));
        QCOMPARE(m_app->textOf(u"confirmMessage"_qs).section(u"\n\n"_qs, 0, 0), question);
        // Sending again what Tally holds is allowed, but not by a reflex: the dialog starts on Cancel.
        const bool again = question.contains(u"created again"_qs);
        QTRY_VERIFY(
            m_app->shownPopupItem(again ? u"cancelButton"_qs : u"confirmButton"_qs)->hasActiveFocus());
        m_app->click(m_app->shownPopupItem(u"confirmButton"_qs));
    }
    void closeResult()
    {
        QTRY_VERIFY(m_app->shownPopupItem(u"closeResult"_qs));
        m_app->click(m_app->shownPopupItem(u"closeResult"_qs));
        QTRY_VERIFY(!m_app->shownPopupItem(u"closeResult"_qs));
    }

private Q_SLOTS:
    void init()
    {
        m_app = std::make_unique<WindowAgainstStandIns>(true);
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::home);
    }
    void cleanup()
    {
        m_app.reset();
        m_tally = nullptr;
    }

    void nothingToShow()
    {
        startTally();
        openReview({});
        QTRY_VERIFY(item(u"noVouchers"_qs));
        QCOMPARE(review()->title(), u"Sales"_qs);
        QCOMPARE(review()->periodText(), u"01 Jun 2024 – 30 Jun 2024"_qs);
        QVERIFY(!item(u"selectAll"_qs)->isEnabled());
        QVERIFY(!item(u"sendVouchers"_qs)->isEnabled());
        QCOMPARE(item(u"tableFooter"_qs)->property("text").toString(), u"0 of 0 vouchers"_qs);
    }

    void searchStaffAndTicks()
    {
        startTally();
        QList<std::shared_ptr<Voucher>> vouchers;
        for (int i = 0; i < 10; ++i) {
            const bool asha = i != 2;
            vouchers.append(voucher(300 + i, u"SI-%1"_qs.arg(i), u"2024-06-12"_qs,
                                    i == 4 ? u"HDFC Bank"_qs : u"Sharma Traders"_qs,
                                    i == 7 ? u"Interest Received"_qs : u"Sales & Services"_qs, asha ? 1 : 2,
                                    asha ? u"Asha Verma"_qs : u"Ravi Kumar"_qs));
        }
        openReview(vouchers);
        QTRY_COMPARE(review()->userOptions(), (Choices{{QString(), u"All staff"_qs},
                                                       {u"1"_qs, u"Asha Verma"_qs},
                                                       {u"2"_qs, u"Ravi Kumar"_qs}}));
        QCOMPARE(item(u"tableFooter"_qs)->property("text").toString(), u"10 of 10 vouchers"_qs);
        QVERIFY(!item(u"offlineBanner"_qs));

        // Trimmed and in any case, over the number and both ledgers.
        review()->onSearch(u"  hdfc "_qs);
        QCOMPARE(review()->shownCount(), 1);
        review()->onSearch(u"INTEREST"_qs);
        QCOMPARE(review()->shownCount(), 1);
        review()->onSearch(u"si-1"_qs);
        QCOMPARE(review()->shownCount(), 1);
        review()->onSearch(QString());

        // Three ticks, one of them Ravi's: choosing Asha drops it. (The list lays its rows out again on its
        // next frame.)
        review()->toggle(301);
        QTRY_VERIFY(item(u"voucherRow_2"_qs));
        m_app->click(item(u"voucherRow_2"_qs));
        review()->toggle(305);
        QTRY_COMPARE(review()->selectedIds(), (QList<qint64>{301, 302, 305}));
        QCOMPARE(m_app->textOf(u"selectedCount"_qs), u"3 selected"_qs);
        review()->chooseStaff(u"1"_qs);
        QTRY_COMPARE(review()->shownCount(), 9);
        QCOMPARE(review()->selectedIds(), (QList<qint64>{301, 305}));
        QCOMPARE(m_tally->requestCount(), 1); // the voucher types: a staff choice alone checks nothing

        // The header box: ticks every shown voucher, then takes every tick away.
        m_app->click(item(u"selectAll"_qs));
        QTRY_VERIFY(review()->allSelected());
        QCOMPARE(review()->selectedCount(), 9);
        m_app->click(item(u"selectAll"_qs));
        QTRY_COMPARE(review()->selectedCount(), 0);
        review()->chooseStaff(QVariant());
        QTRY_COMPARE(review()->shownCount(), 10);
    }

    // "Not in Tally" checks every voucher first (with progress); a voucher whose date cannot be read
    // passes neither status; "Already in Tally" with Tally closed says so and falls back to "Any".
    void presenceFilters()
    {
        startTally();
        // Tally already holds Sales-1 of 5 March (the demo company).
        auto held = voucher(401, u"1"_qs, u"2024-03-05"_qs, u"Sharma Traders"_qs, u"Sales & Services"_qs, 1,
                            u"Asha Verma"_qs);
        auto missing =
            voucher(402, u"99"_qs, u"2024-03-05"_qs, u"Cash"_qs, u"Sales & Services"_qs, 1, u"Asha Verma"_qs);
        auto badDate =
            voucher(403, u"1"_qs, u"05-03-2024"_qs, u"Cash"_qs, u"Sales & Services"_qs, 1, u"Asha Verma"_qs);
        openReview({held, missing, badDate});
        QStringList progress;
        connect(review(), &VouchersController::checkProgressChanged, this,
                [this, &progress] { progress.append(review()->checkProgress()); });
        review()->chooseInTally(u"no"_qs);
        QTRY_VERIFY(!review()->isChecking());
        QCOMPARE(progress, (QStringList{u"Checking in Tally… 1 / 3"_qs, u"Checking in Tally… 2 / 3"_qs,
                                        u"Checking in Tally… 3 / 3"_qs}));
        QCOMPARE(review()->shownCount(), 1);
        QCOMPARE(review()->rows()->shownAt(0)->id, std::optional<qint64>(402));
        review()->chooseInTally(u"yes"_qs);
        QTRY_VERIFY(!review()->isChecking());
        QCOMPARE(review()->shownCount(), 1);
        QCOMPARE(review()->rows()->shownAt(0)->id, std::optional<qint64>(401));
        review()->chooseInTally(QVariant());
        QTRY_COMPARE(review()->shownCount(), 3);
        QCOMPARE(statuses(), (QStringList{u"yes"_qs, u"no"_qs, QString()}));

        m_tally->stop();
        review()->chooseInTally(u"yes"_qs);
        QTRY_COMPARE(m_app->textOf(u"snackTitle"_qs), u"Tally"_qs);
        QTRY_VERIFY(!review()->isChecking());
        QCOMPARE(review()->inTallyFilter(), QString());
        QCOMPARE(review()->shownCount(), 3);
    }

    // A clean send of two vouchers of which Tally's look-up can find one (the other's date is not one it
    // can ask about): references for that one only, from this look-up, never the value a record carried.
    void cleanSendStoresTheReferencesItFound()
    {
        startTally();
        auto found = sale17();
        auto unreadable = sale18();
        unreadable->voucherDate = u"11/06/2024"_qs;
        unreadable->tallyGuid = u"guid-from-an-older-send"_qs;
        openReview({found, unreadable});
        review()->toggleAll();
        // The one that carries a reference from an older send is said to be created again.
        sendAndConfirm(
            u"2 vouchers will be created in Tally. 1 of them is already in Tally (found by the last "
            "check, or carrying a Tally reference) and will be created again."_qs);
        QTRY_VERIFY(m_app->shownPopupItem(u"closeResult"_qs));
        QCOMPARE(m_app->office->count("storeGuid"), 1);
        const sandbox::BackOffice office = m_app->office->data();
        const std::string guid = officeVoucher(office, 101).value("tally_guid", std::string());
        QVERIFY(!guid.empty());
        const TallyCompany tally = m_tally->company();
        const auto inTally =
            std::find_if(tally.vouchers.begin(), tally.vouchers.end(),
                         [](const sandbox::TallyVoucher &v) { return v.narration == "Sales-17"; });
        QVERIFY(inTally != tally.vouchers.end());
        QCOMPARE(guid, inTally->guid);
        QVERIFY(officeVoucher(office, 102).value("tally_guid", sandbox::ordered_json()).is_null());
        QCOMPARE(found->inTally, std::optional<bool>(true));
        QVERIFY(!unreadable->inTally);
        QCOMPARE(review()->selectedCount(), 0);
        closeResult();
    }

    // With the option off: nothing after the import but the result, and the sent vouchers' statuses are
    // no longer "Not in Tally".
    void withoutReferencesTheStatusesAreCleared()
    {
        startTally();
        m_app->navigator().registry().find<LocalStorageService>()->setRequireDataFromTally(false);
        auto first = sale17();
        auto second = sale18();
        openReview({first, second});
        review()->chooseInTally(u"no"_qs);
        QTRY_VERIFY(!review()->isChecking());
        QCOMPARE(review()->shownCount(), 2);
        review()->toggle(101);
        const int before = m_tally->requestCount();
        sendAndConfirm(u"1 voucher will be created in Tally."_qs);
        QTRY_VERIFY(m_app->shownPopupItem(u"closeResult"_qs));
        QCOMPARE(m_tally->requestCount() - before, 1); // the import only
        QCOMPARE(m_app->office->count("storeGuid"), 0);
        QVERIFY(!first->inTally);
        QCOMPARE(second->inTally, std::optional<bool>(false));
        // It leaves the "Not in Tally" list rather than being offered again.
        QCOMPARE(review()->shownCount(), 1);
        QCOMPARE(review()->rows()->shownAt(0)->id, std::optional<qint64>(102));
        closeResult();
    }

    // Tally creates one of two vouchers (the other names a ledger it does not have): the one created
    // gets its references; the result still shows the error.
    void aPartlyFailedImportStoresWhatWasCreated()
    {
        TallyCompany company = TallyCompany::demo();
        std::erase_if(company.masters,
                      [](const sandbox::TallyMaster &m) { return m.kind == "LEDGER" && m.name == "Cash"; });
        startTally(std::move(company));
        openReview({sale17(), sale18()});
        review()->toggleAll();
        sendAndConfirm(u"2 vouchers will be created in Tally."_qs);
        QTRY_VERIFY(m_app->shownPopupItem(u"closeResult"_qs));
        const sandbox::BackOffice office = m_app->office->data();
        QVERIFY(!officeVoucher(office, 101).value("tally_guid", std::string()).empty());
        QVERIFY(officeVoucher(office, 102).value("tally_guid", sandbox::ordered_json()).is_null());
        QCOMPARE(statuses(), (QStringList{u"yes"_qs, u"no"_qs}));
        closeResult();
    }

    // Two vouchers Tally cannot tell apart (one number, one day) get the same GUID back: neither is
    // stored, and the user is told.
    void oneGuidForTwoVouchersIsNotStored()
    {
        startTally();
        auto first = sale17();
        auto twin = sale18();
        twin->voucherNumber = u"17"_qs;
        twin->voucherDate = u"2024-06-10"_qs;
        openReview({first, twin});
        review()->toggle(101);
        review()->toggle(102);
        sendAndConfirm(u"2 vouchers will be created in Tally."_qs);
        QTRY_VERIFY(m_app->shownPopupItem(u"closeResult"_qs));
        QCOMPARE(m_app->textOf(u"snackTitle"_qs), u"Some references not saved"_qs);
        QCOMPARE(m_app->office->count("storeGuid"), 0);
        closeResult();
    }

    // With "Not in Tally" chosen, a clean send takes the sent vouchers off the list; a tick made while
    // the send ran stays; Check and Send are never both possible.
    void sentVouchersLeaveTheNotInTallyList()
    {
        startTally();
        openReview({sale17(), sale18()});
        review()->chooseInTally(u"no"_qs);
        QTRY_VERIFY(!review()->isChecking());
        QCOMPARE(review()->shownCount(), 2);
        review()->toggle(101);
        TallyStandIn::Faults slow;
        slow.delayMs = 400;
        m_tally->setFaults(slow);
        sendAndConfirm(u"1 voucher will be created in Tally."_qs);
        QTRY_VERIFY(review()->isSending());
        QVERIFY(!item(u"checkInTally"_qs)->isEnabled());
        review()->toggle(102);
        QTRY_VERIFY(m_app->shownPopupItem(u"closeResult"_qs));
        QCOMPARE(review()->shownCount(), 1);
        QCOMPARE(review()->selectedIds(), QList<qint64>{102});
        closeResult();

        review()->check();
        QTRY_VERIFY(review()->isChecking());
        QVERIFY(!item(u"sendVouchers"_qs)->isEnabled());
        QTRY_VERIFY(!review()->isChecking());
        QTRY_COMPARE(m_app->textOf(u"snackTitle"_qs), u"Checked"_qs);
        QCOMPARE(m_app->textOf(u"snackMessage"_qs), u"Tally status updated."_qs);
    }

    // A check over two months stopped during the first: Tally is never asked about the second, whose
    // voucher keeps its unknown status; the check says so, and a second check goes through.
    void stopACheck()
    {
        startTally();
        const std::shared_ptr<Voucher> july = voucher(103, u"19"_qs, u"2024-07-02"_qs, u"Sharma Traders"_qs,
                                                      u"Sales & Services"_qs, 1, u"Asha Verma"_qs);
        openReview({sale17(), july});
        TallyStandIn::Faults slow;
        slow.delayMs = 600;
        m_tally->setFaults(slow);
        const int before = m_tally->requestCount();
        m_app->click(item(u"checkInTally"_qs));
        QTRY_VERIFY(item(u"stopCheck"_qs));
        QVERIFY(m_app->textOf(u"checkElapsed"_qs).endsWith(u" elapsed"_qs));
        m_app->click(item(u"stopCheck"_qs));
        QTRY_COMPARE(item(u"stopCheck"_qs)->property("label").toString(), u"Stopping…"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(!review()->isChecking(), 5000);
        QTRY_COMPARE(m_app->textOf(u"snackTitle"_qs), u"Check stopped"_qs);
        // The notification leaves the bottom bar (the count, Send as, Send) in sight.
        const auto box = [](const QQuickItem *shown) {
            return shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
        };
        const QRectF snack = box(m_app->window()->findChild<QQuickItem *>(u"snackBar"_qs));
        QVERIFY(snack.bottom() <= box(item(u"sendVouchers"_qs)).top());
        QVERIFY(snack.bottom() <= box(item(u"selectedCount"_qs)).top());
        QCOMPARE(m_tally->requestCount() - before, 1);
        QCOMPARE(july->inTally, std::nullopt);
        m_tally->setFaults({});
        review()->check();
        QTRY_VERIFY(review()->isChecking());
        QTRY_VERIFY(!review()->isChecking());
        QTRY_COMPARE(m_app->textOf(u"snackTitle"_qs), u"Checked"_qs);
        QCOMPARE(july->inTally, std::optional<bool>(false));
    }

    // The port is read at each send: one changed in Settings while the review is open is the one used.
    void aPortChangedMeanwhileIsTheOneSentTo()
    {
        startTally();
        openReview({sale17()});
        TallyStandIn moved;
        const int port = moved.start();
        QVERIFY(port > 0);
        m_app->navigator().registry().find<LocalStorageService>()->setTallyPort(demoKey, port);
        const int before = m_tally->requestCount();
        const std::size_t held = moved.company().vouchers.size();
        review()->toggle(101);
        sendAndConfirm(u"1 voucher will be created in Tally."_qs);
        QTRY_VERIFY(m_app->shownPopupItem(u"closeResult"_qs));
        QCOMPARE(moved.company().vouchers.size(), held + 1);
        QCOMPARE(m_tally->requestCount(), before);
        closeResult();
    }

    // Leaving the screen while Tally imports: the references are still looked up and stored; nothing
    // is shown for the screen that has gone.
    void leavingDuringTheImportStillStoresTheReferences()
    {
        startTally();
        openReview({sale17()});
        review()->toggle(101);
        TallyStandIn::Faults slow;
        slow.delayMs = 600;
        m_tally->setFaults(slow);
        sendAndConfirm(u"1 voucher will be created in Tally."_qs);
        QTRY_VERIFY(review() && review()->isSending());
        m_app->navigator().back();
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::home);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->office->count("storeGuid"), 1, 8000);
        QVERIFY(!officeVoucher(m_app->office->data(), 101).value("tally_guid", std::string()).empty());
        QTest::qWait(200);
        QVERIFY(!m_app->shownPopupItem(u"closeResult"_qs));
    }

    // Signing out while Tally imports: the sign-out waits for the import and its references, then goes.
    void signingOutDuringTheImportStillStoresTheReferences()
    {
        startTally();
        openReview({sale17()});
        review()->toggle(101);
        TallyStandIn::Faults slow;
        slow.importDelayMs = 800;
        m_tally->setFaults(slow);
        sendAndConfirm(u"1 voucher will be created in Tally."_qs);
        QTRY_VERIFY(m_tally->lastRequest().find("<TALLYREQUEST>Import") != std::string::npos);
        auto signingOut = m_app->shell->signOut();
        QTRY_VERIFY(m_app->shownPopupItem(u"confirmButton"_qs));
        m_app->click(m_app->shownPopupItem(u"confirmButton"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(signingOut.isReady(), 8000);
        QCOMPARE(m_app->navigator().currentRoute(), Routes::login);
        QCOMPARE(m_app->office->count("storeGuid"), 1);
        QVERIFY(!officeVoucher(m_app->office->data(), 101).value("tally_guid", std::string()).empty());
        // Its screen is gone: the sign-in screen tells what the send came to.
        QTRY_COMPARE(m_app->textOf(u"snackTitle"_qs), u"Signed out"_qs);
        QCOMPARE(m_app->textOf(u"snackMessage"_qs),
                 u"Finished before signing out: Sales sent to Tally: Created 1 · Altered 0"_qs);
        // The import's result dialog may still show over the sign-in screen (a stale result is not yet held
        // back there): closed, so the send ends.
        QTest::qWait(300);
        if (m_app->shownPopupItem(u"closeResult"_qs))
            closeResult();
    }

    void tallyClosed()
    {
        startTally();
        m_tally->stop();
        openReview({sale17()});
        QTRY_VERIFY(item(u"offlineBanner"_qs));
        QVERIFY(
            item(u"offlineBanner"_qs)
                ->property("message")
                .toString()
                .startsWith(
                    u"Tally is not reachable, so sending and status checks will fail. Cannot reach Tally on port"_qs));
        QCOMPARE(review()->tallyTypeOptions(), (Choices{{QString(), u"Same voucher type"_qs}}));
        review()->toggle(101);
        sendAndConfirm(u"1 voucher will be created in Tally."_qs);
        QTRY_COMPARE(m_app->textOf(u"snackTitle"_qs), u"Tally"_qs);
        QTRY_VERIFY(!review()->isSending());
        QCOMPARE(review()->selectedIds(), QList<qint64>{101}); // kept for another try
    }

    // Tally takes the whole import and never answers: the user is told what the command line says, the
    // voucher shows it may be in Tally, and sending it again warns as for one Tally holds (Cancel first).
    void aSendTallyNeverAnsweredMayBeInTally()
    {
        startTally();
        TallyClient::setDefaultImportTimeout(std::chrono::milliseconds(400));
        const auto restore =
            qScopeGuard([] { TallyClient::setDefaultImportTimeout(TallyClient::importTimeout); });
        TallyStandIn::Faults silent;
        silent.importDelayMs = 3000;
        m_tally->setFaults(silent);
        openReview({sale17(), sale18()});
        review()->toggle(101);
        sendAndConfirm(u"1 voucher will be created in Tally."_qs);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_app->textOf(u"snackMessage"_qs),
            u"Tally did not answer in time. It may still be importing: check Tally before sending again."_qs,
            5000);
        QTRY_VERIFY(!review()->isSending());
        QCOMPARE(statuses(), (QStringList{u"maybe"_qs, QString()}));
        QCOMPARE(review()->selectedIds(), QList<qint64>{101});
        // Someone who walked away still reads it once the notification has gone.
        auto *snackBar = m_app->window()->findChild<QQuickItem *>(u"snackBar"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(!snackBar->isVisible(), 8000);
        QQuickItem *outcome = item(u"sendOutcome"_qs);
        QVERIFY(outcome);
        QCOMPARE(
            outcome->property("message").toString(),
            u"Tally did not answer in time. It may still be importing: check Tally before sending again."_qs);

        // Left and opened again with the records fetched anew, twice: the mark is still there, and Enter on
        // the question sends nothing.
        m_tally->setFaults({});
        for (int visit = 0; visit < 2; ++visit) {
            QVERIFY(m_app->navigator().back());
            QTRY_VERIFY(!review());
            openReview({sale17(), sale18()});
            QTRY_COMPARE(statuses(), (QStringList{u"maybe"_qs, QString()}));
            review()->toggle(101);
            const int imports = m_tally->importCount();
            m_app->click(item(u"sendVouchers"_qs));
            QTRY_VERIFY(m_app->shownPopupItem(u"cancelButton"_qs));
            QVERIFY(m_app->textOf(u"confirmMessage"_qs).contains(u"1 of them may already be in Tally"_qs));
            QTRY_VERIFY(m_app->shownPopupItem(u"cancelButton"_qs)->hasActiveFocus());
            QTest::keyClick(m_app->window(), Qt::Key_Return);
            QTRY_VERIFY(!m_app->shownPopupItem(u"cancelButton"_qs));
            QTest::qWait(200);
            QCOMPARE(m_tally->importCount(), imports);
        }

        sendAndConfirm(
            u"1 voucher will be created in Tally. 1 of them may already be in Tally: Tally did not "
            "answer when they were last sent, and they would be created again. Check Tally before "
            "sending again."_qs);
        closeResult();
        QCOMPARE(statuses().value(0), u"yes"_qs); // answered: its references were read back
    }

    // From the keyboard alone: a voucher ticked, sent, confirmed and its result closed, each with Enter or
    // Space; then the keyboard is on the page's list (Send is disabled with nothing ticked), never on the
    // sidebar or nowhere. At 1280 and 720 px.
    void theKeyboardStaysOnThePageAfterASend_data() { theListMovesAsAGrid_data(); }
    void theKeyboardStaysOnThePageAfterASend()
    {
        QFETCH(int, width);
        QQuickWindow *window = m_app->window();
        window->resize(width, 800);
        QTRY_COMPARE(window->width(), width);
        startTally();
        openReview({sale17(), sale18()});
        QQuickItem *list = item(u"voucherList"_qs);
        QTRY_VERIFY(list && list->property("count").toInt() == 2);
        item(u"selectAll"_qs)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Tab);
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(review()->selectedIds(), QList<qint64>{101});
        item(u"sendVouchers"_qs)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(m_app->shownPopupItem(u"confirmButton"_qs) &&
                    m_app->shownPopupItem(u"confirmButton"_qs)->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(m_app->shownPopupItem(u"closeResult"_qs) &&
                    m_app->shownPopupItem(u"closeResult"_qs)->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(!m_app->shownPopupItem(u"closeResult"_qs));
        QTRY_VERIFY2(window->activeFocusItem() && list->isAncestorOf(window->activeFocusItem()),
                     window->activeFocusItem() ? qPrintable(window->activeFocusItem()->objectName())
                                               : "nothing");
        QVERIFY(focusedWithRing(window->activeFocusItem()));
    }

    // After a check in Tally, a search and a scroll, the list moves as a grid: Tab enters it once, at the
    // first row in view, and Tab again leaves it; Down goes through the rows shown, each once, in order,
    // each focused box on screen; PageDown and PageUp go a screenful, End and Home to the last and first
    // row; Shift+Tab comes back to the row left; Space ticks the focused voucher and no other; a new search
    // starts the list at its top. At 1280 and 720 px.
    void theListMovesAsAGrid_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1280 px") << 1280;
        QTest::newRow("720 px") << 720;
    }
    void theListMovesAsAGrid()
    {
        QFETCH(int, width);
        QQuickWindow *window = m_app->window();
        window->resize(width, 800);
        QTRY_COMPARE(window->width(), width);
        startTally();
        QList<std::shared_ptr<Voucher>> vouchers;
        for (int i = 0; i < 240; ++i)
            vouchers.append(voucher(600 + i, u"Z%1"_qs.arg(i + 1, 3, 10, QLatin1Char('0')), u"2024-06-12"_qs,
                                    i % 4 == 3 ? u"Cash"_qs : u"Sharma Traders"_qs, u"Sales & Services"_qs, 1,
                                    u"Asha Verma"_qs));
        openReview(vouchers);
        review()->check();
        QTRY_VERIFY_WITH_TIMEOUT(!review()->isChecking(), 20000);
        QVERIFY(!statuses().contains(QString()));
        review()->onSearch(u"sharma"_qs);
        QCOMPARE(review()->shownCount(), 180);
        QQuickItem *list = item(u"voucherList"_qs);
        QTRY_VERIFY(list && list->property("count").toInt() == 180);
        list->setProperty("contentY", 500);
        QTest::qWait(50); // laid out again
        const int first = firstRowInView(list);
        QVERIFY(first > 5);
        const auto focusedRow = [window] { return rowOf(window->activeFocusItem(), u"voucherRow_"_qs); };
        const auto numberAt = [this](int row) {
            VoucherRows *rows = review()->rows();
            return rows->data(rows->index(row), VoucherRows::NumberRole).toString();
        };

        QList<int> expected;
        for (int row = first; row < 180; ++row)
            expected.append(row);
        QCOMPARE(rowsWalked(window, item(u"selectAll"_qs), list, u"voucherRow_"_qs), expected);
        // From the last row, one Tab leaves the list.
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem *after = window->activeFocusItem();
        QVERIFY(after && !list->isAncestorOf(after));
        QTest::keyClick(window, Qt::Key_Backtab);
        QCOMPARE(focusedRow(), 179);
        QTest::keyClick(window, Qt::Key_Home);
        QCOMPARE(focusedRow(), 0);
        QTest::keyClick(window, Qt::Key_PageDown);
        const int page = focusedRow();
        QVERIFY2(page > 3, qPrintable(QString::number(page)));
        QTest::keyClick(window, Qt::Key_PageDown);
        QCOMPARE(focusedRow(), 2 * page);
        QTest::keyClick(window, Qt::Key_PageUp);
        QCOMPARE(focusedRow(), page);
        QTest::keyClick(window, Qt::Key_Up);
        QCOMPARE(focusedRow(), page - 1);
        QTest::keyClick(window, Qt::Key_End);
        QCOMPARE(focusedRow(), 179);
        QTest::keyClick(window, Qt::Key_PageDown); // nowhere further
        QCOMPARE(focusedRow(), 179);
        // Each row stop on screen.
        const QRectF box =
            window->activeFocusItem()->mapRectToItem(list, window->activeFocusItem()->boundingRect());
        QVERIFY(box.top() >= -0.5 && box.bottom() <= list->height() + 0.5);

        // From the middle of the list, one Tab reaches the control after it, and Shift+Tab comes back.
        QTest::keyClick(window, Qt::Key_Home);
        for (int i = 0; i < 90; ++i)
            QTest::keyClick(window, Qt::Key_Down);
        QCOMPARE(focusedRow(), 90);
        QTest::keyClick(window, Qt::Key_Space);
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Space);
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(window->activeFocusItem(), after);
        QTest::keyClick(window, Qt::Key_Backtab);
        QCOMPARE(focusedRow(), 92);
        QStringList ticked;
        for (const qint64 id : review()->selectedIds())
            ticked.append(u"#Z%1"_qs.arg(id - 600 + 1, 3, 10, QLatin1Char('0')));
        QCOMPARE(ticked, (QStringList{numberAt(90), numberAt(92)}));

        // A new search, typed: the list starts at its top, and so does Tab.
        QVERIFY(list->property("contentY").toReal() > 1000);
        QList<QQuickItem *> fields = visibleNamed(item(u"voucherSearch"_qs), u"searchInput"_qs);
        QQuickItem *field = fields.isEmpty() ? item(u"voucherSearch"_qs) : fields.first();
        field->forceActiveFocus(Qt::TabFocusReason);
        QTest::keySequence(window, QKeySequence::SelectAll);
        for (const char letter : {'c', 'a', 's', 'h'})
            QTest::keyClick(window, letter);
        QTRY_COMPARE(list->property("count").toInt(), 60);
        QTRY_COMPARE(list->property("contentY").toReal(), list->property("originY").toReal());
        QCOMPARE(rowsWalked(window, item(u"selectAll"_qs), list, u"voucherRow_"_qs, Qt::Key_Down, 2).value(0),
                 0);
    }

    void worksFromTheKeyboard()
    {
        startTally();
        openReview({sale17(), sale18()});
        QQuickWindow *window = m_app->window();
        QTRY_VERIFY(window->activeFocusItem() &&
                    item(u"voucherSearch"_qs)->isAncestorOf(window->activeFocusItem()));
        for (const char key : {'c', 'a', 's', 'h'})
            QTest::keyClick(window, key);
        QTRY_COMPARE(review()->shownCount(), 1);
        // On to "In Tally": open it and choose "Not in Tally".
        for (int i = 0; i < 4 && !item(u"inTallyFilter"_qs)->hasActiveFocus(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(item(u"inTallyFilter"_qs)->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Space);
        // The list takes the keys once it is open.
        QTRY_VERIFY(
            item(u"inTallyFilter"_qs)->findChild<QObject *>(u"dropdownMenu"_qs)->property("opened").toBool());
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(review()->inTallyFilter(), u"no"_qs);
        // Focus comes back to the drop-down once its list has closed: only then move on.
        QTRY_VERIFY(!item(u"inTallyFilter"_qs)
                         ->findChild<QObject *>(u"dropdownMenu"_qs)
                         ->property("visible")
                         .toBool());
        QTRY_VERIFY(item(u"inTallyFilter"_qs)->hasActiveFocus());
        QTRY_VERIFY(!review()->isChecking());
        QCOMPARE(review()->shownCount(), 1);
        for (int i = 0; i < 4 && !item(u"selectAll"_qs)->hasActiveFocus(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(item(u"selectAll"_qs)->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_COMPARE(review()->selectedIds(), QList<qint64>{102});
        for (int i = 0; i < 6 && !item(u"sendVouchers"_qs)->hasActiveFocus(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(item(u"sendVouchers"_qs)->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(m_app->shownPopupItem(u"confirmButton"_qs));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!m_app->shownPopupItem(u"confirmButton"_qs));
        QCOMPARE(review()->selectedCount(), 1);
        // Back on the button that asked, with its ring.
        QTRY_VERIFY(focusedWithRing(item(u"sendVouchers"_qs)));
    }
};

QTEST_MAIN(VouchersTest)
#include "vouchers_test.moc"
