#include "app/app_shell.h"
#include "app/model/inventory_vouchers.h"
#include "app/modules/inventory_vouchers/controllers/inventory_vouchers_controller.h"
#include "app/routes/app_routes.h"
#include "app/routes/navigator.h"
#include "app/services/store/local_storage_service.h"
#include "sandbox/backoffice_stand_in.h"
#include "sandbox/tally_stand_in.h"

#include <QQuickItem>
#include <QTest>

#include "support/signed_in_window_test.h"

using sandbox::TallyStandIn;

namespace {

const QString demoKey = u"BK-DEMO-1"_qs;

// Builds a voucher dated within the period openReview asks for, with equal amounts on both sides.
// Passing std::nullopt as the id gives one that is shown but cannot be ticked.
InventoryVoucher stockVoucher(std::optional<qint64> id, const QString &number, const QString &from,
                              const QString &to)
{
    InventoryVoucher voucher;
    voucher.id = id;
    voucher.voucherNumber = number;
    voucher.voucherDate = u"2024-06-15"_qs;
    // The location has to be given a value before its name can be set through the arrow; the same
    // goes for the destination.
    voucher.sourceLocation = StockLocation{};
    voucher.sourceLocation->name = from;
    voucher.destinationLocation = StockLocation{};
    voucher.destinationLocation->name = to;
    voucher.sourceTotalAmt = u"4500.00"_qs;
    voucher.destinationTotalAmt = u"4500.00"_qs;
    return voucher;
}

} // namespace

// The stock voucher review through the real window, against both stand-ins.
class StockReviewTest : public SignedInWindowTest {
    Q_OBJECT

private:
    QQuickItem *item(const QString &name) const { return m_app->item(name); }
    // Null as soon as another page is current, so a test that leaves the screen must not go on
    // using it.
    InventoryVouchersController *review() const
    {
        return qobject_cast<InventoryVouchersController *>(m_app->navigator().currentController());
    }

    // The review of the given vouchers (the demo's Stock Transfer type, June 2024).
    void openReview(const QList<InventoryVoucher> &vouchers)
    {
        // The screen reads these by key, so the spelling matters. The vouchers travel as one
        // QVariant holding the whole QList<InventoryVoucher>.
        const QVariantMap arguments{{u"businessKey"_qs, demoKey},
                                    {u"startDate"_qs, u"2024-06-01"_qs},
                                    {u"endDate"_qs, u"2024-06-30"_qs},
                                    {u"voucherType"_qs, u"4"_qs},
                                    {u"selectedVoucherTypeText"_qs, u"Stock Transfer"_qs},
                                    {u"vouchers"_qs, QVariant::fromValue(vouchers)}};
        m_app->navigator().push(Routes::inventoryVouchers, arguments);
        QTRY_VERIFY(review());
        QTRY_VERIFY(m_app->settled());
        // Either outcome ends the wait: the types have come or Tally has failed. Without the
        // second half, a test with Tally stopped would wait here until the time ran out.
        QTRY_VERIFY(!review()->tallyVoucherTypes().isEmpty() || review()->hasTallyError());
    }

private Q_SLOTS:
    void searchFindsLocationsAndDropsHiddenTicks()
    {
        openReview({stockVoucher(201, u"ST-1"_qs, u"Main Location"_qs, u"Warehouse"_qs),
                    stockVoucher(202, u"ST-2"_qs, u"Warehouse"_qs, u"Shop Floor"_qs),
                    stockVoucher(std::nullopt, u"ST-3"_qs, u"Main Location"_qs, u"Shop Floor"_qs)});
        QCOMPARE(review()->title(), u"Stock Transfer"_qs);
        QCOMPARE(review()->periodText(), u"01 Jun 2024 – 30 Jun 2024"_qs);
        QCOMPARE(item(u"pageTitle"_qs)->property("text").toString(), u"Stock Transfer"_qs);
        QVERIFY(review()->tallyTypeOptions().contains({u"Stock Journal"_qs, u"Stock Journal"_qs}));
        QVERIFY(!item(u"offlineBanner"_qs));

        // A tap ticks; a voucher without an id cannot be ticked, so all shown are never all ticked.
        m_app->click(item(u"stockRow_0"_qs));
        QTRY_COMPARE(review()->selectedIds(), QList<qint64>{201});
        // Row 2 is ST-3, the voucher without an id, so this changes nothing and the count stays at
        // 1.
        review()->toggleAt(2);
        QCOMPARE(review()->selectedCount(), 1);
        // With 201 already ticked this adds 202 instead of clearing, and passes over ST-3.
        review()->toggleAll();
        QCOMPARE(review()->selectedIds(), (QList<qint64>{201, 202}));
        QVERIFY(!review()->allSelected());
        QCOMPARE(m_app->textOf(u"selectedCount"_qs), u"2 selected"_qs);

        // Capitals find a destination; ticks of what the search hides go, and stay gone.
        review()->onSearch(u"  SHOP  "_qs);
        // The search text is trimmed and its case ignored. "SHOP" matches the destination of 202
        // and of ST-3, so two rows stay. 201 goes from Main Location to Warehouse and is hidden,
        // and its tick goes with it; otherwise it would be sent unseen.
        QCOMPARE(review()->shownCount(), 2);
        QCOMPARE(review()->selectedIds(), QList<qint64>{202});
        review()->onSearch(QString());
        QCOMPARE(review()->shownCount(), 3);
        // Clearing the search brings back the row of 201 but not its tick.
        QCOMPARE(review()->selectedIds(), QList<qint64>{202});
        QTRY_COMPARE(m_app->textOf(u"selectedCount"_qs), u"1 selected"_qs);
    }

