/*
 * Checks the controls of the QML kit and its dialogs and notifications by sending mouse and key
 * events and reading properties. Tests of single controls wrap a piece of QML in a Scene, a small
 * window with an engine of its own; tests of notifications and dialogs start a whole AppShell
 * through shell() and go through its feedback bridge. Items are found by object name. Transitions
 * and layout finish in the event loop, so results that depend on them are polled with QTRY macros,
 * while plain checks read what must already hold.
 */
#include "app/app_shell.h"
#include "app/feedback_bridge.h"
#include "app/services/tally/tally_import_result.h"
#include "app/utils/snack_bar.h"
#include "app/widgets/table_layout.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include "app/utils/task.h"

#include <cmath>
#include <memory>

namespace {

// Builds a window holding the given QML (the controls of the kit are in scope) and shows it.
class Scene {
public:
    // The body is pasted inside the root Window, so a property declared there, such as "presses",
    // is read back with window()->property(). The initial properties are set on that same root,
    // which means the body has to declare them.
    explicit Scene(const QByteArray &body, const QVariantMap &properties = {})
    {
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport Corvane\n"
                          "Window { width: 700; height: 500; visible: true\n" +
                              body + "\n}",
                          QUrl(QStringLiteral("qrc:/scene.qml")));
        // A mistake in the QML gives a null object and so a null window. The constructor only logs
        // the reason; a test that wants to stop there has to check window().
        m_window.reset(qobject_cast<QQuickWindow *>(component.createWithInitialProperties(properties)));
        if (!m_window)
            qWarning().noquote() << component.errorString();
        else if (!QTest::qWaitForWindowExposed(m_window.get()))
            qWarning("The scene's window was never shown");
    }

    QQuickWindow *window() const { return m_window.get(); }
    // The visible item of that name in the visual tree (a list's old delegates may linger), else any.
    QQuickItem *item(const QString &name) const
    {
        // Without a window the answer is null, which also lets text() report a missing item when
        // the QML failed to load.
        if (!m_window)
            return nullptr;
        const QList<QQuickItem *> found = named(m_window->contentItem(), name);
        for (QQuickItem *candidate : found) {
            if (candidate->isVisible())
                return candidate;
        }
        return found.isEmpty() ? nullptr : found.first();
    }
    // Unlike item(), this keeps hidden items too and needs a window that loaded.
    QList<QQuickItem *> all(const QString &name) const { return named(m_window->contentItem(), name); }

    // Walks the visual children depth first, each parent before its own children, and leaves out
    // the root itself. findChild() follows QObject ownership instead, which need not match the
    // visual tree for items such as list delegates.
    static QList<QQuickItem *> named(QQuickItem *root, const QString &name)
    {
        QList<QQuickItem *> found;
        for (QQuickItem *child : root->childItems()) {
            if (child->objectName() == name)
                found.append(child);
            found.append(named(child, name));
        }
        return found;
    }

