#pragma once

#include "formatters.h"

#include <QDate>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The formatting helpers as views see them.
class FmtQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Fmt)
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString date(const QDate &date) const
    {
        return date.isValid() ? Fmt::date(date.startOfDay()) : QString();
    }
    Q_INVOKABLE QString amount(const QString &text) const { return Fmt::amount(text); }
    Q_INVOKABLE QString dateText(const QString &text) const { return Fmt::dateText(text); }
};
