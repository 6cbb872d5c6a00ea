#include "app/app_shell.h"
#include "app/modules/auto_sync_from_tally/controllers/auto_sync_from_tally_controller.h"
#include "app/modules/auto_sync_to_tally/controllers/auto_sync_to_tally_controller.h"
#include "app/routes/app_routes.h"
#include "app/routes/navigator.h"
#include "app/services/store/local_storage_service.h"
#include "app/services/store/sync_lock.h"
#include "app/services/tally/tally_client.h"
#include "sandbox/backoffice_stand_in.h"
#include "sandbox/tally_stand_in.h"

#include <QQuickItem>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>

#include "support/form_field.h"
#include "support/window_against_stand_ins.h"

using sandbox::TallyCompany;
using sandbox::TallyStandIn;
using Fault = sandbox::BackOfficeStandIn::Fault;

namespace {

const QString demoKey = u"BK-DEMO-1"_qs;
const QDate june1(2024, 6, 1);
const QDate june30(2024, 6, 30);

std::string officeGuid(const sandbox::BackOffice &office, long long id)
{
    for (const sandbox::ordered_json &voucher : office.companies.front().vouchers) {
        if (voucher.value("id", 0LL) == id && voucher["tally_guid"].is_string())
            return voucher["tally_guid"].get<std::string>();
    }
    return {};
}

// A port nothing listens on.
int closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

} // namespace