    // A name that is not found gives "<missing name>" rather than an empty string, so a failed
    // comparison tells a missing item from a blank one.
    QString text(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    void click(QQuickItem *target) const
    {
        // The event goes to the window, so the centre is first mapped from the item's own
        // coordinates to the scene's. The item must have its final size and place by then.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

private:
    // Members are destroyed in reverse order, so the window goes before the engine that its QML
    // objects need. Keep the engine declared first.
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

// A null item counts as not shown, so lookups can be passed in directly. The negated form
// therefore holds both for a hidden item and for one that does not exist.
bool shown(QQuickItem *item)
{
    return item && item->isVisible();
}

} // namespace

class UiKitTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Starts a complete shell on a new store file and waits until its window is exposed. Null
    // means that the start failed or the window never appeared, so each caller checks the result
    // before using it. The shell must outlive the questions and notifications sent through its
    // feedback().
    std::unique_ptr<AppShell> shell()
    {
        ShellOptions options{AppSettings::defaults(),
                             m_dir.filePath(QUuid::createUuid().toString() + u".json"_qs)};
        // A port from 1 to 60000, drawn anew for each shell: a data1 of 60000 leaves 0 and gives
        // port 1, so port 0 cannot come up.
        options.settings.syncBaseUrl =
            QUrl(u"http://127.0.0.1:%1/api/"_qs.arg(QUuid::createUuid().data1 % 60000 + 1));
        auto app = std::make_unique<AppShell>(options);
        QCoro::waitFor(app->openStore());
        if (!app->start())
            return nullptr;
        if (!QTest::qWaitForWindowExposed(app->window()))
            return nullptr;
        return app;
    }

private Q_SLOTS:
    // Qt Test runs this once before the other test functions. The style has to be set before any
    // QML that uses Qt Quick Controls is loaded, and the Scenes below do that.
    void initTestCase() { QQuickStyle::setStyle(u"Material"_qs); }

    void aBusyButtonIgnoresClicksAndShowsItsSpinner()
    {
        // The two buttons with an action add to the same counter, so a press that gets through the
        // busy one shows up in the total. The third has no action at all, which must leave it
        // disabled.
        Scene scene(R"(
            property int presses: 0
            AppButton { objectName: "busy"; x: 20; y: 20; label: "Send"; iconName: "upload"; busy: true; pressAction: () => presses++ }
            AppButton { objectName: "ready"; x: 20; y: 100; label: "Send"; pressAction: () => presses++ }
            AppButton { objectName: "inert"; x: 20; y: 180; label: "Nothing" })");
        QVERIFY(scene.window());
        scene.click(scene.item(u"busy"_qs));
        QCOMPARE(scene.window()->property("presses").toInt(), 0);
        QVERIFY(shown(scene.item(u"busy"_qs)->findChild<QQuickItem *>(u"buttonSpinner"_qs)));
        QVERIFY(!shown(scene.item(u"busy"_qs)->findChild<QQuickItem *>(u"buttonIcon"_qs)));
        QVERIFY(!scene.item(u"inert"_qs)->isEnabled());
        QVERIFY(
            !shown(scene.item(u"ready"_qs)->findChild<QQuickItem *>(u"buttonIcon"_qs))); // no icon, no gap
        scene.click(scene.item(u"ready"_qs));
        // Exactly 1: the click on the ready button counted and the earlier one on the busy button
        // did not.
        QCOMPARE(scene.window()->property("presses").toInt(), 1);

        // Pressed from the keyboard and busy at once, a button keeps the focus and ignores Space.
        scene.item(u"busy"_qs)->forceActiveFocus();
        QTest::keyClick(scene.window(), Qt::Key_Space);
        QVERIFY(scene.item(u"busy"_qs)->hasActiveFocus());
        QCOMPARE(scene.window()->property("presses").toInt(), 1);
    }

    void aDropdownWithoutAKnownValueShowsSelect_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no value") << QByteArray("items: [{ value: 1, label: 'Sales' }]") << u"Select"_qs;
        // Value 9 matches no entry, so the text falls back to the placeholder instead of showing
        // the raw value or nothing.
        QTest::newRow("stale value") << QByteArray("items: [{ value: 1, label: 'Sales' }]; value: 9")
                                     << u"Select"_qs;
        QTest::newRow("no items") << QByteArray("items: []; value: 1") << u"Select"_qs;
        QTest::newRow("known value")
            << QByteArray("items: [{ value: 1, label: 'Sales' }, { value: 2, label: 'Receipt' }]; value: 2")
            << u"Receipt"_qs;
    }
    void aDropdownWithoutAKnownValueShowsSelect()
    {
        QFETCH(QByteArray, properties);
        // The column's name hides the shown() helper inside this function.
        QFETCH(QString, shown);
        Scene scene("AppDropdown { width: 300; label: 'Type'; " + properties + " }");
        QCOMPARE(scene.text(u"dropdownText"_qs), shown);
    }

