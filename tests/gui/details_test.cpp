#include "app/app_shell.h"
#include "app/model/inventory_vouchers.h"
#include "app/modules/details/controllers/details_controller.h"
#include "app/routes/app_routes.h"
#include "app/routes/navigator.h"
#include "app/services/store/local_storage_service.h"
#include "sandbox/backoffice_stand_in.h"
#include "sandbox/tally_stand_in.h"

#include <QQuickItem>
#include <QScopeGuard>
#include <QTest>

#include <string_view>

#include "support/signed_in_window_test.h"

using sandbox::BackOfficeStandIn;
using sandbox::TallyStandIn;

namespace {

// The route argument that selects the company the form is opened for.
const QString demoKey = u"BK-DEMO-1"_qs;

} // namespace

// The Send-to-Tally form through the real window, against both stand-ins.
class DetailsTest : public SignedInWindowTest {
    Q_OBJECT

private:
    // Finds an item by object name. A null result is used as well, to show that something is not
    // on the page, as with detailsResult after a reset.
    QQuickItem *item(const QString &name) const { return m_app->item(name); }
    // Null while the current page has a controller of another type, for instance back on home, so
    // waits test form() before they call through it. It is looked up afresh at each call because
    // navigation can take the controller away.
    DetailsController *form() const
    {
        return qobject_cast<DetailsController *>(m_app->navigator().currentController());
    }
    // Gives an empty string when the window has no such item, so a wait can poll it before the
    // first notification has appeared.
    QString snackTitle() const
    {
        QQuickItem *title = m_app->window()->findChild<QQuickItem *>(u"snackTitle"_qs);
        return title ? title->property("text").toString() : QString();
    }
    QString snackMessage() const
    {
        QQuickItem *message = m_app->window()->findChild<QQuickItem *>(u"snackMessage"_qs);
        return message ? message->property("text").toString() : QString();
    }
    // Returns the confirm button, which serves both as the sign that the dialog is open and as the
    // thing to click. A button that exists but is hidden counts as no dialog.
    QQuickItem *openConfirmation() const
    {
        QQuickItem *dialog = m_app->window()->findChild<QQuickItem *>(u"confirmButton"_qs);
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }
    std::size_t tallyVouchers() const { return m_tally->company().vouchers.size(); }

    // The form for the demo company, loaded, with a voucher type and June 2024 chosen.
    // Back-office vouchers that carry a Tally reference.
    int referenced() const
    {
        // A local object keeps the loop below on one state of the back office.
        const sandbox::BackOffice office = m_app->office->data();
        int count = 0;
        // The default is a JSON null, so a voucher without the key and one with a null reference
        // are both passed over; a string is what counts.
        for (const auto &voucher : office.companies.front().vouchers)
            count += voucher.value("tally_guid", sandbox::ordered_json()).is_string() ? 1 : 0;
        return count;
    }
    // Waits for loading to end and the page to settle, then sets the choices on the controller
    // directly, without going through the drop-downs and the calendar.
    void openForm(const QString &voucherTypeId)
    {
        m_app->navigator().push(Routes::details, demoKey);
        QTRY_VERIFY(form() && !form()->isLoading());
        QTRY_VERIFY(m_app->settled());
        form()->setVoucherTypeId(voucherTypeId);
        // The form opens on the current month. From moves back to 1 June 2024 and To stays later;
        // To then moves to 30 June, which is still not before From, so neither date drags the
        // other along.
        form()->setFrom(QDate(2024, 6, 1));
        form()->setTo(QDate(2024, 6, 30));
    }

private Q_SLOTS:
    // Covers the opening values, the rule that a date moved past the other takes it along, and the
    // messages for an incomplete form.
    void opensOnThisMonthAndKeepsTheDatesInOrder()
    {
        m_app->navigator().push(Routes::details, demoKey);
        QTRY_VERIFY(form() && !form()->isLoading());
        QTRY_VERIFY(m_app->settled());
        const QDate today = QDate::currentDate();
        QCOMPARE(form()->fromDate(), QDate(today.year(), today.month(), 1));
        QCOMPARE(form()->toDate(), today);
        QCOMPARE(form()->voucherOptions().size(), 4);
        QCOMPARE(form()->stockGroupOptions().first().second, u"All stock groups"_qs);

        // From set later than To pulls To up, so both are 5 January 2030. To set earlier than From
        // then pulls From down, so both are 1 December 2029. The period is not left reversed in
        // either direction.
        form()->setFrom(QDate(2030, 1, 5));
        QCOMPARE(form()->toDate(), QDate(2030, 1, 5));
        form()->setTo(QDate(2029, 12, 1));
        QCOMPARE(form()->fromDate(), QDate(2029, 12, 1));

        QVERIFY(item(u"detailsForm"_qs));
        // Both dates are set and no type has been chosen, so the type is what the message asks
        // for.
        m_app->click(item(u"viewVouchers"_qs));
        QTRY_COMPARE(snackTitle(), u"Check the form"_qs);
        QCOMPARE(snackMessage(), u"Please select a voucher type."_qs);
        // With a type given and the dates taken away, the second check is reached, this time
        // through the send button. The message is polled, since the first notification may still
        // be showing.
        form()->setVoucherTypeId(u"1"_qs);
        form()->clearDates();
        m_app->click(item(u"sendAll"_qs));
        QTRY_COMPARE(snackMessage(), u"Please select both dates."_qs);
    }

