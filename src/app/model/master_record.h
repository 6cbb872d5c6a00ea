/*
 * Gives each master type its members and JSON conversions by taking the derived type as Self, so
 * that reading returns that type and not this base. Reading a list calls Self::fromJson for each
 * object in it.
 */
#pragma once

#include "record_json.h"

// A back-office master (ledger or stock item) with the Tally references stored against it.
template <typename Self> struct MasterRecord {
    std::optional<QString> name;
    std::optional<qint64> id;
    std::optional<QString> tallyGuid;
    std::optional<QString> tallyAlterId;

    static Self fromJson(const ordered_json &object)
    {
        Self record;
        record.name = recordjson::text(object, "name");
        record.id = recordjson::whole(object, "id");
        record.tallyGuid = recordjson::text(object, "tally_guid");
        record.tallyAlterId = recordjson::text(object, "tally_alter_id");
        return record;
    }
    static QList<Self> fromListJson(const ordered_json &array) { return recordjson::list<Self>(array); }
    // Empty members are written as null, so all four keys are present, in this order.
    ordered_json toJson() const
    {
        ordered_json object = ordered_json::object();
        object["name"] = recordjson::value(name);
        object["id"] = recordjson::value(id);
        object["tally_guid"] = recordjson::value(tallyGuid);
        object["tally_alter_id"] = recordjson::value(tallyAlterId);
        return object;
    }
};
