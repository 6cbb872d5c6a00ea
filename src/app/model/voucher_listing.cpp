#include "voucher_listing.h"

#include "record_reading.h"

#include <simdjson.h>

#include <string>
#include <vector>

// The members of an object of a listing parsed with simdjson, read as reading the same object parsed
// with nlohmann::json would: of two members of one name the later counts, and a value of another kind
// than expected (a number for a text, a text for a number, a list, …) is read from its own JSON by the
// usual conversions, so both ways agree to the letter.
namespace parsedlisting {

struct Object {
    simdjson::dom::object members;
};

std::optional<simdjson::dom::element> last(const Object &source, std::string_view name)
{
    std::optional<simdjson::dom::element> found;
    for (const simdjson::dom::key_value_pair field : source.members) {
        if (field.key == name)
            found = field.value;
    }
    return found;
}

ordered_json asJson(const simdjson::dom::element &value)
{
    return ordered_json::parse(simdjson::minify(value));
}

std::optional<QString> text(const Object &source, const char *name)
{
    const std::optional<simdjson::dom::element> value = last(source, name);
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_string()) {
        const std::string_view utf8 = value->get_string().value_unsafe();
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    }
    return asString(asJson(*value));
}

std::optional<qint64> whole(const Object &source, const char *name)
{
    const std::optional<simdjson::dom::element> value = last(source, name);
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_int64())
        return value->get_int64().value_unsafe();
    return asInt(asJson(*value));
}

std::optional<Object> object(const Object &source, const char *name)
{
    const std::optional<simdjson::dom::element> value = last(source, name);
    if (!value || !value->is_object())
        return std::nullopt;
    return Object{value->get_object().value_unsafe()};
}

} // namespace parsedlisting

namespace {

using DomBuilder = nlohmann::detail::json_sax_dom_parser<ordered_json>;

bool inventoryFlag(const ordered_json &head)
{
    const ordered_json &flag = member(head, "is_inventory");
    return flag.is_boolean() && flag.get<bool>();
}

// Builds the listing's own members as JSON and hands each element of its top-level "data" list, as JSON
// of its own, to the records as soon as it ends. Which records ("is_inventory") is the flag as it stands
// when the list starts; should it be missing then or change later, the caller reads the whole text
// instead (no back office writes it so).
class ListingReader {
public:
    using number_integer_t = ordered_json::number_integer_t;
    using number_unsigned_t = ordered_json::number_unsigned_t;
    using number_float_t = ordered_json::number_float_t;
    using string_t = ordered_json::string_t;
    using binary_t = ordered_json::binary_t;

    explicit ListingReader(VoucherListing &listing)
        : m_listing(listing)
        , m_head(listing.head, false)
    {
    }

    // Whether the records were made by the flag the listing ends with.
    bool madeRight() const { return !m_dataSeen || m_inventoryAtData == inventoryFlag(m_listing.head); }

    bool null()
    {
        return scalar([](auto &to) { return to.null(); });
    }
    bool boolean(bool value)
    {
        return scalar([value](auto &to) { return to.boolean(value); });
    }
    bool number_integer(number_integer_t value)
    {
        return scalar([value](auto &to) { return to.number_integer(value); });
    }
    bool number_unsigned(number_unsigned_t value)
    {
        return scalar([value](auto &to) { return to.number_unsigned(value); });
    }
    bool number_float(number_float_t value, const string_t &text)
    {
        return scalar([value, &text](auto &to) { return to.number_float(value, text); });
    }
    bool string(string_t &value)
    {
        return scalar([&value](auto &to) { return to.string(value); });
    }
    bool binary(binary_t &value)
    {
        return scalar([&value](auto &to) { return to.binary(value); });
    }

    bool start_object(std::size_t size)
    {
        ++m_depth;
        if (!startElement())
            return m_element ? m_element->start_object(size) : m_head.start_object(size);
        return m_element->start_object(size);
    }
    bool end_object()
    {
        const bool ok = m_element ? m_element->end_object() : m_head.end_object();
        --m_depth;
        endElement();
        return ok;
    }
    bool start_array(std::size_t size)
    {
        ++m_depth;
        if (startElement())
            return m_element->start_array(size);
        if (m_element)
            return m_element->start_array(size);
        if (m_depth == 2 && m_dataKey) {
            // The listing's list: its elements are read one at a time, the head keeps it empty.
            m_inData = true;
            m_dataSeen = true;
            m_inventoryAtData = inventoryFlag(m_listing.head);
        }
        return m_head.start_array(size);
    }
    bool end_array()
    {
        const bool ok = m_element ? m_element->end_array() : m_head.end_array();
        if (!m_element && m_inData && m_depth == 2)
            m_inData = false;
        --m_depth;
        endElement();
        return ok;
    }
    bool key(string_t &name)
    {
        if (m_element)
            return m_element->key(name);
        if (m_depth == 1) {
            m_dataKey = name == "data";
            if (m_dataKey) {
                // A later "data" takes the place of an earlier one, as in JSON.
                m_listing.vouchers.clear();
                m_listing.stockVouchers.clear();
            }
        }
        return m_head.key(name);
    }
    bool parse_error(std::size_t position, const std::string &token, const nlohmann::detail::exception &error)
    {
        return m_head.parse_error(position, token, error);
    }

private:
    // A value directly in the listing's list starts an element of its own.
    bool startElement()
    {
        if (m_element || !m_inData || m_depth != 3)
            return false;
        m_elementValue = ordered_json();
        m_element.emplace(m_elementValue, false);
        return true;
    }
    // An element that ended (its depth left) becomes a record; one that is no object is skipped.
    void endElement()
    {
        if (!m_element || m_depth != 2)
            return;
        m_element.reset();
        if (m_elementValue.is_object()) {
            if (m_inventoryAtData)
                m_listing.stockVouchers.append(InventoryVoucher::fromJson(m_elementValue));
            else
                m_listing.vouchers.append(std::make_shared<Voucher>(Voucher::fromJson(m_elementValue)));
        }
        m_elementValue = ordered_json();
    }
    template <typename Event> bool scalar(const Event &event)
    {
        if (m_element)
            return event(*m_element);
        if (m_inData && m_depth == 2)
            return true; // an element that is no object: skipped, as when reading the list
        return event(m_head);
    }

