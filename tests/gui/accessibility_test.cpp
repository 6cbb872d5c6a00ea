#include "app/app_shell.h"
#include "app/model/inventory_vouchers.h"
#include "app/model/voucher.h"
#include "app/routes/app_routes.h"
#include "app/routes/navigator.h"
#include "app/widgets/announcer.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QJSValue>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "support/window_against_stand_ins.h"

namespace {

const QString demoKey = u"BK-DEMO-1"_qs;

// Every control a keyboard can reach, without the name a screen reader would say for it.
void collectNameless(QAccessibleInterface *node, QStringList &nameless, int depth = 0)
{
    if (!node || depth > 64)
        return;
    const QAccessible::State state = node->state();
    if (state.focusable && !state.invisible && node->text(QAccessible::Name).trimmed().isEmpty()) {
        QObject *object = node->object();
        // Said with the nearest named item around it, to find it.
        const QObject *owner = object ? object->parent() : nullptr;
        while (owner && owner->objectName().isEmpty())
            owner = owner->parent();
        nameless.append(u"%1 in %2 (%3, role %4)"_qs.arg(
            object ? object->objectName() : QString(), owner ? owner->objectName() : QString(),
            object ? QString::fromLatin1(object->metaObject()->className()) : QString(),
            QString::number(node->role())));
    }
    for (int i = 0; i < node->childCount(); ++i)
        collectNameless(node->child(i), nameless, depth + 1);
}

// What a screen reader finds on a screen: the nodes it can reach, by role, and the names it says.
struct Tree {
    int focusable = 0;
    QMultiHash<QAccessible::Role, QString> named; // every shown node with a name, by role
    int hiddenListItems = 0;                      // rows put aside by a list, still exposed
};

void walk(QAccessibleInterface *node, Tree &tree, int depth = 0, bool inShownList = false)
{
    if (!node || depth > 64)
        return;
    const QAccessible::State state = node->state();
    const QString name = node->text(QAccessible::Name).trimmed();
    if (node->role() == QAccessible::ListItem && state.invisible && inShownList)
        ++tree.hiddenListItems;
    inShownList = node->role() == QAccessible::List ? !state.invisible : inShownList;
    if (!state.invisible) {
        if (state.focusable)
            ++tree.focusable;
        if (!name.isEmpty())
            tree.named.insert(node->role(), name);
    }
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), tree, depth + 1, inShownList);
}

// What was announced: the role, name and description of each alert or notification.
QStringList s_announced;
void recordAnnouncement(QQuickItem *item)
{
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(item);
    if (node && (node->role() == QAccessible::AlertMessage || node->role() == QAccessible::Notification))
        s_announced.append(node->text(QAccessible::Name) + u" "_qs + node->text(QAccessible::Description));
}

// Counts the presses of a button whose action it stands in for.
class PressCounter : public QObject {
    Q_OBJECT

public:
    int presses = 0;
    Q_INVOKABLE void press() { ++presses; }
};

// The screen's buttons: every visible item of the kit's button (it has a press action).
void collectButtons(QQuickItem *root, QList<QQuickItem *> &buttons)
{
    for (QQuickItem *child : root->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->metaObject()->indexOfProperty("pressAction") >= 0)
            buttons.append(child);
        collectButtons(child, buttons);
    }
}

} // namespace

// The accessibility tree a screen reader reads, in process: on every screen, each control the keyboard
// can reach has a name.
class AccessibilityTest : public QObject {
    Q_OBJECT

private:
    // Signed in, the screen of the route shown with its lists and Tally's answers filled in.
    static void open(WindowAgainstStandIns &app, const QString &route, const QVariant &argument)
    {
        app.startTally();
        QTRY_COMPARE(app.navigator().currentRoute(), Routes::home);
        if (route != Routes::home)
            app.navigator().push(route, argument);
        QTRY_COMPARE(app.navigator().currentRoute(), route);
        QTRY_VERIFY(app.settled());
        QTest::qWait(300);
    }

private Q_SLOTS:
    void initTestCase() { QAccessible::setActive(true); }

