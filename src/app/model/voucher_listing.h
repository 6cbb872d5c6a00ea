#pragma once

#include "app/model/inventory_vouchers.h"
#include "app/model/voucher.h"

#include <QList>

#include <memory>
#include <optional>
#include <string_view>

// A period's voucher listing from the back office, read straight into records: its own members (status,
// message, is_inventory) as JSON with "data" emptied, and the vouchers in "data" as records. Each voucher
// becomes a record as soon as it has been read, so tens of MB of listing are never held as JSON at once.
struct VoucherListing {
    ordered_json head;
    bool inventory = false;
    QList<std::shared_ptr<Voucher>> vouchers; // accounting vouchers, when not inventory
    QList<InventoryVoucher> stockVouchers;    // when inventory

    // What of each accounting voucher is read: all of it, or only its id and Tally references (what a
    // look at which Tally vouchers the back office holds needs, for a fraction of the work).
    enum class Part { whole, references };

    // Reads the listing exactly as parsing it whole and reading each object of "data" with fromJson
    // would; nothing when the text is not a JSON object (or is nested too deep). With Part::references,
    // accounting vouchers carry only their id and references (the slower way, taken for what simdjson
    // does not read, gives whole records).
    static std::optional<VoucherListing> read(std::string_view text, Part part = Part::whole);
    // The same, read as it is parsed with nlohmann::json alone (what read() falls back to).
    static std::optional<VoucherListing> readStreamed(std::string_view text);
};
