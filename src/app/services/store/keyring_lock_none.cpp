#include "app/services/store/keyring_lock.h"

// Windows' Credential Manager and macOS' Keychain are open while their user is logged in.
Task<bool> keyringHoldsLocked(QString, QString)
{
    co_return false;
}
