#pragma once

#include <nlohmann/json.hpp>

// Keeps the order of object members, which the back office's replies and our stored settings rely on.
using ordered_json = nlohmann::ordered_json;

// A member of a JSON object; JSON null when the value is not an object or has no such member.
const ordered_json &member(const ordered_json &object, const char *name);
