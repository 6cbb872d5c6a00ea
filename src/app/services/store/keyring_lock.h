#pragma once

#include <QString>

// Whether the operating system's credential store holds the entry (service, key) in a part of it that is
// locked now, so that reading it gave nothing although it is there: on Linux, a Secret Service collection
// (the desktop keyring) not unlocked yet. Elsewhere the store is never locked while its user is logged in,
// and this is always false. Asked only after a read found nothing; blocks for at most a second.
bool keyringHoldsLocked(const QString &service, const QString &key);
