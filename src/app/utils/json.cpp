#include "json.h"

const ordered_json &member(const ordered_json &object, const char *name)
{
    static const ordered_json null;
    if (!object.is_object())
        return null;
    const auto it = object.find(name);
    return it == object.end() ? null : *it;
}