    // Walks the form in Tab order: voucher type, stock group, From, To, view button. Between the
    // stops it waits for focus to arrive, since a key sent too early would go to the item that had
    // focus before.
    void theFormWorksFromTheKeyboard()
    {
        m_app->navigator().push(Routes::details, demoKey);
        QTRY_VERIFY(form() && !form()->isLoading());
        QTRY_VERIFY(m_app->settled());
        QTRY_VERIFY(item(u"voucherType"_qs)->hasActiveFocus());
        QWindow *window = m_app->window();

        // Space opens the list, the arrows move in it, Enter chooses.
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(m_app->window()->findChild<QObject *>(u"dropdownMenu"_qs)->property("opened").toBool());
        QTest::keyClick(window, Qt::Key_Down); // Sales, the first
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(form()->voucherTypeId().value_or(QString()), u"2"_qs); // Receipt, the second
        QTRY_VERIFY(item(u"voucherType"_qs)->hasActiveFocus());

        // Tab to the stock group, then to From; Enter opens the calendar on its date.
        QTest::keyClick(window, Qt::Key_Tab);
        QTRY_VERIFY(item(u"stockGroup"_qs)->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Tab);
        // The focus sits in an item inside the date field, so the test asks whether the field is
        // an ancestor of the active item. The null check comes first because the window may have
        // no active item while focus is moving.
        QTRY_VERIFY(m_app->window()->activeFocusItem() &&
                    item(u"fromDate"_qs)->isAncestorOf(m_app->window()->activeFocusItem()));
        // Read before the calendar changes it. The form opens with a From date, so the optional
        // holds a value here.
        const QDate from = *form()->fromDate();
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(m_app->window()->findChild<QObject *>(u"datePicker"_qs)->property("opened").toBool());
        // Right moves one day and Down one week, 1 + 7 = 8 days: the 1st of the month becomes the
        // 9th.
        QTest::keyClick(window, Qt::Key_Right);
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(form()->fromDate(), std::optional<QDate>(from.addDays(8)));
        QTRY_VERIFY(m_app->window()->activeFocusItem() &&
                    item(u"fromDate"_qs)->isAncestorOf(m_app->window()->activeFocusItem()));

        // To is typed: a date that does not exist is said under the field and kept for correcting; one
        // in the other usual form is taken when the field is left.
        QTest::keyClick(window, Qt::Key_Tab);
        QTRY_VERIFY(m_app->window()->activeFocusItem() &&
                    item(u"toDate"_qs)->isAncestorOf(m_app->window()->activeFocusItem()));
        // Kept to show that text which is refused leaves the controller's date as it was.
        const std::optional<QDate> to = form()->toDate();
        for (const char c : std::string_view("31/02/2024"))
            QTest::keyClick(window, c);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(item(u"toDate"_qs)->property("errorText").toString().startsWith(u"Type a date like"_qs));
        QCOMPARE(form()->toDate(), to);
        // The refused text is still in the field, so it is selected first and the new text
        // replaces it.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        for (const char c : std::string_view("2024-06-30"))
            QTest::keyClick(window, c);
        QTest::keyClick(window, Qt::Key_Tab);
        QTRY_COMPARE(form()->toDate(), std::optional<QDate>(QDate(2024, 6, 30)));
        QVERIFY(item(u"toDate"_qs)->property("errorText").toString().isEmpty());
        // Once taken, the text is rewritten in the display form: 2024-06-30 becomes 30 Jun 2024.
        QCOMPARE(item(u"toDate"_qs)->findChild<QObject *>(u"dateInput"_qs)->property("text").toString(),
                 u"30 Jun 2024"_qs);
        QTRY_VERIFY(item(u"viewVouchers"_qs)->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::vouchers);
    }

