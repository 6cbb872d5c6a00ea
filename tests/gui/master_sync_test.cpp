#include "app/app_shell.h"
#include "app/modules/master_sync/controllers/master_sync_controller.h"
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

sandbox::ordered_json officeLedger(const sandbox::BackOffice &office, const std::string &name)
{
    for (const sandbox::ordered_json &record : office.companies.front().ledgers) {
        if (record.value("name", std::string()) == name)
            return record;
    }
    return {};
}

} // namespace

// Masters from Tally through the real window, against both stand-ins: the demo back office holds Cash
// (linked), and Sales & Services, Sharma Traders, HDFC Bank and Purchase Account without a GUID; the Tally
// stand-in holds those and a ledger with a Hindi name.
class MasterSyncTest : public SignedInWindowTest {
    Q_OBJECT

private:
    QQuickItem *item(const QString &name) const { return m_app->item(name); }
    MasterSyncController *comparison() const
    {
        return qobject_cast<MasterSyncController *>(m_app->navigator().currentController());
    }
    QString rowName(int row) const
    {
        return comparison()->rows()->data(comparison()->rows()->index(row), MasterRows::NameRole).toString();
    }
    QString rowRole(const QString &name, MasterRows::Role role) const
    {
        MasterRows *rows = comparison()->rows();
        for (int i = 0; i < rows->rowCount(); ++i) {
            if (rowName(i) == name)
                return rows->data(rows->index(i), role).toString();
        }
        return u"(not shown)"_qs;
    }
    void open(const QString &route)
    {
        m_app->navigator().push(route, demoKey);
        QTRY_VERIFY(comparison());
        QTRY_VERIFY_WITH_TIMEOUT(!comparison()->isLoading(), 10000);
        QTRY_VERIFY(m_app->settled());
    }

private Q_SLOTS:
    // The chooser leads to both comparisons; ledgers open on "New or changed", items on "Everything".
    void theChooserAndTheOpeningFilters()
    {
        m_app->navigator().push(Routes::masterFromTally, demoKey);
        QTRY_VERIFY(item(u"choose_ledger"_qs));
        QTRY_VERIFY(m_app->settled());
        m_app->click(item(u"choose_ledger"_qs));
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::ledgerFromTally);
        QTRY_VERIFY(!comparison()->isLoading());
        QCOMPARE(comparison()->pendingStatus(), u"yes"_qs);
        QCOMPARE(comparison()->plural(), u"ledgers"_qs);
        m_app->navigator().back();
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::masterFromTally);
        QTRY_VERIFY(m_app->settled());
        m_app->click(item(u"choose_item"_qs));
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::itemFromTally);
        QTRY_VERIFY(!comparison()->isLoading());
        QCOMPARE(comparison()->pendingStatus(), QString());
        comparison()->onSearch(u"no such item"_qs);
        QTRY_VERIFY(item(u"nothingToShow"_qs));
        QCOMPARE(item(u"nothingToShow"_qs)->property("message").toString(),
                 u"No items match your filters."_qs);
    }

    // Same names are linked (and the link stored in the back office) and show "Up to date"; the ledger
    // only Tally has is "New"; uploading it sends its XML as Tally gave it, and "Sent" stays after the
    // reload.
    void linkCompareAndUpload()
    {
        open(Routes::ledgerFromTally);
        const sandbox::BackOffice office = m_app->office->data();
        const auto tallyLedgers =
            QCoro::waitFor(TallyClient(m_tally->port()).exportMasters(TallyMasterKind::ledger));
        const auto tallyLedger = [&](const QString &name) {
            return *std::find_if(tallyLedgers.begin(), tallyLedgers.end(),
                                 [&](const TallyMasterEntry &e) { return e.name() == name; });
        };
        QCOMPARE(
            QString::fromStdString(officeLedger(office, "Sharma Traders").value("tally_guid", std::string())),
            tallyLedger(u"Sharma Traders"_qs).guid().toString());
        QCOMPARE(
            QString::fromStdString(officeLedger(office, "HDFC Bank").value("tally_alter_id", std::string())),
            tallyLedger(u"HDFC Bank"_qs).alterId().toString());
        comparison()->setFilter(QString());
        QCOMPARE(rowRole(u"Sharma Traders"_qs, MasterRows::StatusRole), u"upToDate"_qs);
        const QString hindi = tallyLedgers.at(4).name().toString(); // राम स्टोर्स & Co.
        QCOMPARE(rowRole(hindi, MasterRows::StatusRole), u"new"_qs);
        // Drawn in letters, not boxes (a font with Devanagari is part of the setup).
        const QList<QQuickItem *> shown = visibleWithText(m_app->window()->contentItem(), hindi);
        QVERIFY(!shown.isEmpty());
        for (const QQuickItem *text : shown)
            QVERIFY2(drawnWhole(text), qPrintable(hindi + u" is drawn as boxes"_qs));
        QCOMPARE(item(u"inTallyTile"_qs)->property("value").toString(), QString::number(tallyLedgers.size()));

        // Ticks hidden by a search go; the "New or changed" filter with nothing left says all is current.
        comparison()->toggle(hindi);
        comparison()->toggle(u"Sharma Traders"_qs);
        comparison()->onSearch(u"  SHARMA "_qs);
        QCOMPARE(comparison()->rows()->selectedNames(), QList<QString>{u"Sharma Traders"_qs});
        comparison()->setFilter(u"yes"_qs);
        QTRY_VERIFY(item(u"nothingToShow"_qs));
        QCOMPARE(item(u"nothingToShow"_qs)->property("message").toString(),
                 u"Everything in Tally is already up to date in ZELVO."_qs);
        QVERIFY(!item(u"selectAll"_qs)->isEnabled());
        comparison()->onSearch(QString());

        comparison()->toggle(hindi);
        m_app->click(item(u"sendSelected"_qs));
        QTRY_COMPARE(m_app->textOf(u"snackTitle"_qs), u"Sent"_qs);
        QCOMPARE(m_app->textOf(u"snackMessage"_qs), u"1 ledger sent to ZELVO."_qs);
        const std::string body = m_app->office->last("storeLedgers").body;
        QVERIFY(body.find("xml=") != std::string::npos);
        QTRY_VERIFY(!comparison()->isLoading());
        QCOMPARE(comparison()->rows()->state(hindi), std::optional<SyncState>(SyncState::done));
        QCOMPARE(comparison()->selectedCount(), 0);
        // As Tally gave it, byte for byte.
        QCOMPARE(QByteArray::fromPercentEncoding(
                     QByteArray::fromStdString(
                         body.substr(body.find("xml=") + 4,
                                     body.find('&', body.find("xml=")) - body.find("xml=") - 4))
                         .replace('+', ' ')),
                 tallyLedger(hindi).xml().toByteArray());
    }

    // The back office refuses: the link failure is said once; an upload failing says which and keeps
    // "Failed" with its message after the reload.
    void failuresAreShown()
    {
        m_app->office->setFault("updateLedgerGuid",
                                sandbox::BackOfficeStandIn::Fault{500, R"({"message":"Links are locked."})"});
        open(Routes::ledgerFromTally);
        QTRY_COMPARE(m_app->textOf(u"snackTitle"_qs), u"Links not saved in ZELVO"_qs);
        QCOMPARE(m_app->textOf(u"snackMessage"_qs), u"Links are locked."_qs);
        comparison()->setFilter(QString());
        QCOMPARE(rowRole(u"Sharma Traders"_qs, MasterRows::StatusRole), u"upToDate"_qs); // compared as linked

        m_app->office->setFault("storeLedgers",
                                sandbox::BackOfficeStandIn::Fault{
                                    200, R"({"status": false, "message":"Ledger name is taken."})"});
        comparison()->toggle(u"Cash"_qs);
        comparison()->toggle(u"HDFC Bank"_qs);
        comparison()->send();
        QTRY_COMPARE(m_app->textOf(u"snackTitle"_qs), u"2 of 2 failed"_qs);
        QCOMPARE(m_app->textOf(u"snackMessage"_qs), u"Ledger name is taken."_qs);
        QTRY_VERIFY(!comparison()->isLoading() && !comparison()->isSending());
        QCOMPARE(rowRole(u"Cash"_qs, MasterRows::StateRole), u"failed"_qs);
        QCOMPARE(rowRole(u"HDFC Bank"_qs, MasterRows::ErrorRole), u"Ledger name is taken."_qs);
    }

    // One of two refused: "1 of 2 failed" with its message; the other is sent; both results stay after
    // the reload. Two Tally ledgers of one name are one row to tick, and the later one is sent.
    void aPartlyFailedUploadAndTwoLedgersOfOneName()
    {
        sandbox::TallyCompany company = sandbox::TallyCompany::demo();
        company.addMaster("LEDGER", "Sharma Traders", "Sundry Creditors"); // a second, later one
        m_tally = &m_app->startTally(company);
        QVERIFY(m_tally->port() > 0);
        const auto tallyLedgers =
            QCoro::waitFor(TallyClient(m_tally->port()).exportMasters(TallyMasterKind::ledger));
        open(Routes::ledgerFromTally);
        comparison()->setFilter(QString());
        m_app->office->refuseMaster("HDFC Bank", "HDFC Bank is closed for edits.");
        comparison()->toggle(u"HDFC Bank"_qs);
        comparison()->toggle(u"Sharma Traders"_qs);
        QCOMPARE(comparison()->selectedCount(), 2);
        comparison()->send();
        QTRY_COMPARE(m_app->textOf(u"snackTitle"_qs), u"1 of 2 failed"_qs);
        QCOMPARE(m_app->textOf(u"snackMessage"_qs), u"HDFC Bank is closed for edits."_qs);
        QTRY_VERIFY(!comparison()->isLoading() && !comparison()->isSending());
        QCOMPARE(rowRole(u"HDFC Bank"_qs, MasterRows::StateRole), u"failed"_qs);
        QCOMPARE(rowRole(u"Sharma Traders"_qs, MasterRows::StateRole), u"done"_qs);
        QCOMPARE(m_app->office->count("storeLedgers"), 2);
        const std::string body = m_app->office->last("storeLedgers").body;
        const QByteArray sent = QByteArray::fromPercentEncoding(
            QByteArray::fromStdString(body.substr(body.find("xml=") + 4)).replace('+', ' '));
        QVERIFY(sent.contains(tallyLedgers.last().guid().toUtf8())); // the later Sharma Traders
        QVERIFY(sent.contains("Sundry Creditors"));
    }

    // Leaving during an upload: the one in flight completes, the rest are not sent.
    void leavingDuringAnUpload()
    {
        open(Routes::ledgerFromTally);
        comparison()->setFilter(QString());
        m_app->office->setFault("storeLedgers",
                                sandbox::BackOfficeStandIn::Fault(0, {}, "application/json", 500));
        comparison()->toggle(u"Cash"_qs);
        comparison()->toggle(u"HDFC Bank"_qs);
        comparison()->send();
        QTRY_VERIFY(comparison()->isSending());
        m_app->navigator().back();
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::home);
        QTest::qWait(1500);
        QCOMPARE(m_app->office->count("storeLedgers"), 1);
    }

    // From the chooser to an upload with the keyboard alone: a card opens with Enter, the search takes
    // the first keys, "Show" opens with Space, the header box ticks what is shown, and Space on the
    // button sends.
    // Everything, searched and scrolled: Tab enters at the first row in view, Down goes through the rows
    // shown once each, in order, and Space ticks the focused ledger and no other.
    void tabGoesRowByRowThroughASearch()
    {
        sandbox::TallyCompany company = sandbox::TallyCompany::demo();
        for (int i = 1; i <= 30; ++i)
            company.addMaster("LEDGER", "Party " + std::to_string(100 + i), "Sundry Debtors");
        m_tally = &m_app->startTally(std::move(company));
        open(Routes::ledgerFromTally);
        comparison()->setFilter(QString());
        comparison()->onSearch(u"party 1"_qs);
        QTRY_COMPARE(comparison()->shownCount(), 30);
        QQuickItem *list = item(u"masterList"_qs);
        QTRY_VERIFY(list && list->property("count").toInt() == 30);
        list->setProperty("contentY", 400);
        QTest::qWait(50);
        const int first = firstRowInView(list);
        QVERIFY(first > 3);
        QList<int> expected;
        for (int row = first; row < 30; ++row)
            expected.append(row);
        QCOMPARE(rowsWalked(m_app->window(), item(u"selectAll"_qs), list, u"masterRow_"_qs), expected);
        // Tab leaves the list; Shift+Tab comes back to the row it left; Space there ticks it.
        QTest::keyClick(m_app->window(), Qt::Key_Tab);
        QVERIFY(!list->isAncestorOf(m_app->window()->activeFocusItem()));
        QTest::keyClick(m_app->window(), Qt::Key_Backtab);
        QCOMPARE(rowOf(m_app->window()->activeFocusItem(), u"masterRow_"_qs), 29);
        QTest::keyClick(m_app->window(), Qt::Key_Space);
        QCOMPARE(comparison()->rows()->selectedNames(), QList<QString>{rowName(29)});
    }

    // After an upload started and ended from the keyboard (Send disabled, nothing ticked), the keyboard
    // is on the page's list, never on the sidebar or nowhere; twice, at both widths.
    void theKeyboardStaysOnThePageAfterAnUpload()
    {
        open(Routes::ledgerFromTally);
        comparison()->setFilter(QString());
        QQuickItem *list = item(u"masterList"_qs);
        QTRY_VERIFY(list && list->property("count").toInt() > 2);
        QQuickWindow *window = m_app->window();
        for (const int width : {1280, 720}) {
            window->resize(width, 800);
            QTRY_COMPARE(window->width(), width);
            QTest::qWait(50); // laid out again
            item(u"selectAll"_qs)->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(window, Qt::Key_Tab);
            QTest::keyClick(window, Qt::Key_Space);
            QTRY_COMPARE(comparison()->selectedCount(), 1);
            item(u"sendSelected"_qs)->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(window, Qt::Key_Return);
            QTRY_VERIFY(!comparison()->isSending() && !comparison()->isLoading() &&
                        comparison()->selectedCount() == 0);
            QTRY_VERIFY2(window->activeFocusItem() && list->isAncestorOf(window->activeFocusItem()),
                         window->activeFocusItem() ? qPrintable(window->activeFocusItem()->objectName())
                                                   : "nothing");
            QVERIFY(!item(u"sidebar"_qs)->isAncestorOf(window->activeFocusItem()));
        }
    }

    void worksFromTheKeyboard()
    {
        m_app->navigator().push(Routes::masterFromTally, demoKey);
        QTRY_VERIFY(item(u"choose_ledger"_qs));
        QTRY_VERIFY(m_app->settled());
        QQuickWindow *window = m_app->window();
        for (int i = 0; i < 20 && !item(u"choose_ledger"_qs)->hasActiveFocus(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(item(u"choose_ledger"_qs)->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::ledgerFromTally);
        QTRY_VERIFY_WITH_TIMEOUT(!comparison()->isLoading(), 10000);
        QTRY_VERIFY(m_app->settled());
        QTRY_VERIFY(window->activeFocusItem() &&
                    item(u"masterSearch"_qs)->isAncestorOf(window->activeFocusItem()));
        for (const char key : {'h', 'd', 'f', 'c'})
            QTest::keyClick(window, key);
        QTRY_COMPARE(comparison()->shownCount(), 0); // HDFC Bank is linked and up to date

        QTest::keyClick(window, Qt::Key_Tab);
        QTRY_VERIFY(item(u"showFilter"_qs)->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(
            item(u"showFilter"_qs)->findChild<QObject *>(u"dropdownMenu"_qs)->property("opened").toBool());
        QTest::keyClick(window, Qt::Key_Up);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(comparison()->pendingStatus(), QString());
        QTRY_VERIFY(
            !item(u"showFilter"_qs)->findChild<QObject *>(u"dropdownMenu"_qs)->property("visible").toBool());
        QTRY_VERIFY(item(u"showFilter"_qs)->hasActiveFocus());
        QCOMPARE(comparison()->shownCount(), 1);

        for (int i = 0; i < 4 && !item(u"selectAll"_qs)->hasActiveFocus(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(item(u"selectAll"_qs)->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_COMPARE(comparison()->rows()->selectedNames(), QList<QString>{u"HDFC Bank"_qs});
        for (int i = 0; i < 6 && !item(u"sendSelected"_qs)->hasActiveFocus(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(item(u"sendSelected"_qs)->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_COMPARE(m_app->textOf(u"snackTitle"_qs), u"Sent"_qs);
        QCOMPARE(m_app->office->count("storeLedgers"), 1);
        QTRY_VERIFY(!comparison()->isLoading());
        QCOMPARE(rowRole(u"HDFC Bank"_qs, MasterRows::StateRole), u"done"_qs);
    }
};

QTEST_MAIN(MasterSyncTest)
#include "master_sync_test.moc"
