/*
 * Keeps an in-memory company made of masters and vouchers, with lookup of masters by kind and name
 * and a ready-made sample data set. Masters and vouchers draw their guids from one shared counter,
 * so the order in which objects are added decides their identifiers. The add methods append
 * without checking for duplicates or for a parent or ledger that exists, which leaves consistency
 * to the caller.
 */
#include "tally_company.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace sandbox {

namespace {

// Tally names are compared without regard to letter case.
bool sameName(const std::string &a, const std::string &b)
{
    // The size test must come first, because std::equal reads as many characters from b as a
    // holds.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // A plain char may be negative for UTF-8 bytes, and std::tolower is undefined for
               // such values, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::string TallyCompany::nextGuid()
{
    char suffix[16];
    // Increments before formatting and pads to eight hex digits: a counter at 9 becomes 10 and
    // gives "-0000000a".
    std::snprintf(suffix, sizeof suffix, "-%08lx", ++lastObjectNumber);
    return guidPrefix + suffix;
}

TallyMaster *TallyCompany::findMaster(const std::string &kind, const std::string &name)
{
    for (TallyMaster &master : masters) {
        // Kind must match exactly while name ignores case, so "LEDGER" with "cash" finds "Cash"
        // but "ledger" does not. With duplicates, the first one added wins.
        if (master.kind == kind && sameName(master.name, name))
            return &master;
    }
    return nullptr;
}

const TallyMaster *TallyCompany::findMaster(const std::string &kind, const std::string &name) const
{
    // Casting away const is harmless because the other overload only reads, and the result becomes
    // a pointer to const again.
    return const_cast<TallyCompany *>(this)->findMaster(kind, name);
}

TallyMaster &TallyCompany::addMaster(const std::string &kind, const std::string &name,
                                     const std::string &parent)
{
    // Braced initialisation evaluates left to right, so the guid is drawn before the alter id.
    masters.push_back(TallyMaster{kind, name, parent, nextGuid(), nextAlterId()});
    return masters.back();
}

TallyVoucher &TallyCompany::addVoucher(const std::string &date, const std::string &type,
                                       const std::string &number, const std::string &narration,
                                       std::vector<TallyEntry> entries)
{
    TallyVoucher voucher;
    voucher.guid = nextGuid();
    voucher.alterId = nextAlterId();
    voucher.date = date;
    voucher.type = type;
    voucher.number = number;
    voucher.narration = narration;
    // The entries parameter is taken by value so that it can be moved here instead of copied
    // again.
    voucher.entries = std::move(entries);
    vouchers.push_back(std::move(voucher));
    return vouchers.back();
}

TallyCompany TallyCompany::demo(const std::string &name, const std::string &guidPrefix)
{
    TallyCompany company;
    company.name = name;
    company.guidPrefix = guidPrefix;
    for (const char *type :
         {"Sales", "Purchase", "Receipt", "Payment", "Journal", "Contra", "Credit Note", "Debit Note"})
        company.addMaster("VOUCHERTYPE", type, type);
    // Voucher types use their own name as parent.
    company.addMaster("VOUCHERTYPE", "Stock Journal", "Stock Journal");

    company.addMaster("GROUP", "Sundry Debtors", "\x04 Primary");
    company.addMaster("GROUP", "Sales Accounts", "\x04 Primary");
    // The space ends the hex escape; without it, the "Ca" of "Cash" would be read as further hex
    // digits.
    company.addMaster("LEDGER", "Cash", "\x04 Cash-in-Hand");
    company.addMaster("LEDGER", "Sales & Services", "Sales Accounts");
    company.addMaster("LEDGER", "Purchase Account", "Purchase Accounts");
    company.addMaster("LEDGER", "Sharma Traders", "Sundry Debtors");
    company.addMaster("LEDGER",
                      "\xE0\xA4\xB0\xE0\xA4\xBE\xE0\xA4\xAE \xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\x9F\xE0\xA5"
                      "\x8B\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\xB8",
                      "Sundry Debtors"); // "राम स्टोर्स"
    company.addMaster("LEDGER", "HDFC Bank", "Bank Accounts");
    company.addMaster("UNIT", "Nos", "");
    company.addMaster("UNIT", "MTR", "");
    company.addMaster("GODOWN", "Main Location", "");
    company.addMaster("GODOWN", "Warehouse \xE2\x82\xB9", ""); // rupee sign
    company.addMaster("STOCKGROUP", "Fabrics", "");
    company.addMaster("STOCKITEM", "Cotton Fabric", "Fabrics");
    company.addMaster("STOCKITEM", "Silk & Satin", "Fabrics");
    company.addMaster("STOCKITEM", "Buttons", "");

    // Debits are negative and credits positive, so each voucher sums to zero: -1180.00 + 1180.00.
    // This is the 26th object added, so a counter starting at zero gives the suffix "-0000001a".
    company.addVoucher("20240305", "Sales", "1", "Sales-1",
                       {{"Sharma Traders", "-1180.00"}, {"Sales & Services", "1180.00"}});
    // Numbers repeat across voucher types, so "1" identifies a voucher only together with its
    // type.
    company.addVoucher("20240305", "Receipt", "1", "Receipt-1",
                       {{"Cash", "-500.00"}, {"Sharma Traders", "500.00"}});
    company.addVoucher("20240401", "Sales", "2", "Sales-2",
                       {{"Cash", "-250.00"}, {"Sales & Services", "250.00"}});
    company.addVoucher("20240415", "Payment", "1", "Payment-1",
                       {{"Purchase Account", "-75.50"}, {"HDFC Bank", "75.50"}});
    return company;
}

} // namespace sandbox