    void worksFromTheKeyboard()
    {
        openReview({stockVoucher(201, u"ST-1"_qs, u"Main Location"_qs, u"Warehouse"_qs),
                    stockVoucher(202, u"ST-2"_qs, u"Warehouse"_qs, u"Shop Floor"_qs)});
        QQuickWindow *window = m_app->window();
        // The search has the keyboard when the screen opens.
        QTRY_VERIFY(window->activeFocusItem() &&
                    item(u"stockSearch"_qs)->isAncestorOf(window->activeFocusItem()));
        // Typed without a click first, so the keys arrive only if the search really has the focus.
        // "main" is found in 201's source location and nowhere in 202, which leaves one row.
        for (const char key : {'m', 'a', 'i', 'n'})
            QTest::keyClick(window, key);
        QTRY_COMPARE(review()->shownCount(), 1);
        QTest::keyClick(window, Qt::Key_Tab);
        QTRY_VERIFY(item(u"selectAll"_qs)->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Space);
        // "Select all" ticks what is shown, so the hidden 202 stays out.
        QTRY_COMPARE(review()->selectedIds(), QList<qint64>{201});
        // On to "Send to Tally", past the row's own box and "Send as".
        for (int i = 0; i < 6 && !item(u"sendStock"_qs)->hasActiveFocus(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        // The loop above also ends after six Tabs without success, so this tells the two endings
        // apart.
        QVERIFY(item(u"sendStock"_qs)->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(m_app->shownPopupItem(u"confirmButton"_qs));
        // Only the first paragraph of the message is compared; section cuts it off at the first
        // blank line.
        QCOMPARE(m_app->textOf(u"confirmMessage"_qs).section(u"\n\n"_qs, 0, 0),
                 u"1 voucher will be created in Tally."_qs);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!m_app->shownPopupItem(u"confirmButton"_qs));
        // Escape closes the dialog without sending and keeps the tick.
        QCOMPARE(review()->selectedCount(), 1);
    }

    void nothingToShow()
    {
        // An empty list is a valid argument: the screen opens as usual and asks Tally for its
        // types, but there is nothing to tick or send.
        openReview({});
        QTRY_VERIFY(item(u"noStockVouchers"_qs));
        QVERIFY(!item(u"selectAll"_qs)->isEnabled());
        QVERIFY(!item(u"sendStock"_qs)->isEnabled());
        QCOMPARE(item(u"tableFooter"_qs)->property("text").toString(), u"0 of 0 vouchers"_qs);
    }

    void sendingOneVoucherAsATallyType()
    {
        openReview({stockVoucher(201, u"ST-1"_qs, u"Main Location"_qs, u"Warehouse"_qs)});
        review()->toggle(201);
        review()->setSendAsType(u"Stock Journal"_qs);
        // Counted beforehand, so the check holds whatever number of vouchers the demo company
        // starts with.
        const std::size_t before = m_tally->company().vouchers.size();
        m_app->click(item(u"sendStock"_qs));
        QTRY_VERIFY(m_app->shownPopupItem(u"confirmButton"_qs));
        QCOMPARE(m_app->textOf(u"confirmMessage"_qs).section(u"\n\n"_qs, 0, 0),
                 u"1 voucher will be created in Tally."_qs);
        // The XML has been asked for by the time the confirmation shows, and for the type chosen
        // under "Send as". A space in a query may be written as %20 or as +, so either form is
        // accepted.
        QVERIFY(m_app->office->last("getVouchersXml").body.find("selectedVoucherType=Stock%20Journal") !=
                    std::string::npos ||
                m_app->office->last("getVouchersXml").body.find("selectedVoucherType=Stock+Journal") !=
                    std::string::npos);
        m_app->click(m_app->shownPopupItem(u"confirmButton"_qs));
        QTRY_VERIFY(m_app->shownPopupItem(u"closeResult"_qs));
        // The result dialog is up, so Tally has answered and its vouchers can be compared without
        // another wait. The new one is last in the list.
        QCOMPARE(m_tally->company().vouchers.size(), before + 1);
        QCOMPARE(m_tally->company().vouchers.back().type, std::string("Stock Journal"));
        // A send that worked clears the ticks, so the same voucher is not sent again by a second
        // click.
        QCOMPARE(review()->selectedCount(), 0);
        m_app->click(m_app->shownPopupItem(u"closeResult"_qs));
        QTRY_VERIFY(!m_app->shownPopupItem(u"closeResult"_qs));
    }

    void twoVouchersAndTallyClosed()
    {
        // Stopped before the screen opens, so the first request to Tally already fails and the
        // offline banner appears.
        m_tally->stop();
        openReview({stockVoucher(201, u"ST-1"_qs, u"Main Location"_qs, u"Warehouse"_qs),
                    stockVoucher(202, u"ST-2"_qs, u"Warehouse"_qs, u"Shop Floor"_qs)});
        QTRY_VERIFY(item(u"offlineBanner"_qs));
        QVERIFY(review()->tallyError().startsWith(u"Cannot reach Tally on port"_qs));
        review()->toggleAll();
        m_app->click(item(u"sendStock"_qs));
        // The confirmation still comes with Tally closed, because the XML is fetched from the back
        // office; the failure shows only after confirming.
        QTRY_VERIFY(m_app->shownPopupItem(u"confirmButton"_qs));
        QCOMPARE(m_app->textOf(u"confirmMessage"_qs).section(u"\n\n"_qs, 0, 0),
                 u"2 vouchers will be created in Tally."_qs);
        m_app->click(m_app->shownPopupItem(u"confirmButton"_qs));
        // A Tally that cannot be reached ends in a message, where a send that worked ends in the
        // result dialog.
        QTRY_COMPARE(m_app->textOf(u"snackTitle"_qs), u"Tally"_qs);
        QCOMPARE(review()->selectedCount(), 2); // kept for another try
        QVERIFY(!review()->isSending());
    }

    void leavingDuringASendDoesNotCrash()
    {
        TallyStandIn::Faults slow;
        slow.delayMs = 800;
        openReview({stockVoucher(201, u"ST-1"_qs, u"Main Location"_qs, u"Warehouse"_qs)});
        // Set after openReview, so that opening is not slowed and the 800 ms fall on the send.
        m_tally->setFaults(slow);
        review()->toggle(201);
        review()->setSendAsType(u"Stock Journal"_qs);
        const std::size_t before = m_tally->company().vouchers.size();
        m_app->click(item(u"sendStock"_qs));
        QTRY_VERIFY(m_app->shownPopupItem(u"confirmButton"_qs));
        m_app->click(m_app->shownPopupItem(u"confirmButton"_qs));
        // Leaving before the send has begun would test nothing, so the test waits until it is
        // under way. review() is checked first because it can be null.
        QTRY_VERIFY(review() && review()->isSending());
        m_app->navigator().back();
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::home);
        // Going back does not call off the send: the voucher still arrives in Tally, after the
        // delay.
        QTRY_COMPARE_WITH_TIMEOUT(m_tally->company().vouchers.size(), before + 1, 5000);
        // That something stays away cannot be waited for with a condition, so a fixed pause gives
        // the late answer time to reach the application before the check.
        QTest::qWait(300);
        QVERIFY(!m_app->shownPopupItem(u"closeResult"_qs)); // no result for a screen that is gone
    }
};

QTEST_MAIN(StockReviewTest)
#include "stock_review_test.moc"