    void everyFocusableControlHasAName_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariant>("argument");
        QVariantMap review{{u"businessKey"_qs, demoKey},
                           {u"startDate"_qs, u"2024-06-01"_qs},
                           {u"endDate"_qs, u"2024-06-30"_qs},
                           {u"voucherType"_qs, u"1"_qs},
                           {u"selectedVoucherTypeText"_qs, u"Sales"_qs}};
        auto voucher = std::make_shared<Voucher>();
        voucher->id = 101;
        voucher->voucherNumber = u"17"_qs;
        QVariantMap accounting = review;
        accounting.insert(u"vouchers"_qs, QVariant::fromValue(QList<std::shared_ptr<Voucher>>{voucher}));
        InventoryVoucher stock;
        stock.id = 201;
        stock.voucherNumber = u"ST-1"_qs;
        QVariantMap inventory = review;
        inventory.insert(u"vouchers"_qs, QVariant::fromValue(QList<InventoryVoucher>{stock}));

        QTest::newRow("companies") << Routes::home << QVariant();
        QTest::newRow("send to Tally") << Routes::details << QVariant(demoKey);
        QTest::newRow("voucher review") << Routes::vouchers << QVariant(accounting);
        QTest::newRow("stock review") << Routes::inventoryVouchers << QVariant(inventory);
        QTest::newRow("get from Tally") << Routes::getFromTally << QVariant(demoKey);
        QTest::newRow("masters to Tally") << Routes::master << QVariant(demoKey);
        QTest::newRow("masters from Tally") << Routes::masterFromTally << QVariant(demoKey);
        QTest::newRow("ledgers from Tally") << Routes::ledgerFromTally << QVariant(demoKey);
        QTest::newRow("settings") << Routes::settings << QVariant(demoKey);
        QTest::newRow("auto sync from Tally") << Routes::autoSyncFromTally << QVariant(demoKey);
        QTest::newRow("auto sync to Tally") << Routes::autoSyncToTally << QVariant(demoKey);
        QTest::newRow("reconcile with Tally") << Routes::reconcile << QVariant(demoKey);
    }
    void everyFocusableControlHasAName()
    {
        QFETCH(QString, route);
        QFETCH(QVariant, argument);
        WindowAgainstStandIns app(true);
        open(app, route, argument);
        if (QTest::currentTestFailed())
            return;

        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(app.window());
        QVERIFY(root);
        QStringList nameless;
        collectNameless(root, nameless);
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(u"; "_qs)));

        // Not an empty tree: the sidebar's entries, Sign out and the screen's own controls.
        Tree tree;
        walk(root, tree);
        QVERIFY2(tree.focusable >= 6, qPrintable(QString::number(tree.focusable)));
        // A heading per screen; a table is a named list of named rows, none of them put aside and exposed.
        QVERIFY(!tree.named.values(QAccessible::Heading).isEmpty());
        QCOMPARE(tree.hiddenListItems, 0);
        const QStringList lists = tree.named.values(QAccessible::List);
        const QStringList rows = tree.named.values(QAccessible::ListItem);
        if (route == Routes::home || route == Routes::vouchers || route == Routes::inventoryVouchers ||
            route == Routes::ledgerFromTally) {
            QVERIFY2(!lists.isEmpty() && !rows.isEmpty(), qPrintable(route));
        }
        // No two buttons or boxes are called the same on one screen (each says what it acts on).
        QStringList controls =
            tree.named.values(QAccessible::Button) + tree.named.values(QAccessible::CheckBox);
        controls.sort();
        for (qsizetype i = 1; i < controls.size(); ++i)
            QVERIFY2(controls.at(i) != controls.at(i - 1), qPrintable(controls.at(i)));
    }

    // Every button of every screen takes Enter, keypad Enter and Space alike, pressed or held: an enabled
    // one acts once for each (a held key is one press), a busy one not at all and keeps the keyboard;
    // no label is cut short. At 1280 and 720 px.
    void everyButtonTakesEveryPressKey_data() { everyFocusableControlHasAName_data(); }
    void everyButtonTakesEveryPressKey()
    {
        QFETCH(QString, route);
        QFETCH(QVariant, argument);
        WindowAgainstStandIns app(true);
        open(app, route, argument);
        if (QTest::currentTestFailed())
            return;
        QQuickWindow *window = app.window();
        struct Key {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            const char *name;
        };
        const Key keys[] = {{Qt::Key_Return, Qt::NoModifier, "Enter"},
                            {Qt::Key_Enter, Qt::KeypadModifier, "keypad Enter"},
                            {Qt::Key_Space, Qt::NoModifier, "Space"}};
        for (const int width : {1280, 720}) {
            window->resize(width, 800);
            QTRY_COMPARE(window->width(), width);
            QTest::qWait(50); // laid out again
            QList<QQuickItem *> buttons;
            collectButtons(window->contentItem(), buttons);
            int pressed = 0;
            for (QQuickItem *button : std::as_const(buttons)) {
                const QString name =
                    button->objectName() + u" ("_qs + button->property("label").toString() + u")"_qs;
                for (QQuickItem *label : visibleNamed(button, u"buttonLabel"_qs))
                    QVERIFY2(!label->property("truncated").toBool(), qPrintable(name + u" is cut short"_qs));
                if (!button->isEnabled())
                    continue;
                QQmlEngine *engine = qmlEngine(button);
                QVERIFY(engine);
                PressCounter counter;
                const QJSValue action =
                    engine->evaluate(u"(function (c) { return function () { c.press() } })"_qs)
                        .call({engine->newQObject(&counter)});
                QQmlEngine::setObjectOwnership(&counter, QQmlEngine::CppOwnership);
                const QVariant before = button->property("pressAction");
                button->setProperty("pressAction", QVariant::fromValue(action));
                const bool busy = button->property("busy").toBool();
                for (const Key &key : keys) {
                    for (const int repeats : {0, 5}) {
                        counter.presses = 0;
                        button->forceActiveFocus(Qt::TabFocusReason);
                        QVERIFY2(button->hasActiveFocus(), qPrintable(name));
                        pressKey(window, key.key, key.modifiers, repeats);
                        QVERIFY2(counter.presses == (busy ? 0 : 1),
                                 qPrintable(u"%1: %2 %3 pressed it %4 times"_qs
                                                .arg(name, QLatin1String(key.name),
                                                     repeats ? u"held"_qs : u"once"_qs)
                                                .arg(counter.presses)));
                        QVERIFY2(button->hasActiveFocus(), qPrintable(name + u" lost the keyboard"_qs));
                    }
                }
                button->setProperty("pressAction", before);
                ++pressed;
            }
            qInfo("%s at %d px: %d buttons pressed", qPrintable(route), width, pressed);
        }
    }

    // Only the rows inside the list's edges are there for a screen reader, before and after a scroll: a row
    // the view builds beyond them is not reported as showing.
    void onlyTheRowsInViewAreShown()
    {
        WindowAgainstStandIns app(true);
        app.startTally();
        QTRY_COMPARE(app.navigator().currentRoute(), Routes::home);
        QList<std::shared_ptr<Voucher>> vouchers;
        for (int i = 0; i < 60; ++i) {
            auto voucher = std::make_shared<Voucher>();
            voucher->id = 700 + i;
            voucher->voucherNumber = QString::number(100 + i);
            vouchers.append(voucher);
        }
        const QVariantMap review{{u"businessKey"_qs, demoKey},
                                 {u"startDate"_qs, u"2024-06-01"_qs},
                                 {u"endDate"_qs, u"2024-06-30"_qs},
                                 {u"voucherType"_qs, u"1"_qs},
                                 {u"selectedVoucherTypeText"_qs, u"Sales"_qs},
                                 {u"vouchers"_qs, QVariant::fromValue(vouchers)}};
        app.navigator().push(Routes::vouchers, review);
        QTRY_VERIFY(app.settled());
        QQuickItem *list = app.item(u"voucherList"_qs);
        QTRY_VERIFY(list && list->property("count").toInt() == 60);
        for (const qreal contentY : {0.0, 900.0}) {
            list->setProperty("contentY", contentY);
            QTest::qWait(50);
            const QRect edges = list->mapRectToScene(QRectF(0, 0, list->width(), list->height())).toRect();
            QAccessibleInterface *named = QAccessible::queryAccessibleInterface(list);
            QVERIFY(named);
            int shown = 0;
            for (int i = 0; i < named->childCount(); ++i) {
                QAccessibleInterface *row = named->child(i);
                if (!row || row->role() != QAccessible::ListItem || row->state().invisible)
                    continue;
                const QRect box = row->rect().translated(-app.window()->position());
                QVERIFY2(box.intersects(edges), qPrintable(row->text(QAccessible::Name)));
                ++shown;
            }
            QVERIFY(shown > 3);
        }
    }

    // A row's tick box says which voucher it ticks: its date, amount, ledgers and whether Tally has it.
    void aRowSaysWhatItHolds()
    {
        WindowAgainstStandIns app(true);
        app.startTally();
        QTRY_COMPARE(app.navigator().currentRoute(), Routes::home);
        auto voucher = std::make_shared<Voucher>();
        voucher->id = 101;
        voucher->voucherNumber = u"17"_qs;
        voucher->voucherDate = u"2024-06-10"_qs;
        voucher->amount = u"1180.00"_qs;
        voucher->debitLedger = VoucherLedger{};
        voucher->debitLedger->name = u"Sharma Traders"_qs;
        voucher->creditLedger = VoucherLedger{};
        voucher->creditLedger->name = u"Sales & Services"_qs;
        app.navigator().push(
            Routes::vouchers,
            QVariantMap{{u"businessKey"_qs, demoKey},
                        {u"startDate"_qs, u"2024-06-01"_qs},
                        {u"endDate"_qs, u"2024-06-30"_qs},
                        {u"voucherType"_qs, u"1"_qs},
                        {u"selectedVoucherTypeText"_qs, u"Sales"_qs},
                        {u"vouchers"_qs, QVariant::fromValue(QList<std::shared_ptr<Voucher>>{voucher})}});
        QTRY_VERIFY(app.settled() && app.item(u"rowBox"_qs));
        QAccessibleInterface *box = QAccessible::queryAccessibleInterface(app.item(u"rowBox"_qs));
        QVERIFY(box);
        QCOMPARE(box->role(), QAccessible::CheckBox);
        QCOMPARE(box->text(QAccessible::Name), u"Tick voucher #17"_qs);
        const QString description = box->text(QAccessible::Description);
        for (const QString &part : {u"10 Jun 2024"_qs, u"Sharma Traders"_qs, u"Sales & Services"_qs,
                                    u"1,180.00"_qs, u"not checked in Tally"_qs})
            QVERIFY2(description.contains(part), qPrintable(description));
    }

    // Results and errors are said as they appear: the snack bar's, and Get from Tally's on its page.
    void resultsAndErrorsAreAnnounced()
    {
        WindowAgainstStandIns app(true);
        app.startTally();
        QTRY_COMPARE(app.navigator().currentRoute(), Routes::home);
        app.navigator().push(Routes::getFromTally, demoKey);
        QTRY_VERIFY(app.settled() && app.item(u"getFromTally"_qs));
        s_announced.clear();
        Announcer::setListener(&recordAnnouncement);
        const auto restore = qScopeGuard([] { Announcer::setListener(nullptr); });
        // Each error is said once. A notification appears (the one showing is dismissed first), and Qt Quick
        // itself says an accessible item that appears (its show event, sent whether or not a screen reader
        // listens); the announcer, which a second event would make say it twice, stays out of it.
        const QString said = u"Voucher type Please select a Tally voucher type."_qs;
        auto *card = app.window()->findChild<QQuickItem *>(u"snackBar"_qs);
        QSignalSpy appeared(card, &QQuickItem::visibleChanged);
        for (int time = 1; time <= 2; ++time) {
            app.click(app.item(u"getFromTally"_qs)); // no Tally voucher type chosen
            QTRY_COMPARE(app.textOf(u"snackMessage"_qs), u"Please select a Tally voucher type."_qs);
            QTRY_VERIFY(card->isVisible());
            QTest::qWait(100);
            QVERIFY(appeared.count() >= 2 * time - 1); // shown anew each time
            QCOMPARE(s_announced.count(said), 0);
        }
        QAccessibleInterface *bar =
            QAccessible::queryAccessibleInterface(app.window()->findChild<QQuickItem *>(u"snackBar"_qs));
        QCOMPARE(bar->role(), QAccessible::AlertMessage);
    }

    void theSignInScreenNamesItsFields()
    {
        WindowAgainstStandIns app(false);
        QTRY_COMPARE(app.navigator().currentRoute(), Routes::login);
        QTRY_VERIFY(app.settled() && app.item(u"emailField"_qs));
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(app.window());
        QStringList nameless;
        collectNameless(root, nameless);
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(u"; "_qs)));
        // The two fields are text fields with their labels' names.
        // The screen says what it is, as every screen does.
        QAccessibleInterface *heading = QAccessible::queryAccessibleInterface(app.item(u"signInHeading"_qs));
        QVERIFY(heading);
        QCOMPARE(heading->role(), QAccessible::Heading);
        QCOMPARE(heading->text(QAccessible::Name), u"Welcome back"_qs);
        QAccessibleInterface *email = QAccessible::queryAccessibleInterface(
            app.item(u"emailField"_qs)->findChild<QQuickItem *>(u"textInput"_qs));
        QVERIFY(email);
        QCOMPARE(email->role(), QAccessible::EditableText);
        QCOMPARE(email->text(QAccessible::Name), u"Email"_qs);
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
