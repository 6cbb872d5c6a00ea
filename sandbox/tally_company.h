#pragma once

#include <string>
#include <vector>

namespace sandbox {

// One ledger line of a voucher.
struct TallyEntry {
    std::string ledger;
    std::string amount; // signed, debits negative, as Tally writes them
};

// One inventory line of a voucher. Quantities and rates as Tally writes them (" 10.00 Nos", "450.00/Nos").
struct TallyStockLine {
    std::string item;
    std::string godown; // empty: Tally's own main location
    std::string quantity;
    std::string rate;
    std::string amount;
    bool inward = true;
};

struct TallyVoucher {
    std::string guid;
    long alterId = 0;
    std::string date; // yyyyMMdd
    std::string type;
    std::string number;
    std::string narration;
    std::vector<TallyEntry> entries;
    std::vector<TallyStockLine> stock;
};

// A master of any kind: LEDGER, STOCKITEM, GROUP, UNIT, GODOWN, STOCKGROUP, VOUCHERTYPE, COSTCENTRE.
struct TallyMaster {
    std::string kind;
    std::string name;
    std::string parent;
    std::string guid;
    long alterId = 0;
};

// The stand-in's company, entirely in memory.
struct TallyCompany {
    std::string name = "Demo Traders";
    std::string guidPrefix = "5f1c2a90-7d4e-4b1a-9c3e-2b7d8e6f4a11";
    long lastAlterId = 100;
    long lastObjectNumber = 0x20;
    std::vector<TallyMaster> masters;
    std::vector<TallyVoucher> vouchers;

    // A small trading company: voucher types (one of them a stock journal), ledgers, stock items,
    // units, godowns and a few vouchers, with the non-ASCII names and ampersands real books have.
    // Another company loaded beside it gets its own name and GUIDs.
    static TallyCompany demo(const std::string &name = "Demo Traders",
                             const std::string &guidPrefix = "5f1c2a90-7d4e-4b1a-9c3e-2b7d8e6f4a11");

    std::string nextGuid();
    long nextAlterId() { return ++lastAlterId; }

    TallyMaster *findMaster(const std::string &kind, const std::string &name);
    const TallyMaster *findMaster(const std::string &kind, const std::string &name) const;
    TallyMaster &addMaster(const std::string &kind, const std::string &name, const std::string &parent);
    TallyVoucher &addVoucher(const std::string &date, const std::string &type, const std::string &number,
                             const std::string &narration, std::vector<TallyEntry> entries);
};

} // namespace sandbox
