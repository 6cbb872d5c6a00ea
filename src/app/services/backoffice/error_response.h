#pragma once

#include "app/utils/json.h"

#include <QList>
#include <QString>

#include <optional>

// One entry of the back office's error body.
struct Errors {
    std::optional<QString> code;
    std::optional<QString> message;
};

// The back office's error body: {"errors": [{"code": …, "message": …}, …]}.
struct ErrorResponse {
    QList<Errors> errors;

    // Throws ApiException when an entry's code or message is neither text nor null.
    static ErrorResponse fromJson(const ordered_json &object);
    ordered_json toJson() const;
};
