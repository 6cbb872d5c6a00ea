#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class Navigator;

// One named route: the view drawn for it and the binding that registers its controller. The binding
// gets the route argument and returns the controller the view is given (nullptr for none).
struct RouteDefinition {
    QString name;
    QUrl view;
    std::function<QObject *(Navigator &navigator, const QVariant &argument)> binding;
};
