#pragma once

#include "app/config/service_registry.h"
#include "app/services/store/app_settings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

#include "app/utils/task.h"

#include <memory>

class Navigator;
class PageFrame;
class QIcon;
class FeedbackBridge;
class Session;
class SessionScreens;
class QQmlApplicationEngine;
class QQuickWindow;

// What the application is started with: where it talks to and where it keeps its settings.
struct ShellOptions {
    AppSettings settings;
    QString storePath;
    // The window starts no larger than the screen's free area (the desktop application; tests and
    // screenshots keep the 1280 × 800 of the window's own size).
    bool fitToScreen = false;

    // The standard locations of the operating-system user.
    static ShellOptions standard();
};

// The running application: the service registry, the route stack and the QML window that shows it.
class AppShell : public QObject {
    Q_OBJECT

public:
    explicit AppShell(ShellOptions options, QObject *parent = nullptr);
    ~AppShell() override;

    // Opens the settings store and registers it; the first screen is shown only after this.
    Task<> openStore();
    // Registers the shared services, loads the window and enters the splash route (after openStore).
    bool start();

    ServiceRegistry &registry() { return m_registry; }
    Navigator &navigator() { return *m_navigator; }
    QQmlApplicationEngine &engine() { return *m_engine; }
    QQuickWindow *window() const;
    // The window's icon, at every size a desktop shows.
    static QIcon windowIcon();
    FeedbackBridge &feedback() { return *m_feedback; }
    Session &session() { return *m_session; }
    // Asks, then signs out (the sidebar's button); true when the user confirmed and was signed out.
    Task<bool> signOut();
    PageFrame &pageFrame() { return *m_pageFrame; }

    // Shows the window over the others (a second start of the program asks for this).
    void bringForward();

    // Where the window opens on a screen with `available` room: its size (the one it asks for, within the
    // room less the title bar and frame the window manager adds, never under its minimum) and the top left
    // of its frame, centred in the room and never above or left of it.
    static QRect placement(QSize wanted, QSize minimum, QRect available);

private:
    static void fitToScreen(QQuickWindow &window);
    void showNotice(const QString &message);
    Task<> signOutPressed();

    ShellOptions m_options;
    ServiceRegistry m_registry;
    std::unique_ptr<Navigator> m_navigator;
    std::unique_ptr<FeedbackBridge> m_feedback;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<SessionScreens> m_sessionScreens;
    std::unique_ptr<PageFrame> m_pageFrame;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QStringList m_pendingNotices;
    QElapsedTimer m_clock;
};
