#pragma once

#include "backoffice_stand_in.h"
#include "tally_company.h"

namespace sandbox {

// Books that have drifted apart in June 2024, one voucher of each kind a reconciliation tells: the Tally
// company gets vouchers (one entered by hand, one altered after it was sent) and the back office's first
// company references to some of them (one to a voucher Tally no longer holds). For the demo, the
// screenshots and the tests.
//   Sales-17  in step (Tally keeps its ledger lines in the other order)
//   Sales-18  differs: Cash 250.50 in the back office, 205.50 in Tally
//   Sales-20  changed in Tally after it was sent: 2,360.00 became 2,630.00
//   Sales-21  gone from Tally: its stored GUID names nothing
//   Receipt-5 and the stock transfer ST-1: not in Tally
//   Sales-22  only in Tally
void addDrift(TallyCompany &tally, BackOffice &office);

} // namespace sandbox
