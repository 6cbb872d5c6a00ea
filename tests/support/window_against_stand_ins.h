#pragma once

#include "app/app_shell.h"
#include "app/routes/navigator.h"
#include "app/services/store/local_storage_service.h"
#include "sandbox/backoffice_stand_in.h"
#include "sandbox/tally_stand_in.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include "app/utils/task.h"

#include <algorithm>
#include <memory>

// The visible items of that name in the visual tree below root (a list's old delegates may linger).
inline QList<QQuickItem *> visibleNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name && child->isVisible())
            found.append(child);
        found.append(visibleNamed(child, name));
    }
    return found;
}

// The row (the number after rowPrefix in its objectName) that item is in, or -1.
inline int rowOf(const QQuickItem *item, const QString &rowPrefix)
{
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        if (p->objectName().startsWith(rowPrefix))
            return p->objectName().mid(rowPrefix.size()).toInt();
    }
    return -1;
}

// Tab from `from` into the list, then `key` (Down, PageDown, ...) until the focus stops moving or leaves
// the list: the rows that had the focus, in turn. A stop that is hidden or outside the list's view is
// listed as -1, and ends the walk.
inline QList<int> rowsWalked(QQuickWindow *window, QQuickItem *from, QQuickItem *list,
                             const QString &rowPrefix, Qt::Key key = Qt::Key_Down, int limit = 200)
{
    QList<int> visited;
    from->forceActiveFocus(Qt::TabFocusReason);
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(window, i == 0 ? Qt::Key_Tab : key);
        const QQuickItem *focused = window->activeFocusItem();
        if (!focused || !list->isAncestorOf(focused))
            break;
        const QRectF box = focused->mapRectToItem(list, focused->boundingRect());
        if (!focused->isVisible() || box.top() < -0.5 || box.bottom() > list->height() + 0.5) {
            visited.append(-1);
            break;
        }
        const int row = rowOf(focused, rowPrefix);
        if (!visited.isEmpty() && visited.last() == row)
            break; // the first or last row: nowhere further
        visited.append(row);
    }
    return visited;
}

// Whether control has the keyboard focus and shows it with its ring.
inline bool focusedWithRing(const QQuickItem *control)
{
    if (!control || !control->hasActiveFocus())
        return false;
    const QList<QQuickItem *> rings = visibleNamed(const_cast<QQuickItem *>(control), u"focusRing"_qs);
    return !rings.isEmpty();
}

// The visible items below root whose text is text (labels, fields).
inline QList<QQuickItem *> visibleWithText(QQuickItem *root, const QString &text)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    for (QQuickItem *child : root->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->property("text").toString() == text)
            found.append(child);
        found.append(visibleWithText(child, text));
    }
    return found;
}

// Whether a text item's Indian letters have a font to be drawn with, rather than the empty boxes drawn for
// a script no installed font has (the fallbacks the item uses are the fonts of the script's writing system).
inline bool drawnWhole(const QQuickItem *textItem)
{
    static const QHash<QChar::Script, QFontDatabase::WritingSystem> systems{
        {QChar::Script_Devanagari, QFontDatabase::Devanagari},
        {QChar::Script_Bengali, QFontDatabase::Bengali},
        {QChar::Script_Gurmukhi, QFontDatabase::Gurmukhi},
        {QChar::Script_Gujarati, QFontDatabase::Gujarati},
        {QChar::Script_Tamil, QFontDatabase::Tamil},
        {QChar::Script_Telugu, QFontDatabase::Telugu},
        {QChar::Script_Kannada, QFontDatabase::Kannada},
        {QChar::Script_Malayalam, QFontDatabase::Malayalam}};
    for (const uint character : textItem->property("text").toString().toUcs4()) {
        const auto system = systems.constFind(QChar::script(character));
        if (system != systems.cend() && QFontDatabase::families(*system).isEmpty())
            return false;
    }
    return true;
}

// A key pressed and released as a person does, or held (the press, then the repeats the platform sends:
// a release and a press each, both marked as repeats), and let go.
inline void pressKey(QQuickWindow *window, Qt::Key key, Qt::KeyboardModifiers modifiers, int repeats = 0)
{
    const QString text = key == Qt::Key_Space ? u" "_qs : key == Qt::Key_Tab ? u"\t"_qs : u"\r"_qs;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QGuiApplication::sendEvent(window, &press);
    for (int i = 0; i < repeats; ++i) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text, true);
        QGuiApplication::sendEvent(window, &release);
        QKeyEvent again(QEvent::KeyPress, key, modifiers, text, true);
        QGuiApplication::sendEvent(window, &again);
    }
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QGuiApplication::sendEvent(window, &release);
}

