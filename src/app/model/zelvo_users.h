#pragma once

#include "name_and_id.h"

// A staff user of the back office.
struct ZelvoUser : NameAndId<ZelvoUser> {};