    VoucherListing &m_listing;
    DomBuilder m_head;
    std::optional<DomBuilder> m_element;
    ordered_json m_elementValue;
    int m_depth = 0;
    bool m_dataKey = false;
    bool m_inData = false;
    bool m_dataSeen = false;
    bool m_inventoryAtData = false;
};

// The listing parsed whole with simdjson (many times faster than reading it with nlohmann::json) and read
// from that; nothing when simdjson does not take the text, which is then read the slower way (it decides
// what is refused, and reads what simdjson does not: integers past 64 bits, for one).
std::optional<std::optional<VoucherListing>> readParsed(std::string_view text, VoucherListing::Part part)
{
    simdjson::dom::parser parser;
    const simdjson::padded_string padded(text);
    simdjson::dom::element root;
    if (parser.parse(padded).get(root) != simdjson::SUCCESS)
        return std::nullopt;
    if (!root.is_object())
        return std::optional<VoucherListing>(); // JSON, but no listing
    VoucherListing listing;
    listing.head = ordered_json::object();
    std::optional<simdjson::dom::array> data;
    const simdjson::dom::object members = root.get_object().value_unsafe();
    for (const simdjson::dom::key_value_pair field : members) {
        // Of two members of one name the later counts, in the place of the first, as in nlohmann::json.
        const std::string key(field.key);
        if (key == "data") {
            data.reset();
            if (field.value.is_array()) {
                data = field.value.get_array().value_unsafe();
                listing.head[key] = ordered_json::array();
                continue;
            }
        }
        listing.head[key] = parsedlisting::asJson(field.value);
    }
    listing.inventory = inventoryFlag(listing.head);
    if (data) {
        for (const simdjson::dom::element element : *data) {
            if (!element.is_object())
                continue;
            const parsedlisting::Object source{element.get_object().value_unsafe()};
            if (listing.inventory)
                listing.stockVouchers.append(recordreading::inventoryVoucher(source));
            else if (part == VoucherListing::Part::references)
                listing.vouchers.append(std::make_shared<Voucher>(recordreading::voucherReferences(source)));
            else
                listing.vouchers.append(std::make_shared<Voucher>(recordreading::voucher(source)));
        }
    }
    return listing;
}

} // namespace

std::optional<VoucherListing> VoucherListing::read(std::string_view text, Part part)
{
    if (!jsonNestedWithin(text))
        return std::nullopt;
    if (std::optional<std::optional<VoucherListing>> parsed = readParsed(text, part))
        return std::move(*parsed);
    return readStreamed(text);
}

std::optional<VoucherListing> VoucherListing::readStreamed(std::string_view text)
{
    if (!jsonNestedWithin(text))
        return std::nullopt;
    VoucherListing listing;
    bool madeRight = false;
    {
        ListingReader reader(listing);
        if (!ordered_json::sax_parse(text.begin(), text.end(), &reader) || listing.head.is_discarded())
            return std::nullopt;
        madeRight = reader.madeRight();
    }
    if (!listing.head.is_object())
        return std::nullopt;
    listing.inventory = inventoryFlag(listing.head);
    if (!madeRight) {
        // The flag came after the list, or changed: the whole text is read as JSON.
        ordered_json whole = parseJson(text);
        VoucherListing again;
        again.inventory = inventoryFlag(whole);
        if (member(whole, "data").is_array()) {
            if (again.inventory) {
                again.stockVouchers = InventoryVoucher::fromListJson(whole["data"]);
            } else {
                for (Voucher &voucher : Voucher::fromListJson(whole["data"]))
                    again.vouchers.append(std::make_shared<Voucher>(std::move(voucher)));
            }
            whole["data"] = ordered_json::array();
        }
        again.head = std::move(whole);
        return again;
    }
    return listing;
}
