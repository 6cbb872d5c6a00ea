#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>

class Navigator;

// One named route: the view drawn for it and the binding that builds its controller. The binding gets
// the route argument and returns a fresh controller for this visit (nullptr for none); the navigator
// owns it for as long as the route's entry is on the stack.
struct RouteDefinition {
    using Binding = std::function<std::unique_ptr<QObject>(Navigator &navigator, const QVariant &argument)>;

    QString name;
    QUrl view;
    Binding binding;
};
