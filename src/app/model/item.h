#pragma once

#include "master_record.h"

// A back-office stock-item master.
struct Item : MasterRecord<Item> {};
