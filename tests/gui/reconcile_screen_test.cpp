#include "app/routes/app_routes.h"
#include "app/services/store/local_storage_service.h"
#include "app/services/store/sync_lock.h"
#include "reconcile_controller.h"
#include "sandbox/drift_demo.h"
#include "support/window_against_stand_ins.h"

#include <QAccessible>
#include <QColor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVariantMap>

namespace {

const QString key = u"BK-DEMO-1"_qs;

// The window against books that drifted apart in June 2024, one voucher of each state (see addDrift).
std::unique_ptr<WindowAgainstStandIns> driftedWindow()
{
    sandbox::TallyCompany company = sandbox::TallyCompany::demo();
    company.addMaster("VOUCHERTYPE", "Stock Transfer", "Stock Journal");
    sandbox::BackOffice books = sandbox::BackOffice::demo();
    sandbox::addDrift(company, books);
    auto app = std::make_unique<WindowAgainstStandIns>(true, std::move(books));
    app->startTally(std::move(company));
    app->shell->registry().find<LocalStorageService>()->setZelvoVoucherTypes(key,
                                                                             {u"1"_qs, u"2"_qs, u"4"_qs});
    return app;
}

ReconcileController *openJune(WindowAgainstStandIns &app)
{
    if (!QTest::qWaitFor([&] { return app.navigator().currentRoute() == Routes::home; }))
        return nullptr;
    app.navigator().push(Routes::reconcile, key);
    ReconcileController *screen = nullptr;
    if (!QTest::qWaitFor(
            [&] { return (screen = app.screen<ReconcileController>()) && !screen->isLoading(); }))
        return nullptr;
    screen->setFrom(QDate(2024, 6, 1));
    screen->setTo(QDate(2024, 6, 30));
    return screen;
}

// The same, reconciled: Start pressed with Space, the results in.
ReconcileController *reconciledJune(WindowAgainstStandIns &app)
{
    ReconcileController *screen = openJune(app);
    if (!screen || !QTest::qWaitFor([&] { return app.settled(); }))
        return nullptr;
    app.item(u"startReconcile"_qs)->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(app.window(), Qt::Key_Space);
    return QTest::qWaitFor([&] { return screen->hasResults(); }, 20000) ? screen : nullptr;
}

} // namespace

// The desktop's file chooser as an XDG desktop portal offers it on the session bus, on a connection of its
// own: it answers SaveFile with the request's path and then, as a person would, the place chosen (or a
// cancel), in the portal's Response signal.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")

public:
    QString answerFile; // empty: the user cancels
    QVariantMap lastOptions;
    QString lastTitle;
    int asked = 0;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"fake-portal"_qs);

    bool start()
    {
        return bus.registerService(u"org.freedesktop.portal.Desktop"_qs) &&
               bus.registerObject(u"/org/freedesktop/portal/desktop"_qs, this,
                                  QDBusConnection::ExportAllSlots);
    }
    ~FakePortal() override
    {
        bus.unregisterObject(u"/org/freedesktop/portal/desktop"_qs);
        bus.unregisterService(u"org.freedesktop.portal.Desktop"_qs);
        QDBusConnection::disconnectFromBus(u"fake-portal"_qs);
    }

public Q_SLOTS:
    QDBusObjectPath SaveFile(const QString &, const QString &title, const QVariantMap &options)
    {
        ++asked;
        lastTitle = title;
        lastOptions = options;
        QString caller = message().service().mid(1);
        caller.replace(u'.', u'_');
        const QString request = u"/org/freedesktop/portal/desktop/request/%1/%2"_qs.arg(
            caller, options.value(u"handle_token"_qs).toString());
        const QString file = answerFile;
        QTimer::singleShot(50, this, [this, request, file] {
            QDBusMessage response =
                QDBusMessage::createSignal(request, u"org.freedesktop.portal.Request"_qs, u"Response"_qs);
            QVariantMap results;
            if (!file.isEmpty())
                results.insert(u"uris"_qs, QStringList{QUrl::fromLocalFile(file).toString()});
            response << uint(file.isEmpty() ? 1 : 0) << results;
            bus.send(response);
        });
        return QDBusObjectPath(request);
    }
};

