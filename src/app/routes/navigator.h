#pragma once

#include "route_definition.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

class ServiceRegistry;

// Owns the route stack. Each entry keeps its route's name, argument and controller; a controller is
// closed when its route leaves the stack and deleted once the page that draws it is gone.
// The QML shell mirrors the stack in a StackView by following the signals below.
class Navigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The navigator is created by the application")
    Q_PROPERTY(QString currentRoute READ currentRoute NOTIFY currentRouteChanged)
    Q_PROPERTY(QVariant currentArgument READ currentArgument NOTIFY currentRouteChanged)
    Q_PROPERTY(int depth READ depth NOTIFY currentRouteChanged)

public:
    // How long after a screen has gone its memory is handed back to the system.
    static constexpr int giveBackDelayMs = 500;

    Navigator(ServiceRegistry &registry, QList<RouteDefinition> routes, QObject *parent = nullptr);
    ~Navigator() override;

    ServiceRegistry &registry() const { return m_registry; }

    // The ways to move: push a route, replace the top one, replace the whole stack, go back one entry,
    // go back to the topmost entry of a route (false when it is not on the stack).
    Q_INVOKABLE bool push(const QString &name, const QVariant &argument = {});
    Q_INVOKABLE bool replace(const QString &name, const QVariant &argument = {});
    Q_INVOKABLE bool replaceAll(const QString &name, const QVariant &argument = {});
    Q_INVOKABLE bool back();
    Q_INVOKABLE bool backTo(const QString &name);

    QString currentRoute() const;
    QVariant currentArgument() const;
    QObject *currentController() const;
    // The controller of each entry, bottom first.
    QList<QObject *> controllers() const;
    int depth() const { return static_cast<int>(m_stack.size()); }
    QStringList routeNames() const;

    // Called by the shell once the top route's page is on screen.
    Q_INVOKABLE void viewShown(QObject *view);

Q_SIGNALS:
    void pushed(const QUrl &view, QObject *controller);
    void replaced(const QUrl &view, QObject *controller);
    void replacedAll(const QUrl &view, QObject *controller);
    void popped();
    // Every entry above depth was removed.
    void poppedTo(int depth);
    void currentRouteChanged();

private:
    struct Entry {
        QString name;
        QVariant argument;
        std::unique_ptr<QObject> controller; // this entry's own, never shared with another entry
        QPointer<QObject> view;
    };

    const RouteDefinition *findRoute(const QString &name) const;
    Entry enter(const RouteDefinition &route, const QVariant &argument);
    // Takes the top entry off the stack: its controller is closed now and deleted once nothing can
    // call into it (after its page is gone, or on the next pass of the event loop).
    void popTop();

    ServiceRegistry &m_registry;
    QList<RouteDefinition> m_routes;
    std::vector<Entry> m_stack;
    // Memory goes back to the system a while after a screen has gone, once what it held has been let go
    // (part of it on workers, part with its page's items): a trim at once finds most of it still in use.
    QTimer m_giveBack;
};