    // Sends Sales for June, where two vouchers are waiting, then sends the same period again and
    // finally resets the form.
    void aWholePeriodGoesToTallyOnceConfirmed()
    {
        openForm(u"1"_qs);
        const std::size_t before = tallyVouchers();
        const int referencedBefore = referenced();
        m_app->click(item(u"sendAll"_qs));
        QTRY_VERIFY(openConfirmation());
        QCOMPARE(m_app->window()->findChild<QQuickItem *>(u"confirmMessage"_qs)->property("text").toString(),
                 u"Sales vouchers from 01 Jun 2024 to 30 Jun 2024 will be created in Tally.\n\n"
                 "To Tally: the active company (port %1)"_qs.arg(m_tally->port()));
        m_app->click(openConfirmation());
        QTRY_COMPARE(snackTitle(), u"Sent to Tally"_qs);
        QCOMPARE(snackMessage(), u"Created 2 · Altered 0"_qs);
        QCOMPARE(tallyVouchers(), before + 2);
        QVERIFY(form()->lastResult() && form()->lastResult()->isClean());
        QTRY_VERIFY(item(u"detailsResult"_qs));
        // Both got their Tally references in one write.
        QCOMPARE(m_app->office->count("storeGuid"), 1);
        // The request count alone would not tell how many vouchers that one write covered; the
        // growth by 2 does.
        QCOMPARE(referenced(), referencedBefore + 2);

        // Pressed again: nothing is sent, nothing stored twice.
        m_app->click(item(u"sendAll"_qs));
        QTRY_COMPARE(snackTitle(), u"Nothing to send"_qs);
        QCOMPARE(snackMessage(), u"All 2 already in Tally."_qs);
        QCOMPARE(tallyVouchers(), before + 2);
        QCOMPARE(m_app->office->count("storeGuid"), 1);

        m_app->click(item(u"resetForm"_qs));
        QTRY_VERIFY(!item(u"detailsResult"_qs));
        QVERIFY(!form()->voucherTypeId());
        QCOMPARE(form()->voucherOptions().size(), 4); // kept, not reloaded
    }

