#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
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

// Each name once, in its first place, as both value and label.
inline Choices nameChoices(const QStringList &names)
{
    Choices options;
    QSet<QString> listed;
    for (const QString &name : names) {
        if (!listed.contains(name)) {
            listed.insert(name);
            options.append({name, name});
        }
    }
    return options;
}
