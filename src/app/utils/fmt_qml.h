#pragma once

#include "formatters.h"

#include <QDate>
#include <QObject>
#include <QVariant>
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
    // A typed date (as local midnight, like the calendar's), or null when it cannot be read.
    Q_INVOKABLE QVariant parseDate(const QString &text) const
    {
        const std::optional<QDate> date = Fmt::parseTypedDate(text);
        return date ? QVariant(date->startOfDay()) : QVariant();
    }
    Q_INVOKABLE QString amount(const QString &text) const { return Fmt::amount(text); }
    Q_INVOKABLE QString dateText(const QString &text) const { return Fmt::dateText(text); }
};
