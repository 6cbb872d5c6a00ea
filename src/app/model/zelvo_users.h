#pragma once

#include "named_record.h"

// A staff user of the back office.
struct ZelvoUser : NamedRecord<ZelvoUser, MemberOrder::nameFirst> {};
