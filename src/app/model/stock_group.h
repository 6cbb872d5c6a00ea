#pragma once

#include "name_and_id.h"

// A back-office stock group.
struct StockGroup : NameAndId<StockGroup> {};