    // Tally takes a whole period's import and never answers: the user is told so, and the next "Send all"
    // of that period warns that Tally may be importing it still (Cancel first).
    void aSendTallyNeverAnsweredWarnsTheNextTime()
    {
        TallyClient::setDefaultImportTimeout(std::chrono::milliseconds(400));
        // The timeout is a static default that outlives this test, so the guard puts it back on
        // every way out, including the early return of a failed check.
        const auto restore =
            qScopeGuard([] { TallyClient::setDefaultImportTimeout(TallyClient::importTimeout); });
        openForm(u"1"_qs);
        TallyStandIn::Faults silent;
        // This delays the import but not the questions asked before it, so the confirmation can
        // still open. 30000 ms lies far beyond the client's 400 ms.
        silent.importDelayMs = 30000; // still importing when asked again
        m_tally->setFaults(silent);
        m_app->click(item(u"sendAll"_qs));
        QTRY_VERIFY(openConfirmation());
        m_app->click(openConfirmation());
        QTRY_COMPARE_WITH_TIMEOUT(
            snackMessage(),
            u"Tally did not answer in time. It may still be importing: check Tally before sending again."_qs,
            5000);
        // The form has to be out of its sending state before the button is pressed again.
        QTRY_VERIFY(!form()->isSending());

        m_app->click(item(u"sendAll"_qs));
        QTRY_VERIFY(openConfirmation());
        // The beginning is enough here: the paragraph after the blank line names the target and
        // its port.
        QVERIFY(m_app->window()
                    ->findChild<QQuickItem *>(u"confirmMessage"_qs)
                    ->property("text")
                    .toString()
                    .startsWith(
                        u"Sales vouchers from 01 Jun 2024 to 30 Jun 2024 will be created in Tally. Tally did "
                        "not answer when these vouchers were last sent: it may have imported them meanwhile, "
                        "and they would be created again. Check Tally before sending again.\n\n"_qs));
        // With the focus there, Space presses Cancel and not the button that would send again.
        QTRY_VERIFY(m_app->shownPopupItem(u"cancelButton"_qs)->hasActiveFocus());
        m_app->click(m_app->shownPopupItem(u"cancelButton"_qs));
        QTRY_VERIFY(!openConfirmation());
        m_tally->setFaults({});
    }

    void tallyClosedSaysSoAndShowsNoResult()
    {
        openForm(u"1"_qs);
        // Taken before the stop, because the message must name the port the form tried.
        const int port = m_tally->port();
        m_tally->stop();
        m_app->click(item(u"sendAll"_qs));
        // What Tally holds cannot be asked: nothing is prepared, nothing asked, nothing sent.
        QTRY_COMPARE(snackTitle(), u"Tally"_qs);
        QVERIFY(!openConfirmation());
        QCOMPARE(m_app->office->count("getVouchersXml"), 0);
        QVERIFY(snackMessage().startsWith(u"Cannot reach Tally on port %1."_qs.arg(port)));
        QVERIFY(!form()->lastResult());
        QVERIFY(!item(u"detailsResult"_qs));
        QVERIFY(!form()->isSending());
    }

    void nothingToSendNeverAsks()
    {
        openForm(u"3"_qs); // Payment: no vouchers in June
        m_app->click(item(u"sendAll"_qs));
        QTRY_COMPARE(snackTitle(), u"Nothing to send"_qs);
        QCOMPARE(snackMessage(), u"ZELVO returned no vouchers for this selection."_qs);
        // The notification marks the end of the attempt, so a dialog missing at this point was not
        // merely late.
        QVERIFY(!openConfirmation());
    }

    void aChosenStockGroupIsAllThatIsSent()
    {
        // Stock group 2 holds none of the stock transfers: nothing goes, where the whole period would.
        openForm(u"4"_qs);
        // Set by property name through the meta-object. A misspelt name would still compile and
        // would just add a dynamic property, leaving the form's choice unchanged.
        form()->setProperty("stockGroupId", u"2"_qs);
        const std::size_t before = tallyVouchers();
        m_app->click(item(u"sendAll"_qs));
        QTRY_COMPARE(snackTitle(), u"Nothing to send"_qs);
        QVERIFY(!openConfirmation());

        // Stock group 1 does cover a transfer in June, so the same period now gets as far as the
        // question.
        form()->setProperty("stockGroupId", u"1"_qs);
        m_app->click(item(u"sendAll"_qs));
        QTRY_VERIFY(openConfirmation());
        // Takes the text before the first blank line, which leaves out the target and its changing
        // port.
        QCOMPARE(
            m_app->window()
                ->findChild<QQuickItem *>(u"confirmMessage"_qs)
                ->property("text")
                .toString()
                .section(u"\n\n"_qs, 0, 0),
            u"Stock Transfer vouchers of the stock group Fabrics from 01 Jun 2024 to 30 Jun 2024 will be created in Tally."_qs);
        // The voucher's id in the request shows that the narrowing reached the back office and not
        // just the wording of the dialog.
        QVERIFY(m_app->office->last("getVouchersXml").body.find("voucher_ids=201") != std::string::npos);
        m_app->click(m_app->window()->findChild<QQuickItem *>(u"cancelButton"_qs));
        QTRY_VERIFY(!openConfirmation());
        QCOMPARE(tallyVouchers(), before);
    }