    // In the open list a letter goes to the next entry starting with it, the highlighted entry stands out
    // (at least 3:1 against the others), Enter chooses it; Tab closes the list and moves on.
    void aDropdownFromTheKeyboard()
    {
        Scene scene("property var picked\n"
                    "Column { AppDropdown { objectName: 'type'; width: 300; label: 'Type'\n"
                    "  items: [{ value: 1, label: 'Sales' }, { value: 2, label: 'Receipt' },\n"
                    "          { value: 3, label: 'Stock Journal' }, { value: 4, label: 'Sales Return' }]\n"
                    "  onChosen: v => picked = v }\n"
                    "  AppButton { objectName: 'after'; label: 'After'; pressAction: () => {} } }");
        QQuickWindow *window = scene.window();
        QQuickItem *dropdown = scene.item(u"type"_qs);
        // Looked up as a QObject because a popup is not itself an item; its state is read through
        // its "opened", "visible" and "currentIndex" properties.
        QObject *menu = dropdown->findChild<QObject *>(u"dropdownMenu"_qs);
        // Relative luminance as WCAG defines it: each sRGB channel is made linear, then the three
        // are weighted, green most. Black gives 0 and white gives 1.
        const auto luminance = [](QColor c) {
            const auto channel = [](double v) {
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        // The lighter colour goes on top, so the order of the arguments does not matter. White on
        // black gives 1.05 / 0.05 = 21, and two equal colours give 1. Against white, a ratio of 3
        // needs a luminance of at most 1.05 / 3 - 0.05 = 0.3.
        const auto ratio = [&](QColor a, QColor b) {
            const double x = luminance(a), y = luminance(b);
            return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
        };
        dropdown->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Space);
        // "opened" turns true only when the enter transition has ended, whereas "visible" is true
        // from its start.
        QTRY_VERIFY(menu->property("opened").toBool());
        QTest::keyClick(window, 's');
        // The first "s" lands on Sales at index 0. The second must pass over Receipt at index 1
        // and stop at Stock Journal, index 2.
        QTRY_COMPARE(menu->property("currentIndex").toInt(), 0);
        QTest::keyClick(window, 's');
        QTRY_COMPARE(menu->property("currentIndex").toInt(), 2); // on to the next "S"
        // Searched from the window's content item because the open list is drawn in the window's
        // overlay, not inside the dropdown.
        const QList<QQuickItem *> entries = Scene::named(window->contentItem(), u"dropdownEntry"_qs);
        QVERIFY(!entries.isEmpty());
        const auto backgroundOf = [](QQuickItem *entry) {
            return entry->parentItem()
                ->property("background")
                .value<QQuickItem *>()
                ->property("color")
                .value<QColor>();
        };
        // Both start as invalid colours, so the validity check after the loop proves that a
        // highlighted and a plain entry were each found.
        QColor highlighted, plain;
        for (QQuickItem *entry : entries) {
            // The named entry is the content of its delegate; the highlight flag and the
            // background belong to the parent. A fully transparent background is counted as white,
            // since the colour stored in it would say nothing about what is seen.
            if (entry->parentItem()->property("highlighted").toBool())
                highlighted = backgroundOf(entry);
            else
                plain = backgroundOf(entry).alpha() == 0 ? QColor(Qt::white) : backgroundOf(entry);
        }
        QVERIFY(highlighted.isValid() && plain.isValid());
        QVERIFY2(ratio(highlighted, plain) >= 3.0, qPrintable(QString::number(ratio(highlighted, plain))));
        QTest::keyClick(window, Qt::Key_Return);
        // The value is reported, not the index: index 2 is Stock Journal, whose value is 3.
        QTRY_COMPARE(window->property("picked").toInt(), 3);
        // Waits for "visible" and not for "opened", which already turns false when closing begins.
        // The next Space must meet a list that is completely gone.
        QTRY_VERIFY(!menu->property("visible").toBool());

        // No focus call comes before this key, so it also shows that the dropdown got the focus
        // back after the choice.
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(menu->property("opened").toBool());
        QTest::keyClick(window, Qt::Key_Tab);
        QTRY_VERIFY(!menu->property("visible").toBool());
        QTRY_VERIFY(scene.item(u"after"_qs)->hasActiveFocus());

        // A letter typed as soon as the list opens, before it has finished appearing, is not lost.
        dropdown->forceActiveFocus(Qt::TabFocusReason);
        QCOMPARE(window->property("picked").toInt(), 3); // Tab chose nothing
        // The delays put the letter at different moments of the opening. Only after it is sent
        // does the test wait for "opened", and Receipt at index 1 must then be the current entry.
        for (const int afterMs : {0, 50, 150}) {
            dropdown->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(window, Qt::Key_Space);
            QTest::qWait(afterMs);
            QTest::keyClick(window, 'r');
            QTRY_VERIFY(menu->property("opened").toBool());
            QTRY_COMPARE(menu->property("currentIndex").toInt(), 1);
            QTest::keyClick(window, Qt::Key_Return);
            QTRY_COMPARE(window->property("picked").toInt(), 2);
            // Cleared so that the next pass cannot succeed on the 2 left by this one.
            window->setProperty("picked", 0);
            QTRY_VERIFY(!menu->property("visible").toBool());
        }
    }

    void notificationsReplaceEachOtherAndErrorsAreNeverBlank()
    {
        const auto app = shell();
        QVERIFY(app);
        // The message comes first and the title second in its calls. The error below has an empty
        // message and gets a standard sentence in its place; the success may stay without one.
        const CustomSnackBar snackBar(app->feedback());
        auto *bar = app->window()->findChild<QQuickItem *>(u"snackBar"_qs);
        snackBar.error(QString(), u"Could not fetch vouchers"_qs);
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(app->window()->findChild<QQuickItem *>(u"snackTitle"_qs)->property("text").toString(),
                 u"Could not fetch vouchers"_qs);
        QCOMPARE(app->window()->findChild<QQuickItem *>(u"snackMessage"_qs)->property("text").toString(),
                 u"Please try again."_qs);
        QCOMPARE(bar->property("color").value<QColor>(), QColor(u"#B91C1C"_qs));

        // Sent while the error is still showing. The texts and the colour are read straight after,
        // without polling, so the new notification must take over at once and not wait in a queue.
        snackBar.success(QString(), u"Sent"_qs);
        QCOMPARE(app->window()->findChild<QQuickItem *>(u"snackTitle"_qs)->property("text").toString(),
                 u"Sent"_qs);
        QCOMPARE(app->window()->findChild<QQuickItem *>(u"snackMessage"_qs)->property("text").toString(),
                 QString());
        QCOMPARE(bar->property("color").value<QColor>(), QColor(u"#15803D"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), 5000); // the success's 3 s, not the error's 5 s
    }

    void aNotificationCanBeSwipedAway()
    {
        const auto app = shell();
        QVERIFY(app);
        QQuickWindow *window = app->window();
        auto *bar = window->findChild<QQuickItem *>(u"snackBar"_qs);
        // Presses in the middle of the bar, moves in ten steps 10 ms apart and releases at the
        // full distance. For 40 the steps are 4, 8 and so on up to 40, so the bar sees a drag and
        // not one jump. The start is worked out anew for each swipe because the bar moves.
        const auto swipe = [window, bar](int distance) {
            const QPoint start = bar->mapToScene(QPointF(bar->width() / 2, bar->height() / 2)).toPoint();
            QTest::mousePress(window, Qt::LeftButton, {}, start);
            for (int step = 1; step <= 10; ++step)
                QTest::mouseMove(window, start + QPoint(distance * step / 10, 0), 10);
            QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(distance, 0), 10);
        };
        // The CustomSnackBar is a temporary that is gone after this statement; the notification
        // goes on in the window.
        CustomSnackBar(app->feedback()).error(u"Tally is not running."_qs, u"Tally"_qs);
        QTRY_VERIFY(bar->isVisible());
        swipe(40); // too short: it stays, back in the middle
        QVERIFY(bar->isVisible());
        // Polled, as the bar needs time to slide back. Its x is relative to its parent, and half
        // of the width left over is the middle.
        QTRY_COMPARE(bar->x(), (window->width() - bar->width()) / 2);
        swipe(160);
        QTRY_VERIFY(!bar->isVisible());
    }

