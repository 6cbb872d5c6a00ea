#pragma once

#include "app/utils/formatters.h"
#include "app/utils/json.h"

#include <QList>
#include <QString>

#include <optional>

// Tolerant reading and writing shared by the back office's records: every member is optional and a
// member of an unexpected kind is converted or left empty, never rejected.
namespace recordjson {

inline std::optional<QString> text(const ordered_json &object, const char *name)
{
    return asString(member(object, name));
}

inline std::optional<qint64> whole(const ordered_json &object, const char *name)
{
    return asInt(member(object, name));
}

// The member when it is a JSON object, else none.
inline const ordered_json *object(const ordered_json &object, const char *name)
{
    const ordered_json &value = member(object, name);
    return value.is_object() ? &value : nullptr;
}

// A nested record is read only from a JSON object; anything else gives nothing.
template <typename Record> std::optional<Record> nested(const ordered_json &object, const char *name)
{
    const ordered_json &value = member(object, name);
    if (!value.is_object())
        return std::nullopt;
    return Record::fromJson(value);
}

inline ordered_json value(const std::optional<QString> &text)
{
    return text ? ordered_json(text->toStdString()) : ordered_json(nullptr);
}

inline ordered_json value(const std::optional<qint64> &number)
{
    return number ? ordered_json(*number) : ordered_json(nullptr);
}

// The objects of a JSON list, in order, each read as a record; other elements are skipped.
template <typename Record> QList<Record> list(const ordered_json &array)
{
    QList<Record> records;
    if (!array.is_array())
        return records;
    for (const ordered_json &element : array) {
        if (element.is_object())
            records.append(Record::fromJson(element));
    }
    return records;
}

} // namespace recordjson
