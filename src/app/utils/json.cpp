/*
 * Reads JSON without throwing on malformed text: nesting is measured in one pass, and only then
 * does the parser run.
 */
#include "json.h"

// The reference points into the object or to one shared null, so the object must outlive it.
const ordered_json &member(const ordered_json &object, const char *name)
{
    static const ordered_json null;
    if (!object.is_object())
        return null;
    const auto it = object.find(name);
    return it == object.end() ? null : *it;
}

bool jsonNestedWithin(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            // With a limit of 2, "[[1]]" passes and a third open bracket fails.
            if (++depth > limit)
                return false;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

ordered_json parseJson(std::string_view text)
{
    if (!jsonNestedWithin(text))
        return ordered_json(ordered_json::value_t::discarded);
    // The last argument turns parse exceptions off, so callers must check for a discarded value.
    return ordered_json::parse(text.begin(), text.end(), nullptr, false);
}
