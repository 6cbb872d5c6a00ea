/*
 * Generates a back office for the benchmarks by swapping the first demo company's vouchers for a
 * uniform generated list.
 */
#pragma once

#include "sandbox/backoffice_stand_in.h"

#include <QDate>

#include <string>

// The demo business with June 2024 holding count Sales vouchers (ids from 100001, numbers B1…) that Tally
// does not hold yet.
inline sandbox::BackOffice salesPeriod(int count)
{
    sandbox::BackOffice office = sandbox::BackOffice::demo();
    // An explicit array, so a count of 0 gives an empty list rather than JSON null.
    sandbox::ordered_json vouchers = sandbox::ordered_json::array();
    for (int i = 1; i <= count; ++i) {
        // The day stays within 1 to 30, valid for June: i = 29 gives the 30th, i = 30 the 1st.
        vouchers.push_back({{"id", 100000 + i},
                            {"voucher_type_id", 1},
                            {"voucher_number", "B" + std::to_string(i)},
                            {"voucher_date", QDate(2024, 6, 1 + i % 30).toString(Qt::ISODate).toStdString()},
                            {"debit_ledger_id", 3},
                            {"credit_ledger_id", 2},
                            {"amount", "100.00"},
                            {"user_id", 1},
                            {"tally_guid", nullptr},
                            {"tally_alter_id", nullptr}});
    }
    // Replaces the demo's own vouchers, so the company holds exactly count.
    office.companies.front().vouchers = std::move(vouchers);
    return office;
}