// Both automatic syncs through the real window, against the Tally and back-office stand-ins. The demo
// back office has Sales (101 and 102 in June 2024, 103 in July), Receipt (104 in June), Payment (none) and
// the inventory type Stock Transfer (201 in June); the Tally stand-in has Sales and Receipt vouchers in
// March and April 2024.
class AutoSyncTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WindowAgainstStandIns> m_app;
    TallyStandIn *m_tally = nullptr; // the window's
    // Every detail each line has shown, in order.
    QList<QStringList> m_seen;

    QQuickItem *item(const QString &name) const { return m_app->item(name); }
    AutoSyncController *sync() const
    {
        return qobject_cast<AutoSyncController *>(m_app->navigator().currentController());
    }
    LocalStorageService *storage() const { return m_app->navigator().registry().find<LocalStorageService>(); }
    void startTally(TallyCompany company = TallyCompany::demo())
    {
        m_tally = &m_app->startTally(std::move(company));
        QVERIFY(m_tally->port() > 0);
    }
    void open(const QString &route)
    {
        m_app->navigator().push(route, demoKey);
        QTRY_VERIFY(sync());
        auto *toTally = qobject_cast<AutoSyncToTallyController *>(sync());
        QTRY_VERIFY(!toTally || !toTally->isLoading());
        QTRY_VERIFY(m_app->settled());
        sync()->setFrom(june1);
        sync()->setTo(june30);
        m_seen.clear();
        AutoSyncController *controller = sync();
        connect(controller, &AutoSyncController::rowsChanged, this, [this, controller] {
            const QList<SyncRow> rows = controller->rows();
            m_seen.resize(rows.size());
            for (qsizetype i = 0; i < rows.size(); ++i) {
                if (m_seen[i].isEmpty() || m_seen[i].last() != rows.at(i).detail)
                    m_seen[i].append(rows.at(i).detail);
            }
        });
    }
    void runAndWait()
    {
        m_app->click(item(u"startSync"_qs));
        QTRY_VERIFY(sync()->hasRun());
        QTRY_VERIFY_WITH_TIMEOUT(!sync()->isSyncing(), 15000);
    }
    SyncRow line(int index) const { return sync()->rows().at(index); }
    // A run to Tally of Sales then Receipt, Tally slow to answer, caught while it sends Sales.
    // Sales and Receipt chosen, Tally answering slowly, the screen open.
    void openSlowTally()
    {
        startTally();
        storage()->setZelvoVoucherTypes(demoKey, {u"1"_qs, u"2"_qs});
        open(Routes::autoSyncToTally);
        TallyStandIn::Faults slow;
        slow.delayMs = 500;
        m_tally->setFaults(slow);
    }
    void sendSalesSlowly()
    {
        openSlowTally();
        m_app->click(item(u"startSync"_qs));
        QTRY_COMPARE(sync()->rows().value(0).detail, u"Sending to Tally…"_qs);
    }

    // A line's details without the counts said along the way ("Checking Tally… 1 / 2").
    static QStringList steps(const QStringList &seen)
    {
        static const QRegularExpression count(u" \\d+ / \\d+$"_qs);
        QStringList steps;
        for (const QString &detail : seen) {
            if (!count.match(detail).hasMatch())
                steps.append(detail);
        }
        return steps;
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

    // The first listing of an id is the one taken; ids no longer listed, and ids chosen twice, drop out.
    void chosenTypes()
    {
        const auto type = [](qint64 id, const QString &name) {
            VoucherType t;
            t.id = id;
            t.name = name;
            return t;
        };
        const QList<VoucherType> listed{type(1, u"Sales"_qs), type(2, u"Receipt"_qs),
                                        type(1, u"Sales again"_qs)};
        const QList<VoucherType> chosen =
            SyncToTallyRun::chosenTypes(listed, {u"2"_qs, u"9"_qs, u"1"_qs, u"2"_qs});
        QCOMPARE(chosen.size(), 2);
        QCOMPARE(chosen.at(0).name, std::optional<QString>(u"Receipt"_qs));
        QCOMPARE(chosen.at(1).name, std::optional<QString>(u"Sales"_qs));
    }

    // Nothing chosen: the warning with its way to Settings, and no way to start.
    void nothingChosen_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("to Tally") << Routes::autoSyncToTally << u"0 voucher types will be sent"_qs;
        QTest::newRow("from Tally") << Routes::autoSyncFromTally << u"0 voucher types will be synced"_qs;
    }
    void nothingChosen()
    {
        QFETCH(QString, route);
        QFETCH(QString, subtitle);
        open(route);
        QVERIFY(item(u"noTypesBanner"_qs));
        QCOMPARE(item(u"periodTitle"_qs)->property("subtitle").toString(), subtitle);
        QVERIFY(!item(u"startSync"_qs)->isEnabled());
        m_app->click(item(u"openSettings"_qs));
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::settings);
    }

    // Sales is sent and its references stored (with the look-up's progress on the line); the inventory
    // type is imported but never saves references; Payment has nothing.
    void toTally()
    {
        TallyCompany company = TallyCompany::demo();
        company.addMaster("VOUCHERTYPE", "Stock Transfer", "Stock Journal");
        startTally(company);
        storage()->setZelvoVoucherTypes(demoKey, {u"1"_qs, u"4"_qs, u"3"_qs});
        open(Routes::autoSyncToTally);
        QCOMPARE(item(u"periodTitle"_qs)->property("subtitle").toString(),
                 u"3 voucher types will be sent"_qs);
        QVERIFY(!item(u"noTypesBanner"_qs));
        runAndWait();

        QCOMPARE(line(0).label, u"Sales"_qs);
        QCOMPARE(line(0).state, SyncState::done);
        QCOMPARE(line(0).detail, u"Created 2 · Altered 0"_qs);
        QCOMPARE(steps(m_seen.at(0)).mid(1, 4),
                 (QStringList{u"Fetching from ZELVO…"_qs, u"Checking Tally…"_qs, u"Preparing 2 vouchers…"_qs,
                              u"Sending to Tally…"_qs}));
        QVERIFY(m_seen.at(0).contains(u"Checking Tally… 2 / 2"_qs));
        QVERIFY(m_seen.at(0).contains(u"Saving Tally references… 2 / 2"_qs));
        const sandbox::BackOffice office = m_app->office->data();
        QVERIFY(!officeGuid(office, 101).empty());
        QVERIFY(!officeGuid(office, 102).empty());
        QVERIFY(officeGuid(office, 103).empty()); // July

        QCOMPARE(line(1).state, SyncState::done);
        QVERIFY(!m_seen.at(1).join(u'|').contains(u"Saving Tally references"_qs));
        QCOMPARE(m_app->office->count("storeGuid"), 1);
        QCOMPARE(line(2).state, SyncState::empty);
        QCOMPARE(line(2).detail, u"No vouchers in this period"_qs);
        QCOMPARE(item(u"runChip"_qs)->property("label").toString(), u"Finished"_qs);
        QCOMPARE(item(u"startSync"_qs)->property("label").toString(), u"Sync again"_qs);
    }

    // With the option off a clean import is done right after sending.
    void toTallyWithoutReferences()
    {
        startTally();
        storage()->setZelvoVoucherTypes(demoKey, {u"2"_qs});
        storage()->setRequireDataFromTally(false);
        open(Routes::autoSyncToTally);
        QCOMPARE(item(u"periodTitle"_qs)->property("subtitle").toString(), u"1 voucher type will be sent"_qs);
        runAndWait();
        QCOMPARE(steps(m_seen.at(0)), (QStringList{QString(), u"Fetching from ZELVO…"_qs,
                                                   u"Checking Tally…"_qs, u"Preparing 1 voucher…"_qs,
                                                   u"Sending to Tally…"_qs, u"Created 1 · Altered 0"_qs}));
        QCOMPARE(line(0).state, SyncState::done);
        QCOMPARE(m_app->office->count("storeGuid"), 0);
    }

    // Tally closed: the first type fails once the back office has been asked for its listing (what Tally
    // holds cannot be known, so nothing is prepared or sent), the rest are skipped.
    void toTallyWithTallyClosed()
    {
        storage()->setTallyPort(demoKey, closedPort());
        storage()->setZelvoVoucherTypes(demoKey, {u"1"_qs, u"2"_qs, u"3"_qs});
        open(Routes::autoSyncToTally);
        runAndWait();
        QCOMPARE(m_app->office->count("getVouchers"), 1);
        QCOMPARE(m_app->office->count("getVouchersXml"), 0);
        QCOMPARE(line(0).state, SyncState::failed);
        QVERIFY2(line(0).detail.startsWith(u"Cannot reach Tally on port"_qs), qPrintable(line(0).detail));
        for (int i : {1, 2}) {
            QCOMPARE(line(i).state, SyncState::failed);
            QCOMPARE(line(i).detail, u"Skipped – Tally is not reachable"_qs);
        }
        QCOMPARE(item(u"runChip"_qs)->property("label").toString(), u"3 failed"_qs);
    }

    // Tally takes an import and does not answer in time: that line says Tally may still be importing, and
    // the rest say Tally did not answer (not that it cannot be reached).
    void toTallyWithTallySilent()
    {
        TallyClient::setDefaultImportTimeout(std::chrono::milliseconds(400));
        const auto restore =
            qScopeGuard([] { TallyClient::setDefaultImportTimeout(TallyClient::importTimeout); });
        startTally();
        storage()->setZelvoVoucherTypes(demoKey, {u"1"_qs, u"2"_qs, u"3"_qs});
        open(Routes::autoSyncToTally);
        TallyStandIn::Faults silent;
        silent.importDelayMs = 3000;
        m_tally->setFaults(silent);
        runAndWait();
        QCOMPARE(line(0).state, SyncState::failed);
        QCOMPARE(
            line(0).detail,
            u"Tally did not answer in time. It may still be importing: check Tally before sending again."_qs);
        for (int i : {1, 2}) {
            QCOMPARE(line(i).state, SyncState::failed);
            QCOMPARE(line(i).detail, u"Skipped – Tally did not answer"_qs);
        }
        m_tally->setFaults({});
    }

    // One type's failure in the back office stays on its line: a refused listing is said as nothing to
    // send, a failed one as a failure, references not saved after a clean import say the import went.
    void toTallyBackOfficeFailures_data()
    {
        QTest::addColumn<std::string>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<std::string>("body");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("detail");
        QTest::newRow("listing fails")
            << std::string("getVouchers") << 500 << std::string(R"({"message":"Server busy."})")
            << int(SyncState::failed) << u"Server busy."_qs;
        QTest::newRow("listing refused")
            << std::string("getVouchers") << 200
            << std::string(R"({"status":false,"message":"The period is locked."})")
            << int(SyncState::attention) << u"The period is locked."_qs;
        QTest::newRow("references not saved")
            << std::string("storeGuid") << 500 << std::string(R"({"message":"References are locked."})")
            << int(SyncState::failed)
            << u"Sent to Tally (Created 1 · Altered 0), but references not saved: References are locked."_qs;
    }
    void toTallyBackOfficeFailures()
    {
        QFETCH(std::string, operation);
        QFETCH(int, status);
        QFETCH(std::string, body);
        QFETCH(int, state);
        QFETCH(QString, detail);
        startTally();
        storage()->setZelvoVoucherTypes(demoKey, {u"1"_qs, u"2"_qs, u"3"_qs});
        Fault fault(status, body);
        fault.whenBodyHas = operation == "storeGuid" ? std::string() : std::string("voucher_type_id=2");
        m_app->office->setFault(operation, fault);
        if (operation == "storeGuid")
            storage()->setZelvoVoucherTypes(demoKey,
                                            {u"3"_qs, u"2"_qs, u"1"_qs}); // Receipt (1 voucher) second
        open(Routes::autoSyncToTally);
        runAndWait();
        QCOMPARE(int(line(1).state), state);
        QCOMPARE(line(1).detail, detail);
        // The others went on.
        const SyncRow sales = operation == "storeGuid" ? line(2) : line(0);
        QCOMPARE(sales.detail.left(7), operation == "storeGuid" ? u"Sent to"_qs : u"Created"_qs);
        QCOMPARE(m_app->office->count("getVouchers"), 3);
        // A refused listing left something unsynced: counted and marked, not the grey "Nothing to sync".
        if (state == int(SyncState::attention)) {
            QCOMPARE(item(u"runChip"_qs)->property("label").toString(), u"1 needs attention"_qs);
            QCOMPARE(item(u"runChip"_qs)->property("kind").toString(), u"warning"_qs);
        }
    }

    // A run of the company elsewhere (the command-line program) holds its lock: the window does not start.
    void anotherRunHoldsTheCompany()
    {
        startTally();
        storage()->setTallyVoucherTypes(demoKey, {u"Sales"_qs});
        const std::unique_ptr<QLockFile> held = synclock::take(storage()->lockFolder(), demoKey);
        QVERIFY(held);
        open(Routes::autoSyncFromTally);
        m_app->click(item(u"startSync"_qs));
        QTRY_COMPARE(m_app->textOf(u"snackTitle"_qs), u"Sync already running"_qs);
        QVERIFY(!sync()->hasRun());
        QCOMPARE(m_tally->requestCount(), 0);
    }

    // Leaving during an import: it completes with its references; the next type is never asked for.
    void leavingDuringARun()
    {
        sendSalesSlowly();
        m_app->navigator().back();
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::home);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->office->count("storeGuid"), 1, 10000);
        QTest::qWait(300);
        QCOMPARE(m_app->office->count("getVouchers"), 1);
        QVERIFY(!officeGuid(m_app->office->data(), 101).empty());
    }

    // Stop from the keyboard while the first type is being sent: that send completes with its references,
    // the next type is never asked for, the run says it was stopped and how long it took.
    void stopDuringARun()
    {
        sendSalesSlowly();
        QVERIFY(m_app->textOf(u"syncElapsed"_qs).endsWith(u" elapsed"_qs));
        QQuickWindow *window = m_app->window();
        for (int i = 0; i < 6 && !item(u"stopSync"_qs)->hasActiveFocus(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(item(u"stopSync"_qs)->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(sync()->isStopping());
        QCOMPARE(item(u"runChip"_qs)->property("label").toString(), u"Stopping…"_qs);
        // "Stopping…" keeps the focus and shows it; gone, it hands the keyboard to Sync again.
        QVERIFY(focusedWithRing(item(u"stopSync"_qs)));
        QTRY_VERIFY_WITH_TIMEOUT(!sync()->isSyncing(), 10000);
        QCOMPARE(line(0).state, SyncState::done);
        QCOMPARE(line(1).state, SyncState::failed);
        QCOMPARE(line(1).detail, SyncRun::stoppedText());
        QCOMPARE(m_app->office->count("getVouchers"), 1);
        QCOMPARE(m_app->office->count("storeGuid"), 1);
        QCOMPARE(item(u"runChip"_qs)->property("label").toString(), u"Stopped"_qs);
        QVERIFY(!item(u"stopSync"_qs));
        QTRY_VERIFY(focusedWithRing(item(u"startSync"_qs)));
        QVERIFY(m_app->textOf(u"syncElapsed"_qs).startsWith(u"Took 0:0"_qs));
        // And again: the next run goes through.
        m_tally->setFaults({});
        runAndWait();
        QCOMPARE(item(u"runChip"_qs)->property("label").toString(), u"Finished"_qs);
    }

    // From the keyboard alone, with each key that presses a button: Enter on Start sync starts the run,
    // Tab reaches Stop, and the key on Stop stops it after the step in flight.
    void stopFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    }
    void stopFromTheKeyboard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        openSlowTally();
        QQuickWindow *window = m_app->window();
        item(u"startSync"_qs)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(sync()->isSyncing());
        QTRY_VERIFY(item(u"stopSync"_qs));
        for (int i = 0; i < 6 && !item(u"stopSync"_qs)->hasActiveFocus(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(item(u"stopSync"_qs)->hasActiveFocus());
        QTest::keyClick(window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(sync()->isStopping());
        QTRY_VERIFY_WITH_TIMEOUT(!sync()->isSyncing(), 10000);
        QCOMPARE(item(u"runChip"_qs)->property("label").toString(), u"Stopped"_qs);
        const int imports = m_tally->importCount();
        QCOMPARE(imports, line(0).state == SyncState::done ? 1 : 0);
        // Stop gone, the keyboard is on "Sync again": the key still held on from Stop presses nothing.
        QTRY_VERIFY(item(u"startSync"_qs)->hasActiveFocus());
        for (int i = 0; i < 5; ++i) {
            QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers), QString(), true);
            QGuiApplication::sendEvent(window, &release);
            QKeyEvent again(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), true);
            QGuiApplication::sendEvent(window, &again);
        }
        QKeyEvent letGo(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers));
        QGuiApplication::sendEvent(window, &letGo);
        QTest::qWait(300);
        QVERIFY(!sync()->isSyncing());
        QCOMPARE(m_tally->importCount(), imports);
    }

    // Each chosen Tally type's export goes to the back office as Tally gave it; a type Tally has nothing of
    // is "nothing to sync".
    void fromTally()
    {
        startTally();
        storage()->setTallyVoucherTypes(demoKey, {u"Sales"_qs, u"Journal"_qs});
        open(Routes::autoSyncFromTally);
        QCOMPARE(item(u"periodTitle"_qs)->property("subtitle").toString(),
                 u"2 voucher types will be synced"_qs);
        sync()->setFrom(QDate(2024, 3, 1));
        sync()->setTo(QDate(2024, 4, 30));
        runAndWait();
        QCOMPARE(line(0).state, SyncState::done);
        QCOMPARE(line(0).detail, u"Imported 2"_qs);
        QVERIFY(m_seen.at(0).contains(u"Importing 2 into ZELVO…"_qs));
        QCOMPARE(line(1).state, SyncState::empty);
        QCOMPARE(line(1).detail, u"No vouchers in this period"_qs);
        QCOMPARE(m_app->office->count("importVouchers"), 1);
        const QByteArray exported = QCoro::waitFor(
            TallyClient(m_tally->port()).exportVouchers(QDate(2024, 3, 1), QDate(2024, 4, 30), u"Sales"_qs));
        QCOMPARE(formField(m_app->office->last("importVouchers").body, u"xml"_qs), exported);
        QCOMPARE(item(u"runChip"_qs)->property("label").toString(), u"Finished"_qs);
    }

    // From the first date to a finished run with the keyboard alone.
    void worksFromTheKeyboard()
    {
        startTally();
        storage()->setTallyVoucherTypes(demoKey, {u"Sales"_qs});
        open(Routes::autoSyncFromTally);
        QQuickWindow *window = m_app->window();
        QTRY_VERIFY(m_app->window()->activeFocusItem() &&
                    item(u"fromDate"_qs)->isAncestorOf(m_app->window()->activeFocusItem()));
        for (int i = 0; i < 4 && !item(u"startSync"_qs)->hasActiveFocus(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(item(u"startSync"_qs)->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(sync()->hasRun());
        QTRY_VERIFY(!sync()->isSyncing());
        QCOMPARE(line(0).state, SyncState::empty); // nothing of Sales in June
        QCOMPARE(item(u"runChip"_qs)->property("label").toString(), u"Finished"_qs);
    }

    // No company open in Tally: Tally's own words on the line, not "nothing in this period".
    void fromTallyWithNoCompanyOpen()
    {
        startTally();
        TallyStandIn::Faults noCompany;
        noCompany.noCompany = true;
        m_tally->setFaults(noCompany);
        storage()->setTallyVoucherTypes(demoKey, {u"Sales"_qs, u"Receipt"_qs});
        open(Routes::autoSyncFromTally);
        runAndWait();
        for (int i : {0, 1}) {
            QCOMPARE(line(i).state, SyncState::failed);
            QVERIFY2(line(i).detail.contains(u"Could not set 'SVCurrentCompany'"_qs),
                     qPrintable(line(i).detail));
        }
        QCOMPARE(m_app->office->count("importVouchers"), 0);
        QCOMPARE(item(u"runChip"_qs)->property("label").toString(), u"2 failed"_qs);
    }
};

QTEST_MAIN(AutoSyncTest)
#include "auto_sync_test.moc"
