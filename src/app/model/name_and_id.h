#pragma once

#include "record_json.h"

// Records that carry only a name and an id. Each user gets its own named type (derived from these)
// so a voucher type can never be passed where a stock group is expected.

// Written as {"name", "id"}: the back office's lists of voucher types, stock groups and staff users.
template <typename Self> struct NameAndId {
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
        object["name"] = recordjson::value(name);
        object["id"] = recordjson::value(id);
        return object;
    }
};

// Written as {"id", "name"}: ledgers, staff users and stock locations nested in a voucher.
template <typename Self> struct IdAndName {
    std::optional<qint64> id;
    std::optional<QString> name;

    static Self fromJson(const ordered_json &object)
    {
        Self record;
        record.id = recordjson::whole(object, "id");
        record.name = recordjson::text(object, "name");
        return record;
    }
    static QList<Self> fromListJson(const ordered_json &array) { return recordjson::list<Self>(array); }
    ordered_json toJson() const
    {
        ordered_json object = ordered_json::object();
        object["id"] = recordjson::value(id);
        object["name"] = recordjson::value(name);
        return object;
    }
};
