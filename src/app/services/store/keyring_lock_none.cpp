#include "app/services/store/keyring_lock.h"

// Windows' Credential Manager and macOS' Keychain are open while their user is logged in.
bool keyringHoldsLocked(const QString &, const QString &)
{
    return false;
}