    void buttonsAreAsHighAsFieldsAndExpandedOnesCentreIconAndLabel()
    {
        const Scene scene("Column { width: 600\n"
                          "  AppButton { objectName: 'plain'; label: 'Refresh'; iconName: 'refresh'; "
                          "pressAction: () => {} }\n"
                          "  AppButton { objectName: 'wide'; width: 600; expand: true; label: 'Sign in'; "
                          "iconName: 'login'; pressAction: () => {} }\n"
                          "}");
        QQuickItem *plain = scene.item(u"plain"_qs);
        QVERIFY(plain);
        QCOMPARE(plain->height(), 40.0);
        // The Material style can inset a button's background, which would draw it smaller than the
        // button. Comparing both heights catches that.
        auto *background = plain->property("background").value<QQuickItem *>();
        QCOMPARE(background->height(), 40.0); // no Material insets
        QQuickItem *wide = scene.item(u"wide"_qs);
        const auto centreOf = [wide](QQuickItem *item) {
            return item->mapToItem(wide, QPointF(item->width() / 2, 0)).x();
        };
        QQuickItem *icon = Scene::named(wide, u"buttonIcon"_qs).value(0);
        QQuickItem *label = Scene::named(wide, u"buttonLabel"_qs).value(0);
        // The icon and the label are measured as one group, from the icon's left edge to the
        // label's right edge, in the button's coordinates. In a button 600 wide the middle must be
        // 300 within 1 px: edges at 260 and 340 would pass, 262 and 342 would not.
        const qreal groupLeft = icon->mapToItem(wide, QPointF(0, 0)).x();
        const qreal groupRight = label->mapToItem(wide, QPointF(label->width(), 0)).x();
        QVERIFY2(qAbs((groupLeft + groupRight) / 2 - wide->width() / 2) <= 1.0,
                 qPrintable(u"%1..%2"_qs.arg(groupLeft).arg(groupRight)));
        QVERIFY(label->width() <= label->implicitWidth() + 1); // not stretched across the button
        QVERIFY(centreOf(icon) < centreOf(label));
    }

    void checkBoxesAndSwitchesTakeTheKitsLook()
    {
        const Scene scene(
            "Row { AppCheckBox { objectName: 'off' } AppCheckBox { objectName: 'on'; checked: true }\n"
            "      AppSwitch { objectName: 'switchOff' } AppSwitch { objectName: 'switchOn'; checked: true } "
            "}");
        auto *off = scene.item(u"off"_qs)->property("indicator").value<QQuickItem *>();
        QCOMPARE(off->property("radius").toReal(), 5.0);
        // The border is a grouped property, an object of its own, so its width and colour take a
        // second property lookup.
        QCOMPARE(off->property("border").value<QObject *>()->property("width").toReal(), 1.5);
        QCOMPARE(off->property("border").value<QObject *>()->property("color").value<QColor>(),
                 QColor(u"#D1D5DB"_qs));
        // An unchecked box is transparent, so only its border is seen; the alpha is compared
        // because the rest of the colour then does not matter.
        QCOMPARE(off->property("color").value<QColor>().alpha(), 0);
        auto *on = scene.item(u"on"_qs)->property("indicator").value<QQuickItem *>();
        QCOMPARE(on->property("color").value<QColor>(), QColor(u"#2B59C3"_qs));
        auto *trackOff = scene.item(u"switchOff"_qs)->property("indicator").value<QQuickItem *>();
        auto *trackOn = scene.item(u"switchOn"_qs)->property("indicator").value<QQuickItem *>();
        QCOMPARE(trackOff->property("color").value<QColor>(), QColor(u"#E5E7EB"_qs));
        QCOMPARE(trackOn->property("color").value<QColor>(), QColor(u"#2B59C3"_qs));
        // The thumb is an item inside the track, so each is searched for from its own track and
        // the two switches cannot be mixed up.
        QCOMPARE(Scene::named(trackOff, u"switchThumb"_qs).value(0)->property("color").value<QColor>(),
                 QColor(u"#9CA3AF"_qs));
        QCOMPARE(Scene::named(trackOn, u"switchThumb"_qs).value(0)->property("color").value<QColor>(),
                 QColor(u"#FFFFFF"_qs));
    }

