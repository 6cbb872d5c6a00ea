#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

// Keeps the order of object members, which the back office's replies and our stored settings rely on.
using ordered_json = nlohmann::ordered_json;

// A member of a JSON object; JSON null when the value is not an object or has no such member.
const ordered_json &member(const ordered_json &object, const char *name);

// The deepest nesting of arrays and objects accepted from outside (replies, the settings file). Deeper
// input is refused before it is parsed: copying or printing such a document recurses once per level and
// would overflow the stack long before any legitimate reply comes near this.
inline constexpr int maxJsonDepth = 256;

// Whether no array or object in the text is nested deeper than the limit (strings are skipped). Linear.
bool jsonNestedWithin(std::string_view text, int limit = maxJsonDepth);

// Parses the text; a discarded value when it is not JSON or is nested deeper than maxJsonDepth.
ordered_json parseJson(std::string_view text);
