#pragma once

#include <QString>

#include "app/utils/task.h"

// Whether the operating system's credential store holds the entry (service, key) in a part of it that is
// locked now, so that reading it gave nothing although it is there: on Linux, a Secret Service collection
// (the desktop keyring) not unlocked yet. Elsewhere the store is never locked while its user is logged in,
// and this is always false. Asked only after a read found nothing; answers within a second, without holding
// up the thread it is asked on.
Task<bool> keyringHoldsLocked(QString service, QString key);