    // The stock type leads to a route of its own. The fetched vouchers travel in the argument map
    // beside the type's text and the dates as ISO strings, and the single June transfer must be
    // among them.
    void stockVouchersOpenTheStockReview()
    {
        openForm(u"4"_qs);
        m_app->click(item(u"viewVouchers"_qs));
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::inventoryVouchers);
        const QVariantMap arguments = m_app->navigator().currentArgument().toMap();
        QCOMPARE(arguments.value(u"selectedVoucherTypeText"_qs).toString(), u"Stock Transfer"_qs);
        QCOMPARE(arguments.value(u"startDate"_qs).toString(), u"2024-06-01"_qs);
        QCOMPARE(arguments.value(u"vouchers"_qs).value<QList<InventoryVoucher>>().size(), 1);
    }

    void theFormAsItWasWhenTheFetchStartedIsWhatCounts()
    {
        // The back office takes its time; meanwhile the user picks another type and other dates.
        m_app->office->setFault(
            "getVouchers",
            BackOfficeStandIn::Fault(200, R"({"status": true, "is_inventory": false, "data": []})",
                                     "application/json", 800));
        openForm(u"1"_qs);
        m_app->click(item(u"viewVouchers"_qs));
        // The edits must come after the request has gone out, so the fetching state is awaited
        // first.
        QTRY_VERIFY(form()->isFetching());
        form()->setVoucherTypeId(u"3"_qs);
        form()->setFrom(QDate(2025, 1, 1));
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::vouchers);
        const QVariantMap arguments = m_app->navigator().currentArgument().toMap();
        QCOMPARE(arguments.value(u"selectedVoucherTypeText"_qs).toString(), u"Sales"_qs);
        QCOMPARE(arguments.value(u"voucherType"_qs).toString(), u"1"_qs);
        QCOMPARE(arguments.value(u"startDate"_qs).toString(), u"2024-06-01"_qs);
        // The trailing & keeps type 1 from matching an id such as 10.
        QVERIFY(m_app->office->last("getVouchers").body.find("voucher_type_id=1&") != std::string::npos);
    }

    void leavingDuringASendNeitherCrashesNorSendsAgain()
    {
        TallyStandIn::Faults slow;
        // Long enough to leave the page while the send is still under way.
        slow.delayMs = 800;
        m_tally->setFaults(slow);
        openForm(u"1"_qs);
        const std::size_t before = tallyVouchers();
        m_app->click(item(u"sendAll"_qs));
        QTRY_VERIFY(openConfirmation());
        m_app->click(openConfirmation());
        QTRY_VERIFY(form() && form()->isSending());
        m_app->navigator().back();
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::home);
        // The import reaches Tally although its page has been left: two vouchers more than before.
        QTRY_COMPARE_WITH_TIMEOUT(tallyVouchers(), before + 2, 5000);
        QTest::qWait(300); // the import's reply arrives for a form that is gone
        // Counted again after the reply, so a repeat caused by leaving would be noticed.
        QCOMPARE(tallyVouchers(), before + 2);
        QVERIFY(snackTitle() != u"Sent to Tally"_qs);
        // The references of what Tally created are stored all the same.
        QTRY_COMPARE_WITH_TIMEOUT(m_app->office->count("storeGuid"), 1, 10000);
    }
};

// Supplies main and runs the private slots as tests. The class with Q_OBJECT is declared in a
// source file, so its generated meta-object code has to be included after it.
QTEST_MAIN(DetailsTest)
#include "details_test.moc"
