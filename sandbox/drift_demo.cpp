/*
 * Plants a fixed set of mismatches in a Tally company and in the back office's first company,
 * changing both in place. The Tally vouchers come first, because the GUIDs and alter IDs they
 * receive are then copied into the back-office records. Those records have fixed ids, so a second
 * call on the same books would repeat 105 and 106.
 */
#include "drift_demo.h"

namespace sandbox {

void addDrift(TallyCompany &tally, BackOffice &office)
{
    // Throws std::out_of_range when the office has no company, before Tally is touched.
    BackOffice::Company &books = office.companies.at(0);

    // (Copies: adding a voucher moves the ones before it.)
    const TallyVoucher inStep =
        tally.addVoucher("20240610", "Sales", "17", "Sales-17",
                         {{"Sales & Services", "1180.00"}, {"Sharma Traders", "-1180.00"}});
    // No record below is given this voucher's GUID.
    tally.addVoucher("20240611", "Sales", "18", "Sales-18",
                     {{"Cash", "-205.50"}, {"Sales & Services", "205.50"}});
    TallyVoucher &sent = tally.addVoucher("20240620", "Sales", "20", "Sales-20",
                                          {{"Sharma Traders", "-2360.00"}, {"Sales & Services", "2360.00"}});
    // Kept before the edit overwrites it: record 105 must carry the alter ID from the time of
    // sending.
    const long sentAlterId = sent.alterId;
    sent.entries = {{"Sharma Traders", "-2630.00"}, {"Sales & Services", "2630.00"}};
    sent.alterId = tally.nextAlterId(); // edited in Tally after it was sent
    // Copied before the next addVoucher, which can leave the reference dangling.
    const TallyVoucher changed = sent;
    tally.addVoucher("20240625", "Sales", "22", "Sales-22",
                     {{"Cash", "-999.00"}, {"Sales & Services", "999.00"}});
    // Uses up a GUID without adding a voucher, so no voucher here carries it.
    const std::string goneGuid = tally.nextGuid(); // given once, and the voucher deleted since

    // Without a record 101 nothing is linked, and no error is raised.
    for (ordered_json &voucher : books.vouchers) {
        if (voucher.value("id", 0) == 101) {
            voucher["tally_guid"] = inStep.guid;
            voucher["tally_alter_id"] = std::to_string(inStep.alterId);
        }
    }
    // Still holds 2360.00 and the old alter ID, while Tally has 2630.00 under the same GUID.
    books.vouchers.push_back(ordered_json{{"id", 105},
                                          {"voucher_type_id", 1},
                                          {"voucher_number", "20"},
                                          {"voucher_date", "2024-06-20"},
                                          {"debit_ledger_id", 3},
                                          {"credit_ledger_id", 2},
                                          {"amount", "2360.00"},
                                          {"user_id", 1},
                                          {"tally_guid", changed.guid},
                                          {"tally_alter_id", std::to_string(sentAlterId)}});
    books.vouchers.push_back(ordered_json{{"id", 106},
                                          {"voucher_type_id", 1},
                                          {"voucher_number", "21"},
                                          {"voucher_date", "2024-06-22"},
                                          {"debit_ledger_id", 1},
                                          {"credit_ledger_id", 2},
                                          {"amount", "640.00"},
                                          {"user_id", 2},
                                          {"tally_guid", goneGuid},
                                          {"tally_alter_id", std::to_string(tally.nextAlterId())}});
    // Replaces the items of every stock voucher with one line: 10 × 450.00 = 4500.00.
    for (ordered_json &stock : books.stockVouchers)
        stock["items"] = ordered_json::array({{{"name", "Cotton Fabric"},
                                               {"quantity", "10"},
                                               {"unit", "Nos"},
                                               {"rate", "450.00"},
                                               {"amount", "4500.00"}}});
}

} // namespace sandbox
