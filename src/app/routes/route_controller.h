#pragma once

#include <QObject>

// Base of every screen's controller. It lives while its route is on the stack: onInit runs when it is
// built, onReady once its view is on screen, onClose when its route leaves the stack.
class RouteController : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void onInit() {}
    virtual void onClose() {}

    // Runs onReady the first time the view is shown; later calls do nothing.
    void markReady();
    bool isReady() const { return m_ready; }

protected:
    virtual void onReady() {}

private:
    bool m_ready = false;
};
