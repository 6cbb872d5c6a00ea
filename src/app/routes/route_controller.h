#pragma once

#include "app/utils/task_scope.h"

#include <QObject>

// Base of every screen's controller. It lives while its route is on the stack: onInit runs when it is
// built, onReady once its view is on screen, onClose when its route leaves the stack.
//
// Its operations that complete later await each step through scope(): once the route has left the
// stack, the step in flight completes but nothing of the screen's own runs after it.
class RouteController : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void onInit() {}
    virtual void onClose() {}

    // Runs onReady the first time the view is shown; later calls do nothing.
    void markReady();
    bool isReady() const { return m_ready; }

    // The route has left the stack: ends the scope, then runs onClose. Later calls do nothing.
    void close();
    bool isClosed() const { return m_scope.ended(); }

    const TaskScope &scope() const { return m_scope; }

protected:
    virtual void onReady() {}

private:
    TaskScope m_scope;
    bool m_ready = false;
};
