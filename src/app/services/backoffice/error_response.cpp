/*
 * Converts the back office's error body to a list of code and message pairs and back. Reading
 * tolerates a body without an errors array, which gives an empty list, but one malformed entry
 * throws and discards the whole result.
 */
#include "app/services/backoffice/error_response.h"

#include <QCoreApplication>

#include "app/services/backoffice/api_exception.h"

namespace {

// Keeps null apart from empty text: null becomes nullopt, while "" stays a present, empty string.
std::optional<QString> textOrNull(const ordered_json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        throw ApiException(
            QCoreApplication::translate("ErrorResponse", "The server sent an error that could not be read."));
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

ErrorResponse ErrorResponse::fromJson(const ordered_json &object)
{
    ErrorResponse response;
    const ordered_json &errors = member(object, "errors");
    if (!errors.is_array())
        return response;
    for (const ordered_json &entry : errors) {
        if (!entry.is_object())
            throw ApiException(QCoreApplication::translate(
                "ErrorResponse", "The server sent an error that could not be read."));
        response.errors.append(
            Errors{textOrNull(member(entry, "code")), textOrNull(member(entry, "message"))});
    }
    return response;
}

ordered_json ErrorResponse::toJson() const
{
    ordered_json list = ordered_json::array();
    for (const Errors &entry : errors) {
        ordered_json item = ordered_json::object();
        // A missing code or message is written as an explicit null, which fromJson reads back as
        // nullopt, so a round trip keeps the difference.
        item["code"] = entry.code ? ordered_json(entry.code->toStdString()) : ordered_json(nullptr);
        item["message"] = entry.message ? ordered_json(entry.message->toStdString()) : ordered_json(nullptr);
        list.push_back(std::move(item));
    }
    ordered_json object = ordered_json::object();
    object["errors"] = std::move(list);
    return object;
}
