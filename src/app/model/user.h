/*
 * Holds the user's name and token, either of which may be absent, and their JSON conversions.
 */
#pragma once

#include "app/utils/json.h"

#include <QString>

#include <optional>

// The signed-in user.
struct User {
    std::optional<QString> name;
    std::optional<QString> token;

    static User fromJson(const ordered_json &object);
    ordered_json toJson() const;
};
