#pragma once

#include <QString>

#include "app/utils/task.h"

#include <optional>

// The signed-in user's token in the operating system's protected credential storage, under one entry
// of the application. There is no plain-text fallback: when no protected storage is available the
// operations report it and the caller keeps the token in memory only.
class TokenVault {
public:
    // Locked: the store holds the entry but is locked now (the desktop keyring not unlocked), so it could
    // not be read.
    enum class Outcome { Done, NotFound, Unavailable, Locked };

    struct ReadResult {
        Outcome outcome = Outcome::NotFound;
        QString token;
    };

    explicit TokenVault(QString serviceName);

    QString serviceName() const { return m_service; }

    Task<ReadResult> read() const;
    Task<Outcome> write(QString token) const;
    Task<Outcome> remove() const;

private:
    QString m_service;
};
