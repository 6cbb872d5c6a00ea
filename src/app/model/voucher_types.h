#pragma once

#include "name_and_id.h"

// A back-office voucher type.
struct VoucherTypes : NameAndId<VoucherTypes> {};
