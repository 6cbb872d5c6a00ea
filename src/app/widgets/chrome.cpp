/*
 * Supplies the frame around the screens with its texts, its highlighted menu entry and its
 * navigation. Values are worked out on each call from the navigator and the storage, so no copy
 * can go stale. The business key travels in the current route's argument, and go() hands it on to
 * the next company screen.
 */
#include "chrome.h"

#include "app/routes/app_routes.h"
#include "app/routes/navigator.h"
#include "app/services/local_storage_service.h"
#include "app/utils/formatters.h"

#include <QJSEngine>
#include <QVariantMap>

namespace {
Chrome *theChrome = nullptr;
} // namespace

Chrome::Chrome(Navigator &navigator, LocalStorageService &storage, std::function<void()> signOut,
               QObject *parent)
    : QObject(parent)
    , m_navigator(navigator)
    , m_storage(storage)
    , m_signOut(std::move(signOut))
{
    theChrome = this;
    connect(&navigator, &Navigator::currentRouteChanged, this, &Chrome::changed);
}

Chrome::~Chrome()
{
    // A newer instance may have taken the pointer; destroying an older one must not clear it.
    if (theChrome == this)
        theChrome = nullptr;
}

// Returns the instance registered by the constructor, so one must exist before QML first asks for
// the singleton.
Chrome *Chrome::create(QQmlEngine *, QJSEngine *)
{
    // The application owns it; the engine must not delete it.
    QJSEngine::setObjectOwnership(theChrome, QJSEngine::CppOwnership);
    return theChrome;
}

QString Chrome::businessKeyOf(const QVariant &argument)
{
    // The argument is either the key itself or a map holding it; other types give an empty key.
    if (argument.typeId() == QMetaType::QString)
        return argument.toString();
    if (argument.typeId() == QMetaType::QVariantMap) {
        const QVariant key = argument.toMap().value(QStringLiteral("businessKey"));
        return key.isValid() && !key.isNull() ? key.toString() : QString();
    }
    return {};
}

QString Chrome::highlightOf(const QString &route)
{
    if (route == Routes::vouchers || route == Routes::inventoryVouchers)
        return Routes::details;
    if (route == Routes::itemFromTally || route == Routes::ledgerFromTally)
        return Routes::masterFromTally;
    return route;
}

QString Chrome::initialOf(const QString &name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
}

QString Chrome::businessKey() const
{
    return businessKeyOf(m_navigator.currentArgument());
}

QString Chrome::highlightedRoute() const
{
    return highlightOf(m_navigator.currentRoute());
}

QString Chrome::companyHeading() const
{
    const QString name = m_storage.currentCompanyName().value_or(QString());
    return (name.isEmpty() ? QStringLiteral("Company") : name).toUpper();
}

QString Chrome::userName() const
{
    const std::optional<User> user = m_storage.user();
    return user ? user->name.value_or(QString()) : QString();
}

QString Chrome::version() const
{
    return QStringLiteral("v") + m_storage.appVersion();
}

bool Chrome::canGoBack() const
{
    return m_navigator.depth() > 1;
}

void Chrome::go(const QString &route)
{
    // Compares menu entries, not raw routes: on Routes::vouchers the highlighted entry is
    // Routes::details, so asking for details changes nothing.
    if (route == highlightedRoute())
        return;
    // The companies list is at the bottom of the stack: going there closes the company's screens above
    // it. The company screens carry the business key.
    if (route == Routes::home) {
        if (!m_navigator.backTo(route))
            m_navigator.replace(route);
    } else
        m_navigator.replace(route, businessKey());
}

void Chrome::back()
{
    m_navigator.back();
}

void Chrome::signOut()
{
    // Calling an empty std::function would throw.
    if (m_signOut)
        m_signOut();
}