// The list's row at the top of its view.
inline int firstRowInView(QQuickItem *list)
{
    int first = -1;
    QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, first), Q_ARG(qreal, 1),
                              Q_ARG(qreal, list->property("contentY").toReal() + 1));
    return first;
}

// The real application window against a back-office stand-in of its own, with a fresh profile.
class WindowAgainstStandIns {
public:
    // With signedIn the profile holds a token the stand-in issued, so the splash leads to the companies.
    // The settings are kept at storePath when one is given (where another process looks for them).
    explicit WindowAgainstStandIns(bool signedIn, sandbox::BackOffice data = sandbox::BackOffice::demo(),
                                   const QString &storePath = {})
        : office(std::make_unique<sandbox::BackOfficeStandIn>(std::move(data)))
    {
        office->start();
        ShellOptions options{AppSettings::defaults(),
                             storePath.isEmpty()
                                 ? m_profile.filePath(QUuid::createUuid().toString() + u".json"_qs)
                                 : storePath};
        options.settings.syncBaseUrl = QUrl(QString::fromStdString(office->syncBaseUrl()));
        options.settings.erpBaseUrl = QUrl(QString::fromStdString(office->erpBaseUrl()));
        if (signedIn) {
            QFile store(options.storePath);
            if (store.open(QIODevice::WriteOnly))
                store.write(
                    "{\"CURRENT_USER\":{\"name\":\"Asha Verma\",\"token\":\"" +
                    QByteArray::fromStdString(office->issueToken(sandbox::BackOfficeStandIn::demoEmail)) +
                    "\"}}");
        }
        shell = std::make_unique<AppShell>(options);
        QCoro::waitFor(shell->openStore());
        if (shell->start() && !QTest::qWaitForWindowExposed(shell->window()))
            qWarning("The window was not shown");
    }

    ~WindowAgainstStandIns()
    {
        shell.reset();
        tally.reset();
        office.reset();
    }

    // A Tally stand-in holding the company (in place of any started before), saved as the port of the
    // back-office company of that key. Its port is 0 when it could not listen.
    sandbox::TallyStandIn &startTally(sandbox::TallyCompany company = sandbox::TallyCompany::demo(),
                                      const QString &businessKey = u"BK-DEMO-1"_qs)
    {
        tally = std::make_unique<sandbox::TallyStandIn>(std::move(company));
        tally->start();
        shell->registry().find<LocalStorageService>()->setTallyPort(businessKey, tally->port());
        return *tally;
    }

    QQuickWindow *window() const { return shell->window(); }
    Navigator &navigator() const { return shell->navigator(); }

    // The last visible item of that name.
    QQuickItem *item(const QString &name) const
    {
        const QList<QQuickItem *> found = visibleNamed(window()->contentItem(), name);
        return found.isEmpty() ? nullptr : found.last();
    }

    void click(QQuickItem *target) const
    {
        QTest::mouseClick(window(), Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }

    // The current screen's controller, when it is a Controller.
    template <typename Controller> Controller *screen() const
    {
        return qobject_cast<Controller *>(navigator().currentController());
    }

    // A popup's item of that name while it is shown (popups are not in the window's visual tree).
    QQuickItem *shownPopupItem(const QString &name) const
    {
        QQuickItem *found = window()->findChild<QQuickItem *>(name);
        return found && found->isVisible() ? found : nullptr;
    }

    // The text of the item of that name anywhere in the window, popups included; empty when there is none.
    QString textOf(const QString &name) const
    {
        QQuickItem *found = window()->findChild<QQuickItem *>(name);
        return found ? found->property("text").toString() : QString();
    }

    // A popup of that name takes clicks once it is open and its opening transition is over; while one
    // closes, its modal overlay still takes them.
    bool popupOpened(const QString &name) const
    {
        const QObject *popup = window()->findChild<QObject *>(name);
        return popup && popup->property("opened").toBool();
    }
    bool popupGone(const QString &name) const
    {
        const QObject *popup = window()->findChild<QObject *>(name);
        return !popup || !popup->property("visible").toBool();
    }

    // Pages take input once their fade-in is over.
    bool settled() const
    {
        return !window()->findChild<QQuickItem *>(u"routeStack"_qs)->property("busy").toBool();
    }

    std::unique_ptr<sandbox::BackOfficeStandIn> office;
    std::unique_ptr<sandbox::TallyStandIn> tally; // startTally()
    std::unique_ptr<AppShell> shell;

private:
    QTemporaryDir m_profile;
};
