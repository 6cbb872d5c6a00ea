#include "navigator.h"

#include "app/config/service_registry.h"
#include "route_controller.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRoutes, "corvane.routes")

Navigator::Navigator(ServiceRegistry &registry, QList<RouteDefinition> routes, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
    , m_routes(std::move(routes))
{
}

Navigator::~Navigator()
{
    while (!m_stack.empty()) {
        retire(m_stack.back());
        m_stack.pop_back();
    }
}

const RouteDefinition *Navigator::findRoute(const QString &name) const
{
    for (const RouteDefinition &route : m_routes) {
        if (route.name == name)
            return &route;
    }
    return nullptr;
}

QStringList Navigator::routeNames() const
{
    QStringList names;
    for (const RouteDefinition &route : m_routes)
        names.append(route.name);
    return names;
}

Navigator::Entry Navigator::enter(const RouteDefinition &route, const QVariant &argument)
{
    Entry entry{route.name, argument, nullptr, nullptr, nullptr};
    QObject *controller = route.binding ? route.binding(*this, argument) : nullptr;
    entry.controller = controller;
    if (controller && !m_registry.holds(controller))
        entry.owned = std::shared_ptr<QObject>(controller);
    return entry;
}

void Navigator::retire(Entry &entry)
{
    QObject *controller = entry.controller.data();
    if (!controller)
        return;
    std::shared_ptr<void> owned = m_registry.detach(controller);
    if (!owned) {
        if (auto *routeController = qobject_cast<RouteController *>(controller))
            routeController->onClose();
        owned = std::move(entry.owned);
    }
    entry.controller = nullptr;
    if (!owned || !entry.view)
        return; // nothing draws it: it goes now
    // The page still fades out with its bindings on the controller; the controller goes once the page
    // itself is gone.
    connect(entry.view, &QObject::destroyed, this, [owned = std::move(owned)]() mutable {
        QMetaObject::invokeMethod(
            qApp, [owned = std::move(owned)]() mutable { owned.reset(); }, Qt::QueuedConnection);
    });
}

bool Navigator::push(const QString &name, const QVariant &argument)
{
    const RouteDefinition *route = findRoute(name);
    if (!route) {
        qCWarning(lcRoutes) << "No route named" << name;
        return false;
    }
    m_stack.push_back(enter(*route, argument));
    Q_EMIT pushed(route->view, m_stack.back().controller);
    Q_EMIT currentRouteChanged();
    return true;
}

bool Navigator::replace(const QString &name, const QVariant &argument)
{
    const RouteDefinition *route = findRoute(name);
    if (!route) {
        qCWarning(lcRoutes) << "No route named" << name;
        return false;
    }
    // The leaving route closes before the new one is bound, so a route replaced by itself starts fresh.
    if (!m_stack.empty()) {
        retire(m_stack.back());
        m_stack.pop_back();
    }
    m_stack.push_back(enter(*route, argument));
    Q_EMIT replaced(route->view, m_stack.back().controller);
    Q_EMIT currentRouteChanged();
    return true;
}

bool Navigator::replaceAll(const QString &name, const QVariant &argument)
{
    const RouteDefinition *route = findRoute(name);
    if (!route) {
        qCWarning(lcRoutes) << "No route named" << name;
        return false;
    }
    while (!m_stack.empty()) {
        retire(m_stack.back());
        m_stack.pop_back();
    }
    m_stack.push_back(enter(*route, argument));
    Q_EMIT replacedAll(route->view, m_stack.back().controller);
    Q_EMIT currentRouteChanged();
    return true;
}

bool Navigator::back()
{
    if (m_stack.size() < 2)
        return false;
    retire(m_stack.back());
    m_stack.pop_back();
    Q_EMIT popped();
    Q_EMIT currentRouteChanged();
    return true;
}

QString Navigator::currentRoute() const
{
    return m_stack.empty() ? QString() : m_stack.back().name;
}

QVariant Navigator::currentArgument() const
{
    return m_stack.empty() ? QVariant() : m_stack.back().argument;
}

QObject *Navigator::currentController() const
{
    return m_stack.empty() ? nullptr : m_stack.back().controller.data();
}

void Navigator::viewShown(QObject *view)
{
    if (!m_stack.empty())
        m_stack.back().view = view;
    if (auto *controller = qobject_cast<RouteController *>(currentController()))
        controller->markReady();
}
