#pragma once

#include "master_record.h"

// A back-office ledger master (the ledger nested in a voucher is VoucherLedger).
struct Ledger : MasterRecord<Ledger> {};
