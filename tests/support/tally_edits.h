#pragma once

#include "sandbox/tally_stand_in.h"

#include <QString>

#include <algorithm>
#include <string>

// Alters a voucher in the Tally stand-in as a user would: the same voucher imported again under its GUID,
// its narration marked. Tally gives it the company's next alter ID. False when there is no such voucher or
// Tally did not alter it.
inline bool alterVoucherInTally(sandbox::TallyStandIn &tally, const std::string &narration)
{
    const auto escaped = [](const std::string &text) {
        return QString::fromStdString(text).toHtmlEscaped().toStdString();
    };
    const sandbox::TallyCompany company = tally.company();
    const auto voucher =
        std::find_if(company.vouchers.begin(), company.vouchers.end(),
                     [&](const sandbox::TallyVoucher &v) { return v.narration == narration; });
    if (voucher == company.vouchers.end())
        return false;
    std::string entries;
    for (const sandbox::TallyEntry &entry : voucher->entries)
        entries += "<ALLLEDGERENTRIES.LIST><LEDGERNAME>" + escaped(entry.ledger) + "</LEDGERNAME><AMOUNT>" +
                   entry.amount + "</AMOUNT></ALLLEDGERENTRIES.LIST>";
    const std::string reply = tally.answer(
        "<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER><BODY><IMPORTDATA><REQUESTDESC>"
        "<REPORTNAME>Vouchers</REPORTNAME></REQUESTDESC><REQUESTDATA><TALLYMESSAGE><VOUCHER REMOTEID=\"" +
        voucher->guid + "\" VCHTYPE=\"" + escaped(voucher->type) + "\" ACTION=\"Alter\"><DATE>" +
        voucher->date + "</DATE><VOUCHERTYPENAME>" + escaped(voucher->type) +
        "</VOUCHERTYPENAME><VOUCHERNUMBER>" + voucher->number + "</VOUCHERNUMBER><NARRATION>" +
        escaped(narration) + "</NARRATION>" + entries +
        "</VOUCHER></TALLYMESSAGE></REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>");
    return reply.find("<ALTERED>1</ALTERED>") != std::string::npos;
}
