#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <utility>

// The entries of a drop-down in order: each a value (what is stored) and the label shown.
using Choices = QList<std::pair<QString, QString>>;

// As the kit's AppDropdown takes them: [{ value, label }].
inline QVariantList choiceList(const Choices &choices)
{
    QVariantList list;
    list.reserve(choices.size());
    for (const auto &[value, label] : choices)
        list.append(QVariantMap{{QStringLiteral("value"), value}, {QStringLiteral("label"), label}});
    return list;
}