    // A long text stays inside its column: two lines at most, then "…", centred in the row.
    void aTableCellWrapsWithinItsColumn()
    {
        // One flexible column beside a fixed one of 200, with a text far too long for two lines.
        // The row takes its columns and widths from the table, as a screen's own delegate would.
        const Scene scene(
            "AppTable { id: table; width: 500; height: 300\n"
            "  columns: [{ label: 'Name', flex: 1 }, { label: '', width: 200, align: 'end' }]\n"
            "  body: ListView { anchors.fill: parent; model: 1\n"
            "    delegate: AppTableRow { objectName: 'row'; width: ListView.view.width; columns: "
            "table.columns; widths: table.widths\n"
            "      TText { objectName: 'cell'; text: 'Shree Ganesh Agro Industries and Cold Storage Private "
            "Limited, Nashik Road Branch, Warehouse and Distribution Unit No. 2' }\n"
            "      AppButton { objectName: 'action'; label: 'Send'; pressAction: () => {} } } } }");
        QQuickItem *cell = scene.item(u"cell"_qs);
        QQuickItem *row = scene.item(u"row"_qs);
        QVERIFY(cell && row);
        // The column less the gap kept before the next one.
        QTRY_COMPARE(cell->width(), row->property("widths").toList().value(0).toReal() - 16);
        QVERIFY(cell->property("truncated").toBool());
        QCOMPARE(cell->property("lineCount").toInt(), 2);
        QQuickItem *action = scene.item(u"action"_qs);
        // Both edges are mapped to the row, since the two items may sit in different parents and
        // their own x values could not be compared.
        QVERIFY(cell->mapToItem(row, QPointF(cell->width(), 0)).x() <=
                action->mapToItem(row, QPointF(0, 0)).x());
        const qreal cellMiddle = cell->mapToItem(row, QPointF(0, cell->height() / 2)).y();
        QVERIFY(qAbs(cellMiddle - row->height() / 2) <= 1.0);
    }

    void aConfirmationAnswersTrueOnlyForItsButton()
    {
        const auto app = shell();
        QVERIFY(app);
        QQuickWindow *window = app->window();
        // Starts the question and returns its task without waiting, so the test can work the
        // dialog first and then wait for the answer. The last argument marks the question as
        // dangerous, which is what colours the badge red.
        const auto ask = [&app] {
            return confirmDialog(app->feedback(), u"Sign out?"_qs, u"You will need to sign in again."_qs,
                                 u"Sign out"_qs, u"logout"_qs, true);
        };
        // The window has one confirmation dialog that serves question after question, so this
        // pointer stays good for both below.
        auto *dialog = window->findChild<QObject *>(u"confirmDialog"_qs);

        // A click outside the dialog closes it: false.
        auto outside = ask();
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(window->findChild<QQuickItem *>(u"confirmBadge"_qs)->property("iconColor").value<QColor>(),
                 QColor(u"#B91C1C"_qs));
        // The corner of the window lies outside the centred dialog. The task is then moved into
        // waitFor, as it can be awaited once only.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!QCoro::waitFor(std::move(outside)));

        auto confirmed = ask();
        QTRY_VERIFY(dialog->property("opened").toBool());
        auto *button = window->findChild<QQuickItem *>(u"confirmButton"_qs);
        // A visible button may still have no size; its centre means something only after layout,
        // so the width is waited for as well.
        QTRY_VERIFY(button->isVisible() && button->width() > 0);
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        QVERIFY(QCoro::waitFor(std::move(confirmed)));
    }

    // Two callers wait at once: the second question waits its turn, each gets its own answer.
    void waitingConfirmationsAreAskedInTurn()
    {
        const auto app = shell();
        QVERIFY(app);
        QQuickWindow *window = app->window();
        auto *dialog = window->findChild<QObject *>(u"confirmDialog"_qs);
        const auto ask = [&app](const QString &title) {
            return confirmDialog(app->feedback(), title, u"Send now?"_qs, u"Send"_qs, u"upload"_qs, false);
        };
        // Both questions are asked before the event loop runs again, so the second arrives while
        // the first is still unanswered.
        auto first = ask(u"First"_qs);
        auto second = ask(u"Second"_qs);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("title").toString(), u"First"_qs);
        // The count takes in the question on the screen as well as the one waiting behind it.
        QCOMPARE(app->feedback().pendingCount(), 2);

