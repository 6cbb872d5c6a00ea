#include "app_shell.h"

#include "app/utils/plural_forms.h"

#include "app/services/tally/tally_client.h"

#include "app/app_pages.h"
#include "app/config/initial_bindings.h"
#include "app/feedback_bridge.h"
#include "app/page_frame.h"
#include "app/renderer_choice.h"
#include "app/routes/app_routes.h"
#include "app/routes/navigator.h"
#include "app/routes/session_screens.h"
#include "app/services/backoffice/session.h"
#include "app/services/store/local_storage_service.h"
#include "app/utils/detached.h"
#include "app/utils/formatters.h"
#include "app/utils/worker.h"

#include <QFontDatabase>
#include <QIcon>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcShell, "corvane.shell", QtWarningMsg)

ShellOptions ShellOptions::standard()
{
    return ShellOptions{AppSettings::load(),
                        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                            QStringLiteral("/settings.json")};
}

AppShell::AppShell(ShellOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_navigator(std::make_unique<Navigator>(m_registry, AppPages::routes()))
    , m_feedback(std::make_unique<FeedbackBridge>())
{
    m_clock.start();
    installPluralForms();
    Worker::keepMemoryReturnable();
    chooseRenderer();
}

AppShell::~AppShell()
{
    // A sign-out just before closing still removes the token from protected storage before the
    // process ends.
    if (auto *storage = m_registry.find<LocalStorageService>())
        QCoro::waitFor(storage->tokenSettled());
    // The window goes first, then the routes' controllers, then the services.
    m_engine.reset();
    m_pageFrame.reset();
    m_sessionScreens.reset();
    m_session.reset();
    m_navigator.reset();
}

Task<> AppShell::openStore()
{
    auto storage = std::make_unique<LocalStorageService>(Fmt::currentVersion, m_options.storePath,
                                                         m_options.settings.tokenEntryName());
    connect(storage.get(), &LocalStorageService::protectedStorageUnavailable, this, &AppShell::showNotice);
    connect(storage.get(), &LocalStorageService::saveFailed, this, [this](const QString &message) {
        m_feedback->notify(Notification{Notification::Kind::error, tr("Settings"), message, 5000});
    });
    LocalStorageService *opened = storage.get();
    m_registry.put(std::move(storage));
    auto awaited = opened->init();
    co_await awaited;
}

bool AppShell::start()
{
    auto *storage = m_registry.find<LocalStorageService>();
    if (!storage) {
        qCWarning(lcShell) << "The settings store must be opened before the window";
        return false;
    }
    TallyClient::setDefaultMaxReplyBytes(m_options.settings.maxTallyReplyBytes());
    m_session = std::make_unique<Session>(*storage);
    m_sessionScreens = std::make_unique<SessionScreens>(*m_session, *m_navigator, *m_feedback);
    InitialBindings::dependencies(m_registry, m_options.settings, m_options.storePath, m_feedback.get(),
                                  m_session.get());
    m_pageFrame = std::make_unique<PageFrame>(*m_navigator, *storage,
                                              [this] { detach(signOutPressed(), m_feedback.get()); });

    if (QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/material-icons-round.woff")) < 0)
        qCWarning(lcShell) << "The icon font could not be loaded";

    m_engine = std::make_unique<QQmlApplicationEngine>();
    // Qt 6.4 does not look for the module's qmldir in the resources by itself; without it the
    // controls written in QML are not found by name.
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_pageFrame->attach(*m_engine);
    m_engine->setInitialProperties({{QStringLiteral("navigator"), QVariant::fromValue(m_navigator.get())},
                                    {QStringLiteral("feedback"), QVariant::fromValue(m_feedback.get())}});
    m_engine->load(QUrl(QStringLiteral("qrc:/Corvane/app/Main.qml")));
    if (m_engine->rootObjects().isEmpty())
        return false;

    QQuickWindow *root = window();
    root->setIcon(windowIcon());
    if (m_options.fitToScreen)
        fitToScreen(*root);
    root->show();

    // Start-up time as the user feels it; shown with QT_LOGGING_RULES="corvane.shell.info=true".
    connect(
        root, &QQuickWindow::frameSwapped, this,
        [this, root] {
            qCInfo(lcShell) << "First frame" << m_clock.elapsed() << "ms after start-up";
            disconnect(root, &QQuickWindow::frameSwapped, this, nullptr);
        },
        Qt::QueuedConnection);

    m_navigator->replaceAll(Routes::splash);
    const QStringList notices = std::exchange(m_pendingNotices, {});
    for (const QString &notice : notices)
        showNotice(notice);
    return true;
}

QIcon AppShell::windowIcon()
{
    // The mark of the sidebar (the sync glyph on the accent tile), drawn from the bundled icon font at
    // the sizes a desktop asks for; the package installs the same as a scalable icon.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2B, 0x59, 0xC3));
        painter.drawRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
        QFont font(QStringLiteral("Material Icons Round"));
        font.setPixelSize(qRound(size * 0.72));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("sync"));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QRect AppShell::placement(QSize wanted, QSize minimum, QRect available)
{
    // The frame is not known before the window is shown: room for a usual title bar and borders.
    constexpr int frameWidth = 8;
    constexpr int frameHeight = 40;
    const QSize size(std::max(minimum.width(), std::min(wanted.width(), available.width() - frameWidth)),
                     std::max(minimum.height(), std::min(wanted.height(), available.height() - frameHeight)));
    const int left = available.left() + std::max(0, (available.width() - size.width() - frameWidth) / 2);
    const int top = available.top() + std::max(0, (available.height() - size.height() - frameHeight) / 2);
    return {QPoint(left, top), size};
}

void AppShell::fitToScreen(QQuickWindow &window)
{
    const QScreen *screen = window.screen();
    if (!screen)
        return;
    const QRect place = placement(window.size(), window.minimumSize(), screen->availableGeometry());
    window.resize(place.size());
    // Before the window is shown, so the window manager places its frame there (the title bar included)
    // instead of its content.
    window.setFramePosition(place.topLeft());
}

QQuickWindow *AppShell::window() const
{
    if (!m_engine || m_engine->rootObjects().isEmpty())
        return nullptr;
    return qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
}

Task<bool> AppShell::signOut()
{
    auto signingOut = m_sessionScreens->signOut();
    co_return co_await signingOut;
}

Task<> AppShell::signOutPressed()
{
    auto signingOut = signOut();
    co_await signingOut;
}

void AppShell::bringForward()
{
    QQuickWindow *shown = window();
    if (!shown)
        return;
    // Out of the task bar, keeping a maximised or full-screen state (show() would make it normal).
    shown->setWindowStates(shown->windowStates() & ~Qt::WindowMinimized);
    shown->setVisible(true);
    shown->raise();
    shown->requestActivate();
}

void AppShell::showNotice(const QString &message)
{
    QQuickWindow *root = window();
    if (!root) {
        m_pendingNotices.append(message);
        return;
    }
    m_feedback->notify(Notification{Notification::Kind::plain, QString(), message, 6000});
}