// The reconciliation screen in the real window against both stand-ins.
class ReconcileScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Started from the keyboard, a run shows the counts and a bar per type, and a table of the vouchers not
    // in step that the search and the state filter narrow and the Tab key walks; it saves as CSV; it wrote
    // nothing anywhere.
    void aRunShowsWhatIsNotInStep_data()
    {
        QTest::addColumn<bool>("utf16");
        QTest::newRow("Tally in UTF-8") << false;
        QTest::newRow("Tally in UTF-16") << true;
    }
    void aRunShowsWhatIsNotInStep()
    {
        QFETCH(bool, utf16);
        auto app = driftedWindow();
        sandbox::TallyStandIn::Faults faults;
        faults.utf16 = utf16;
        app->tally->setFaults(faults);
        ReconcileController *screen = openJune(*app);
        QVERIFY(screen);
        QVERIFY(app->item(u"entry_/reconcile"_qs)); // among the company's screens
        QCOMPARE(screen->selectedTypes(), (QStringList{u"1"_qs, u"2"_qs, u"4"_qs}));
        QTRY_VERIFY(app->settled());
        QQuickItem *start = app->item(u"startReconcile"_qs);
        QVERIFY(start);
        start->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(app->window(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(screen->hasResults(), 20000);

        QCOMPARE(screen->reconciledCount(), 7);
        QCOMPARE(screen->notInStepCount(), 6);
        for (const auto &[state, count] : {std::pair{"in-step", 1},
                                           {"differs", 1},
                                           {"changed-in-tally", 1},
                                           {"gone-from-tally", 1},
                                           {"not-in-tally", 2},
                                           {"only-in-tally", 1}}) {
            QQuickItem *tile = app->item(u"count_"_qs + QLatin1String(state));
            QVERIFY2(tile, state);
            QCOMPARE(tile->property("value").toString(), QString::number(count));
        }
        QVERIFY(app->item(u"typeBar_2"_qs));

        QQuickItem *list = app->item(u"reconcileList"_qs);
        // For a screen reader: the list by its name, each row in full.
        QAccessible::setActive(true);
        QAccessibleInterface *named = QAccessible::queryAccessibleInterface(list);
        QVERIFY(named);
        QCOMPARE(named->text(QAccessible::Name), u"Vouchers not in step"_qs);
        QTRY_VERIFY(app->item(u"reconcileRow_0"_qs));
        QAccessibleInterface *first = QAccessible::queryAccessibleInterface(app->item(u"reconcileRow_0"_qs));
        QVERIFY(first);
        QCOMPARE(
            first->text(QAccessible::Name),
            u"Differs, Sales 18, 11 Jun 2024: Amount of Cash: -250.50 in ZELVO, -205.50 in Tally; Amount of "
            u"Sales & Services: 250.50 in ZELVO, 205.50 in Tally"_qs);
        QQuickItem *save = app->item(u"saveCsv"_qs); // the last stop before the table
        QVERIFY(list && save);
        QTRY_COMPARE(list->property("count").toInt(), 6);
        QCOMPARE(rowsWalked(app->window(), save, list, u"reconcileRow_"_qs), (QList<int>{0, 1, 2, 3, 4, 5}));
        screen->setStateFilter(u"not-in-tally"_qs);
        QCOMPARE(screen->shownCount(), 2);
        screen->onSearch(u"st-1"_qs);
        QCOMPARE(screen->shownCount(), 1);
        QCOMPARE(screen->vouchers()->data(screen->vouchers()->index(0), ReconcileRows::NumberRole).toString(),
                 u"ST-1"_qs);
        QTRY_COMPARE(list->property("count").toInt(), 1);
        QTest::qWait(50); // laid out again
        QCOMPARE(rowsWalked(app->window(), save, list, u"reconcileRow_"_qs), QList<int>{0});
        screen->onSearch(u"cash"_qs);
        screen->setStateFilter(QString());
        QCOMPARE(screen->shownCount(), 1); // Sales-18, whose Cash differs
        QTest::qWait(50);
        QCOMPARE(rowsWalked(app->window(), save, list, u"reconcileRow_"_qs), QList<int>{0});

        QTemporaryDir dir;
        const QString path = dir.filePath(u"june.csv"_qs);
        screen->saveCsv(QUrl::fromLocalFile(path));
        QTRY_VERIFY(!screen->isSaving() && QFile::exists(path));
        QFile csv(path);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray text = csv.readAll();
        QVERIFY(text.startsWith("\xEF\xBB\xBFState,"));
        QCOMPARE(text.count("\r\n"), 10); // every voucher not in step, whatever the table shows
        // Tally's amounts on the lines of the voucher only Tally holds.
        const QByteArray onlyInTally = "\nOnly in Tally,Sales,22,2024-06-25,Amount of Cash,,-999.00,,";
        QVERIFY2(text.contains(onlyInTally), text.constData());

        QCOMPARE(app->tally->importCount(), 0);
        for (const char *write : {"importVouchers", "storeGuid"})
            QCOMPARE(app->office->count(write), 0);
    }

    // Leaving the screen while it runs stops the run: the company's lock is free again.
    // "Save as CSV…" from the keyboard, where the desktop has no dialog of its own: the kit's dialog, opaque,
    // every control named, the keyboard on the name with its ring; Escape saves nothing, and Enter on the
    // name (then on Save) writes the file where it was told. At both widths.
    void theSaveDialogWorksFromTheKeyboard()
    {
        auto app = driftedWindow();
        ReconcileController *screen = reconciledJune(*app);
        QVERIFY(screen);
        QAccessible::setActive(true);
        QQuickWindow *window = app->window();
        for (const int width : {1280, 720}) {
            window->resize(width, 800);
            QTRY_COMPARE(window->width(), width);
            for (const bool escape : {true, false}) {
                QQuickItem *save = app->item(u"saveCsv"_qs);
                save->forceActiveFocus(Qt::TabFocusReason);
                QTest::keyClick(window, Qt::Key_Return);
                QTRY_VERIFY(app->shownPopupItem(u"saveName"_qs));
                QQuickItem *name = app->shownPopupItem(u"saveName"_qs);
                QTRY_VERIFY(window->activeFocusItem() && name->isAncestorOf(window->activeFocusItem()));
                QVERIFY(focusedWithRing(window->activeFocusItem()) ||
                        !visibleNamed(name, u"focusRing"_qs).isEmpty() || name->property("focused").toBool());
                // Opaque, and every control says what it is.
                QObject *dialog = nullptr;
                for (QObject *object : app->window()->findChildren<QObject *>()) {
                    if (object->objectName() == u"saveFileDialog"_qs && object->property("opened").toBool())
                        dialog = object;
                }
                QVERIFY(dialog);
                auto *background = dialog->property("background").value<QQuickItem *>();
                QVERIFY(background);
                QCOMPARE(background->property("color").value<QColor>().alphaF(), 1.0);
                for (const QString &control :
                     {u"saveUp"_qs, u"saveCancel"_qs, u"saveAccept"_qs, u"saveFiles"_qs}) {
                    QQuickItem *item = app->shownPopupItem(control);
                    QVERIFY2(item, qPrintable(control));
                    QAccessibleInterface *said = QAccessible::queryAccessibleInterface(item);
                    QVERIFY2(said && !said->text(QAccessible::Name).isEmpty(), qPrintable(control));
                }
                if (escape) {
                    QTest::keyClick(window, Qt::Key_Escape);
                    QTRY_VERIFY(!app->shownPopupItem(u"saveName"_qs));
                    QTRY_VERIFY(app->item(u"saveCsv"_qs)->hasActiveFocus());
                    continue;
                }
                // A name with a folder in it is refused, and said so; a plain one is saved with its suffix in
                // the folder shown, by Enter on Save (reached with Tab).
                name->setProperty("text", u"some/where"_qs);
                QTest::keyClick(window, Qt::Key_Return);
                QVERIFY(app->shownPopupItem(u"saveName"_qs));
                QCOMPARE(name->property("errorText").toString(), u"Type a file name."_qs);
                const QString file = width == 1280 ? u"corvane-wide"_qs : u"corvane-narrow.csv"_qs;
                name->setProperty("text", file);
                QQuickItem *accept = app->shownPopupItem(u"saveAccept"_qs);
                for (int i = 0; i < 8 && !accept->hasActiveFocus(); ++i)
                    QTest::keyClick(window, Qt::Key_Tab);
                QVERIFY(focusedWithRing(accept));
                QTest::keyClick(window, Qt::Key_Return);
                QTRY_VERIFY(!app->shownPopupItem(u"saveName"_qs));
                const QString saved = QFileInfo(screen->suggestedFile().toLocalFile()).absolutePath() + u'/' +
                                      (file.endsWith(u".csv"_qs) ? file : file + u".csv"_qs);
                QTRY_VERIFY2(QFile::exists(saved) && !screen->isSaving(), qPrintable(saved));
                QFile written(saved);
                QVERIFY(written.open(QIODevice::ReadOnly));
                QVERIFY(written.readAll().startsWith("\xEF\xBB\xBFState,"));
                written.remove();
            }
        }
    }

    // Where the desktop has a file chooser behind its portal, Save as CSV asks it (title, the proposed name
    // and folder), saves where the user chose and nothing when the user cancels; the kit's dialog never
    // shows.
    void theDesktopsOwnSaveDialogIsAskedWhereThereIsOne()
    {
        FakePortal fake;
        if (!fake.start())
            QSKIP("no session bus to offer a portal on");
        auto app = driftedWindow();
        ReconcileController *screen = reconciledJune(*app);
        QVERIFY(screen);
        QTemporaryDir dir;
        for (const bool cancel : {true, false}) {
            fake.answerFile = cancel ? QString() : dir.filePath(u"chosen.csv"_qs);
            app->item(u"saveCsv"_qs)->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(app->window(), Qt::Key_Return);
            QTRY_COMPARE(fake.asked, cancel ? 1 : 2);
            QCOMPARE(fake.lastTitle, u"Save the vouchers not in step"_qs);
            QVERIFY(fake.lastOptions.value(u"current_name"_qs)
                        .toString()
                        .startsWith(u"reconciliation-2024-06-01"_qs));
            QCOMPARE(fake.lastOptions.value(u"accept_label"_qs).toString(), u"Save"_qs);
            QTest::qWait(200);
            QVERIFY(!app->shownPopupItem(u"saveName"_qs));
            if (cancel) {
                QVERIFY(QDir(dir.path()).isEmpty());
                continue;
            }
            QTRY_VERIFY(QFile::exists(dir.filePath(u"chosen.csv"_qs)) && !screen->isSaving());
            QFile written(dir.filePath(u"chosen.csv"_qs));
            QVERIFY(written.open(QIODevice::ReadOnly));
            QVERIFY(written.readAll().startsWith("\xEF\xBB\xBFState,"));
        }
    }

    void leavingStopsTheRun()
    {
        auto app = driftedWindow();
        ReconcileController *screen = openJune(*app);
        QVERIFY(screen);
        sandbox::TallyStandIn::Faults slow;
        slow.delayMs = 800;
        app->tally->setFaults(slow);
        screen->processSync();
        QVERIFY(screen->isSyncing());
        const QString lockFolder = app->shell->registry().find<LocalStorageService>()->lockFolder();
        QVERIFY(!synclock::take(lockFolder, key));
        app->navigator().back();
        QTRY_VERIFY_WITH_TIMEOUT(synclock::take(lockFolder, key) != nullptr, 10000);
    }
};

QTEST_MAIN(ReconcileScreenTest)
#include "reconcile_screen_test.moc"