        auto *button = window->findChild<QQuickItem *>(u"confirmButton"_qs);
        QTRY_VERIFY(button->isVisible() && button->width() > 0);
        QTest::mouseClick(window, Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        QVERIFY(QCoro::waitFor(std::move(first)));

        // The title is waited for before "opened", because the same dialog object may still be
        // closing on the first question. Only the new title shows that the second one has come up.
        QTRY_COMPARE(dialog->property("title").toString(), u"Second"_qs);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!QCoro::waitFor(std::move(second)));
        // Zero also shows that a question ended with Escape leaves the queue, just as a confirmed
        // one does.
        QCOMPARE(app->feedback().pendingCount(), 0);
    }

    // An open question owns the keyboard: the safe button has the focus, Tab goes round the two buttons
    // only, Enter presses the focused one. Taken back (the session ended), the question answers no and
    // the result waiting behind it is never shown.
    void dialogsOwnTheKeyboardAndCanBeWithdrawn()
    {
        const auto app = shell();
        QVERIFY(app);
        QQuickWindow *window = app->window();
        auto *dialog = window->findChild<QObject *>(u"confirmDialog"_qs);
        auto *cancel = window->findChild<QQuickItem *>(u"cancelButton"_qs);
        auto *confirm = window->findChild<QQuickItem *>(u"confirmButton"_qs);
        for (const bool danger : {true, false}) {
            auto asked =
                confirmDialog(app->feedback(), u"Send?"_qs, u"Sure?"_qs, u"Send"_qs, u"upload"_qs, danger);
            QTRY_VERIFY(dialog->property("opened").toBool());
            // For a dangerous question the safe button is Cancel, otherwise it is the confirming
            // one.
            QQuickItem *safe = danger ? cancel : confirm;
            QTRY_VERIFY(safe->hasActiveFocus());
            // Four is a multiple of two, so with two stops the focus ends where it began. With a
            // third stop it would end one further on, as 4 leaves 1 when divided by 3, and the
            // check below would fail.
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(window, Qt::Key_Tab);
            QVERIFY(safe->hasActiveFocus()); // round the two, never behind
            QTest::keyClick(window, Qt::Key_Tab);
            QVERIFY((danger ? confirm : cancel)->hasActiveFocus());
            QTest::keyClick(window, Qt::Key_Return);
            // The fifth Tab moved to the other button. That is Confirm when danger is set, giving
            // true, and Cancel when it is not, giving false, so the answer equals danger itself.
            QCOMPARE(QCoro::waitFor(std::move(asked)), danger);
            // The dialog has to be fully gone before the next pass, or its "opened" check could be
            // met by the old question.
            QTRY_VERIFY(!dialog->property("visible").toBool());
        }

        auto question =
            confirmDialog(app->feedback(), u"Sign out?"_qs, u"Sure?"_qs, u"Sign out"_qs, u"logout"_qs, true);
        TallyImportResult result;
        result.understood = true;
        result.created = 1;
        // Queued behind the question, so it is still waiting when everything is withdrawn. This
        // local name hides the shown() helper from here on.
        auto shown = app->feedback().showImportResult(result);
        QTRY_VERIFY(dialog->property("opened").toBool());
        app->feedback().withdrawAll();
        QVERIFY(!QCoro::waitFor(std::move(question)));
        // A result has no answer to give back, but its caller must still be released; this wait
        // would never end if the withdrawn entry were left unfinished.
        QCoro::waitFor(std::move(shown));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // Gives the event loop time in which the waiting result could wrongly open, since a check
        // made at once might come too early to see it.
        QTest::qWait(100);
        QVERIFY(!window->findChild<QObject *>(u"importResultDialog"_qs)->property("visible").toBool());
        QCOMPARE(app->feedback().pendingCount(), 0);
    }

    void chipSearchFromNineOptionsMatchingAnyCase()
    {
        const QByteArray eight =
            "['Sales','Purchase','Receipt','Payment','Journal','Contra','Credit Note','Debit Note']";
        // Eight options are the most that go without a search field; the ninth added below brings
        // it up.
        Scene few("MultiSelectChips { width: 600; options: " + eight + ".map(n => ({ key: n, label: n })) }");
        QVERIFY(!shown(few.item(u"chipsSearch"_qs)));

        Scene many("MultiSelectChips { objectName: 'chips'; width: 600; options: " + eight +
                   ".concat(['stock journal']).map(n => ({ key: n, label: n })) }");
        QVERIFY(shown(many.item(u"chipsSearch"_qs)));
        QQuickItem *chips = many.item(u"chips"_qs);
        // The option is in small letters and the query in capitals, so only a comparison that
        // ignores case finds it.
        chips->setProperty("query", u"STOCK"_qs);
        QTRY_VERIFY(shown(many.item(u"chip_stock journal"_qs)));
        QVERIFY(!shown(many.item(u"chip_Sales"_qs)));
        // Matches the whole of "Journal" and the end of "stock journal", so a match may lie
        // anywhere in the label.
        chips->setProperty("query", u"journal"_qs);
        QTRY_VERIFY(shown(many.item(u"chip_Journal"_qs)));
        QVERIFY(shown(many.item(u"chip_stock journal"_qs)));

        chips->setProperty("query", u"zzz"_qs);
        QTRY_VERIFY(shown(many.item(u"noMatches"_qs)));
        // Nothing matches, yet both buttons must stay: they do not depend on the filtered chips.
        QVERIFY(shown(many.item(u"selectAll"_qs)));
        QVERIFY(shown(many.item(u"clearAll"_qs)));
    }

    void tableWidthsDivideTheFreeWidthByFlex_data()
    {
        QTest::addColumn<QVariantList>("columns");
        QTest::addColumn<bool>("selectable");
        QTest::addColumn<QVariantList>("widths");
        // A width of 0 stands for a flexible column. With a width above 0 the flex is ignored, as
        // the rows below show.
        const auto col = [](qreal width, int flex) {
            return QVariantMap{{u"width"_qs, width}, {u"flex"_qs, flex}};
        };
        // All rows share out 600. Here the flex adds up to 4, so one part is 150 and three parts
        // are 450.
        QTest::newRow("flex only") << QVariantList{col(0, 1), col(0, 3)} << false
                                   << QVariantList{150.0, 450.0};
        // The fixed 100 comes off first and leaves 500 for 3 parts: two parts make 1000 / 3 and
        // one makes 500 / 3. The first column's flex of 1 must not count.
        QTest::newRow("fixed and flex") << QVariantList{col(100, 1), col(0, 2), col(0, 1)} << false
                                        << QVariantList{100.0, 1000.0 / 3, 500.0 / 3};
        // The selection cell takes 40, so 560 of the 600 are left, and it has no entry of its own
        // in the result.
        QTest::newRow("selection cell first") << QVariantList{col(0, 1)} << true << QVariantList{560.0};
        QTest::newRow("fixed only leaves the rest")
            << QVariantList{col(100, 1), col(200, 1)} << false << QVariantList{100.0, 200.0};
        // The fixed column alone is wider than the table. It keeps its 700, and the flexible one
        // gets 0 and not -100.
        QTest::newRow("too narrow") << QVariantList{col(700, 1), col(0, 1)} << false
                                    << QVariantList{700.0, 0.0};
        // Hidden columns keep their place in the result with width 0, so indexes still match the
        // columns. Neither the fixed 100 nor the flex of 2 counts, which leaves 600 / 2 = 300 for
        // each visible one.
        QVariantMap hidden = col(100, 1);
        hidden.insert(u"hidden"_qs, true);
        QVariantMap hiddenFlex = col(0, 2);
        hiddenFlex.insert(u"hidden"_qs, true);
        QTest::newRow("hidden columns take nothing") << QVariantList{hidden, col(0, 1), hiddenFlex, col(0, 1)}
                                                     << false << QVariantList{0.0, 300.0, 0.0, 300.0};
    }
    void tableWidthsDivideTheFreeWidthByFlex()
    {
        QFETCH(QVariantList, columns);
        QFETCH(bool, selectable);
        QFETCH(QVariantList, widths);
        const QVariantList got = TableLayout().widths(columns, 600, selectable);
        // Compared before the loop, which indexes both lists by the size of one of them.
        QCOMPARE(got.size(), widths.size());
        // qFuzzyCompare is relative and does not work against 0, which some rows expect; adding 1
        // to both sides turns that case into 1 against 1.
        for (qsizetype i = 0; i < got.size(); ++i)
            QVERIFY2(qFuzzyCompare(got[i].toReal() + 1, widths[i].toReal() + 1),
                     qPrintable(QString::number(got[i].toReal())));
    }

    void aSelectedRowStaysSelectedColouredWhenHovered()
    {
        Scene scene(R"(
            AppTableRow { objectName: "selectedRow"; index: 0; y: 0; width: 600; selected: true
                          columns: [{ label: "A", flex: 1 }]; TText { text: "one" } }
            AppTableRow { objectName: "plainRow"; index: 1; y: 100; width: 600
                          columns: [{ label: "A", flex: 1 }]; TText { text: "two" } })");
        QQuickItem *selected = scene.item(u"selectedRow"_qs);
        QQuickItem *plain = scene.item(u"plainRow"_qs);
        QCOMPARE(plain->property("color").value<QColor>(), QColor(u"#FFFFFF"_qs));
        // The first row starts at y 0 and the second at y 100, so y 20 and y 120 each fall in one
        // row. Moving on to the second also takes the pointer off the first.
        QTest::mouseMove(scene.window(), QPoint(300, 20));
        QTRY_VERIFY(selected->property("hovered").toBool());
        // Hovering must not replace the selection colour. The plain row further down shows that
        // hovering does change a row that is not selected.
        QCOMPARE(selected->property("color").value<QColor>(), QColor(u"#E9EFFB"_qs));
        QTest::mouseMove(scene.window(), QPoint(300, 120));
        QTRY_VERIFY(plain->property("hovered").toBool());
        QCOMPARE(plain->property("color").value<QColor>(), QColor(u"#F9FAFB"_qs));
    }

    void importResults_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<bool>("tiles");
        QTest::addColumn<QString>("errorsTile");
        QTest::addColumn<int>("errorLines");
        // Exceptions count in the Errors tile even with no error in the reply, so it shows 2 while
        // no error line is listed.
        QTest::newRow("exceptions only")
            << QByteArray("<RESPONSE><CREATED>1</CREATED><EXCEPTIONS>2</EXCEPTIONS></RESPONSE>")
            << u"Needs attention"_qs << true << u"2"_qs << 0;
        QTest::newRow("clean") << QByteArray("<RESPONSE><CREATED>4</CREATED></RESPONSE>") << u"Completed"_qs
                               << true << u"0"_qs << 0;
        // Line errors are rejected objects even when the counters say 0 errors; five lines are shown.
        QTest::newRow("seven line errors, 0 errors counted")
            << QByteArray("<RESPONSE><LINEERROR>1</LINEERROR><LINEERROR>2</LINEERROR><LINEERROR>3</"
                          "LINEERROR><LINEERROR>4</LINEERROR>"
                          "<LINEERROR>5</LINEERROR><LINEERROR>6</LINEERROR><LINEERROR>7</"
                          "LINEERROR><ERRORS>0</ERRORS></RESPONSE>")
            << u"Needs attention"_qs << true << u"1"_qs << 5;
        // A reply that is not an import result has no numbers to show, so the tiles give way to
        // the banner and the expected tile value stays unused.
        QTest::newRow("unrecognised")
            << QByteArray("<html/>") << u"Needs attention"_qs << false << QString() << 0;
    }
    void importResults()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, chip);
        QFETCH(bool, tiles);
        QFETCH(QString, errorsTile);
        QFETCH(int, errorLines);
        // The parsed result enters the scene as a property of the window, and the card is bound to
        // it. The card thus gets a real TallyImportResult, parsed from the reply by the program's
        // own code.
        Scene scene("property var outcome\nImportResultCard { width: 600; result: outcome }",
                    {{u"outcome"_qs, QVariant::fromValue(TallyImportResult::fromXml(reply))}});
        QVERIFY(scene.window());
        QCOMPARE(
            Scene::named(scene.item(u"resultChip"_qs), u"chipLabel"_qs).value(0)->property("text").toString(),
            chip);
        QCOMPARE(shown(scene.item(u"resultTiles"_qs)), tiles);
        // The banner and the tiles exclude each other: exactly one of them is shown for any reply.
        QCOMPARE(shown(scene.item(u"unexpectedBanner"_qs)), !tiles);
        if (tiles)
            QCOMPARE(Scene::named(scene.item(u"tile_Errors"_qs), u"tileValue"_qs)
                         .value(0)
                         ->property("text")
                         .toString(),
                     errorsTile);
        // Counts hidden lines as well, so the lines beyond the fifth must not exist at all, not
        // merely be invisible.
        QCOMPARE(scene.all(u"errorLine"_qs).size(), errorLines);
    }

    void theDatePickerKeepsToTheCenturies()
    {
        Scene scene("AppDateField { objectName: 'field'; width: 300; label: 'From' }");
        QCOMPARE(scene.text(u"dateText"_qs), u"Select date"_qs);
        QObject *picker = scene.item(u"field"_qs)->property("picker").value<QObject *>();
        // "selectable" is a function written in QML, so its argument and its result have to travel
        // as QVariant. The date goes in as the start of the day in local time.
        const auto selectable = [picker](QDate date) {
            QVariant result;
            QMetaObject::invokeMethod(picker, "selectable", Q_RETURN_ARG(QVariant, result),
                                      Q_ARG(QVariant, QVariant::fromValue(date.startOfDay())));
            return result.toBool();
        };
        // The four dates sit on both sides of each limit: 1 January 2000 and 31 December 2099 are
        // still allowed, the days next to them are not.
        QVERIFY(!selectable(QDate(1999, 12, 31)));
        QVERIFY(selectable(QDate(2000, 1, 1)));
        QVERIFY(selectable(QDate(2099, 12, 31)));
        QVERIFY(!selectable(QDate(2100, 1, 1)));

        // JavaScript counts months from 0, so month 2 is March and the text must read 05 Mar 2024.
        // hasValue is what tells a chosen date from an empty field.
        Scene dated(
            "AppDateField { width: 300; label: 'From'; value: new Date(2024, 2, 5); hasValue: true }");
        QCOMPARE(dated.text(u"dateText"_qs), u"05 Mar 2024"_qs);
    }

    void statusChipsAndProgressLines()
    {
        Scene scene(R"(
            Column {
                StatusChip { objectName: "warning"; kind: "warning"; label: "Changed" }
                StatusChip { objectName: "info"; kind: "info"; label: "New" }
                SyncProgressList { objectName: "three"; width: 500
                    rows: [{ label: "Sales", state: "done", detail: "Created 1 · Altered 0" },
                           { label: "Receipt", state: "failed", detail: "" },
                           { label: "Payment", state: "waiting", detail: "" }] }
                SyncProgressList { objectName: "none"; width: 500; rows: [] }
            })");
        QVERIFY(shown(scene.item(u"warning"_qs)->findChild<QQuickItem *>(u"chipIcon"_qs)));
        // The icon is a text item, and its text is the name of the symbol it draws.
        QCOMPARE(
            scene.item(u"warning"_qs)->findChild<QQuickItem *>(u"chipIcon"_qs)->property("text").toString(),
            u"schedule"_qs);
        QVERIFY(!shown(scene.item(u"info"_qs)->findChild<QQuickItem *>(u"chipIcon"_qs)));

        // Counts visible items only, by adding each flag as 0 or 1, because a row may keep a
        // hidden divider or detail.
        const auto visibleNamed = [](QQuickItem *root, const QString &name) {
            int count = 0;
            for (QQuickItem *item : Scene::named(root, name))
                count += item->isVisible();
            return count;
        };
        // Dividers stand between rows, so three rows have 3 - 1 = 2 and an empty list has none.
        QCOMPARE(visibleNamed(scene.item(u"three"_qs), u"syncDivider"_qs), 2);
        QCOMPARE(visibleNamed(scene.item(u"three"_qs), u"syncDetail"_qs), 1); // the failed line has none
        QCOMPARE(visibleNamed(scene.item(u"none"_qs), u"syncDivider"_qs), 0);
    }
};

QTEST_MAIN(UiKitTest)
#include "ui_kit_test.moc"
