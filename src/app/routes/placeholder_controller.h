#pragma once

#include "route_controller.h"

#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// Stands for a screen that is not built yet: the page only names its route and argument.
class PlaceholderController : public RouteController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the route table")
    Q_PROPERTY(QString routeName READ routeName CONSTANT)
    Q_PROPERTY(QString argumentText READ argumentText CONSTANT)

public:
    PlaceholderController(QString routeName, QVariant argument, QObject *parent = nullptr)
        : RouteController(parent)
        , m_routeName(std::move(routeName))
        , m_argument(std::move(argument))
    {
    }

    QString routeName() const { return m_routeName; }
    QString argumentText() const
    {
        // The voucher screens take a map; what names the company there is its business key.
        if (m_argument.typeId() == QMetaType::QVariantMap)
            return m_argument.toMap().value(QStringLiteral("businessKey")).toString();
        return m_argument.toString();
    }

private:
    QString m_routeName;
    QVariant m_argument;
};
