/*
 * Supplies the window's frame with its texts and its moves between screens. Values are worked out
 * on each read from the navigator and the store, and one signal, sent on every route change, has
 * them all read again. The frame is made in C++ and reaches QML through a property of the engine:
 * create() only returns what attach() stored there.
 */
#include "app/page_frame.h"

#include "app/routes/app_routes.h"
#include "app/routes/navigator.h"
#include "app/services/store/local_storage_service.h"
#include "app/utils/formatters.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QVariantMap>

namespace {
// The engine property that carries the frame to create().
constexpr char frameProperty[] = "corvanePageFrame";
} // namespace

PageFrame::PageFrame(Navigator &navigator, LocalStorageService &storage, std::function<void()> signOut,
                     QObject *parent)
    : QObject(parent)
    , m_navigator(navigator)
    , m_storage(storage)
    , m_signOut(std::move(signOut))
{
    connect(&navigator, &Navigator::currentRouteChanged, this, &PageFrame::changed);
}

PageFrame::~PageFrame() = default;

void PageFrame::attach(QQmlEngine &engine)
{
    engine.setProperty(frameProperty, QVariant::fromValue(this));
}

PageFrame *PageFrame::create(QQmlEngine *engine, QJSEngine *)
{
    // Null when attach() has not run on this engine, which is why the pointer is tested before its
    // ownership is set.
    auto *frame = engine->property(frameProperty).value<PageFrame *>();
    // The application owns it; the engine must not delete it.
    if (frame)
        QJSEngine::setObjectOwnership(frame, QJSEngine::CppOwnership);
    return frame;
}

// Takes both forms an argument can have: a string is the key itself, a map holds it under
// "businessKey". Anything else gives an empty key.
QString PageFrame::businessKeyOf(const QVariant &argument)
{
    if (argument.typeId() == QMetaType::QString)
        return argument.toString();
    if (argument.typeId() == QMetaType::QVariantMap) {
        const QVariant key = argument.toMap().value(QStringLiteral("businessKey"));
        return key.isValid() && !key.isNull() ? key.toString() : QString();
    }
    return {};
}

QString PageFrame::highlightOf(const QString &route)
{
    // The screens named here light up another route's entry, so "/item-from-tally" gives
    // "/master-from-tally"; every other route stands for itself.
    if (route == Routes::vouchers || route == Routes::inventoryVouchers)
        return Routes::details;
    if (route == Routes::itemFromTally || route == Routes::ledgerFromTally)
        return Routes::masterFromTally;
    return route;
}

QString PageFrame::initialOf(const QString &name)
{
    const QString trimmed = name.trimmed();
    // " anna" gives "A", and a blank name gives "?".
    return trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
}

QString PageFrame::businessKey() const
{
    return businessKeyOf(m_navigator.currentArgument());
}

QString PageFrame::highlightedRoute() const
{
    return highlightOf(m_navigator.currentRoute());
}

QString PageFrame::companyHeading() const
{
    const QString name = m_storage.currentCompanyName().value_or(QString());
    return (name.isEmpty() ? tr("Company") : name).toUpper();
}

QString PageFrame::userName() const
{
    const std::optional<User> user = m_storage.user();
    return user ? user->name.value_or(QString()) : QString();
}

QString PageFrame::version() const
{
    return QStringLiteral("v") + m_storage.appVersion();
}

bool PageFrame::canGoBack() const
{
    // Matches Navigator::back(), which refuses to remove the last entry.
    return m_navigator.depth() > 1;
}

void PageFrame::go(const QString &route)
{
    if (route == highlightedRoute())
        return;
    // The companies list is at the bottom of the stack: going there closes the company's screens above
    // it. The company screens carry the business key.
    if (route == Routes::home) {
        // backTo() is false when home is not on the stack; home then takes the place of the top
        // screen.
        if (!m_navigator.backTo(route))
            m_navigator.replace(route);
    } else
        m_navigator.replace(route, businessKey());
}

void PageFrame::back()
{
    m_navigator.back();
}

void PageFrame::signOut()
{
    // An empty function is allowed and makes this do nothing; calling it would throw.
    if (m_signOut)
        m_signOut();
}
