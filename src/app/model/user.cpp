/*
 * Reads and writes the user's name and token as JSON; an empty one is written as null.
 */
#include "user.h"

#include "record_json.h"

User User::fromJson(const ordered_json &object)
{
    return User{recordjson::text(object, "name"), recordjson::text(object, "token")};
}

ordered_json User::toJson() const
{
    ordered_json object = ordered_json::object();
    object["name"] = recordjson::value(name);
    object["token"] = recordjson::value(token);
    return object;
}
