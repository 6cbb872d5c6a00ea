#pragma once

#include "app/utils/json.h"

#include <QList>
#include <QString>

#include <optional>

// A company the signed-in user may sync.
// (Formerly `Companies`: it is one.)
struct Company {
    std::optional<qint64> id;
    std::optional<qint64> syncUserId;
    std::optional<QString> companyName;
    std::optional<QString> businessKey;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    static Company fromJson(const ordered_json &object);
    static QList<Company> fromListJson(const ordered_json &array);
    ordered_json toJson() const;
};
