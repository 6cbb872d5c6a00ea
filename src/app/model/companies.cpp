/*
 * Turns back-office JSON into Company records and back; a list is read through fromJson one object
 * at a time, skipping other elements.
 */
#include "companies.h"

#include "record_json.h"

using namespace recordjson;

Company Company::fromJson(const ordered_json &object)
{
    // The values fill Company by position, so their order must match the members' declaration
    // order; two swapped texts would still compile.
    return Company{whole(object, "id"),          whole(object, "sync_user_id"), text(object, "company_name"),
                   text(object, "business_key"), text(object, "created_at"),    text(object, "updated_at")};
}

QList<Company> Company::fromListJson(const ordered_json &array)
{
    return list<Company>(array);
}

ordered_json Company::toJson() const
{
    ordered_json object = ordered_json::object();
    object["id"] = value(id);
    object["sync_user_id"] = value(syncUserId);
    object["company_name"] = value(companyName);
    object["business_key"] = value(businessKey);
    object["created_at"] = value(createdAt);
    object["updated_at"] = value(updatedAt);
    return object;
}
