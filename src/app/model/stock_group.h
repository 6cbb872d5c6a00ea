#pragma once

#include "named_record.h"

// A back-office stock group.
struct StockGroup : NamedRecord<StockGroup, MemberOrder::nameFirst> {};
