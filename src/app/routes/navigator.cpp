#include "navigator.h"

#include "app/utils/worker.h"

#include "route_controller.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcRoutes, "corvane.routes")

Navigator::Navigator(ServiceRegistry &registry, QList<RouteDefinition> routes, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
    , m_routes(std::move(routes))
{
    m_giveBack.setSingleShot(true);
    m_giveBack.setInterval(giveBackDelayMs);
    connect(&m_giveBack, &QTimer::timeout, this, [] { Worker::giveBackMemory(); });
}

Navigator::~Navigator()
{
    // The window is gone by now: controllers go at once, top first.
    while (!m_stack.empty()) {
        Entry entry = std::move(m_stack.back());
        // The entry leaves the stack before close() runs, so a call back into the navigator no
        // longer finds it.
        m_stack.pop_back();
        if (auto *controller = qobject_cast<RouteController *>(entry.controller.get()))
            controller->close();
        entry.controller.reset();
    }
}

// The result points into m_routes and is valid only while that list stays unchanged. With two
// routes of one name, the first wins.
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
    Entry entry{route.name, argument, nullptr, nullptr};
    if (route.binding)
        entry.controller = route.binding(*this, argument);
    // onInit() runs before the entry is on the stack, so currentRoute() and currentArgument() do
    // not yet answer for the new route. Without a binding the controller is null and the cast
    // skips this step.
    if (auto *controller = qobject_cast<RouteController *>(entry.controller.get()))
        controller->onInit();
    return entry;
}

void Navigator::popTop()
{
    Entry entry = std::move(m_stack.back());
    m_stack.pop_back();
    if (!entry.controller)
        return;
    if (auto *controller = qobject_cast<RouteController *>(entry.controller.get()))
        controller->close();
    // The page still fades out with its bindings on the controller, and the controller may itself be
    // the caller that moved the stack: it is deleted only once its page is gone, and never from within
    // the call that removed it.
    auto owned = std::make_shared<std::unique_ptr<QObject>>(std::move(entry.controller));
    const auto release = [this, owned]() {
        QMetaObject::invokeMethod(
            this,
            [this, owned]() {
                owned->reset();
                // What the screen held (tens of thousands of records, their rows) goes back to the system.
                m_giveBack.start();
            },
            Qt::QueuedConnection);
    };
    if (entry.view)
        connect(entry.view, &QObject::destroyed, this, release);
    else
        release();
}

bool Navigator::push(const QString &name, const QVariant &argument)
{
    const RouteDefinition *route = findRoute(name);
    if (!route) {
        qCWarning(lcRoutes) << "No route named" << name;
        return false;
    }
    m_stack.push_back(enter(*route, argument));
    // The signal carries a plain pointer; the stack entry goes on owning the controller.
    Q_EMIT pushed(route->view, m_stack.back().controller.get());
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
    if (!m_stack.empty())
        popTop();
    // No signal is sent between the pop and this push, so listeners are not told of a
    // half-finished move.
    m_stack.push_back(enter(*route, argument));
    Q_EMIT replaced(route->view, m_stack.back().controller.get());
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
    while (!m_stack.empty())
        popTop();
    m_stack.push_back(enter(*route, argument));
    Q_EMIT replacedAll(route->view, m_stack.back().controller.get());
    Q_EMIT currentRouteChanged();
    return true;
}

bool Navigator::back()
{
    // The bottom entry always stays: with one route open this changes nothing and returns false.
    if (m_stack.size() < 2)
        return false;
    popTop();
    Q_EMIT popped();
    Q_EMIT currentRouteChanged();
    return true;
}

bool Navigator::backTo(const QString &name)
{
    // Searching from the top finds the uppermost entry when a name is on the stack twice, so the
    // fewest screens are closed.
    auto found =
        std::find_if(m_stack.rbegin(), m_stack.rend(), [&name](const Entry &e) { return e.name == name; });
    if (found == m_stack.rend())
        return false;
    // Counts the entries from the bottom up to and including the match. With home, details and
    // vouchers open, going back to home gives 1, and two entries are popped.
    const auto depth = static_cast<int>(std::distance(found, m_stack.rend()));
    // The route is already on top, so this succeeds without any signal.
    if (depth == this->depth())
        return true;
    while (this->depth() > depth)
        popTop();
    Q_EMIT poppedTo(depth);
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
    return m_stack.empty() ? nullptr : m_stack.back().controller.get();
}

QList<QObject *> Navigator::controllers() const
{
    QList<QObject *> all;
    for (const Entry &entry : m_stack)
        all.append(entry.controller.get());
    return all;
}

void Navigator::viewShown(QObject *view)
{
    // The view is taken to be the top entry's, so this has to be called before another move
    // changes the stack. It is recorded before markReady(), so a move made from there already
    // finds it.
    if (!m_stack.empty())
        m_stack.back().view = view;
    if (auto *controller = qobject_cast<RouteController *>(currentController()))
        controller->markReady();
}
