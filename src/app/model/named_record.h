#pragma once

#include "record_json.h"

// Records that carry only a name and an id. Each user gets its own named type (derived from this) so a
// voucher type can never be passed where a stock group is expected.

// The order the members are written in, kept as the back office writes each record.
enum class MemberOrder {
    nameFirst, // {"name", "id"}: the lists of voucher types, stock groups and staff users
    idFirst,   // {"id", "name"}: ledgers, staff users and stock locations nested in a voucher
};

template <typename Self, MemberOrder order> struct NamedRecord {
    std::optional<QString> name;
    std::optional<qint64> id;

    static Self fromJson(const ordered_json &object)
    {
        Self record;
        record.name = recordjson::text(object, "name");
        record.id = recordjson::whole(object, "id");
        return record;
    }
    static QList<Self> fromListJson(const ordered_json &array) { return recordjson::list<Self>(array); }
    ordered_json toJson() const
    {
        ordered_json object = ordered_json::object();
        if constexpr (order == MemberOrder::nameFirst) {
            object["name"] = recordjson::value(name);
            object["id"] = recordjson::value(id);
        } else {
            object["id"] = recordjson::value(id);
            object["name"] = recordjson::value(name);
        }
        return object;
    }
};
