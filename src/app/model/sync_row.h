#pragma once

#include <QString>
#include <QVariantMap>

// The state of one line of a batch (a voucher type of an automatic sync, a master being uploaded).
// attention: ended without syncing because the back office refused (its reason is the detail), so
// something is left unsynced that someone has to look at.
enum class SyncState { waiting, running, done, failed, empty, attention };

// One progress line. Lines are changed by replacing their record.
struct SyncRow {
    QString label;
    SyncState state = SyncState::waiting;
    QString detail;

    // As the progress list draws it: { label, state, detail }.
    QVariantMap toVariant() const
    {
        static const char *const states[] = {"waiting", "running", "done", "failed", "empty", "attention"};
        return {{QStringLiteral("label"), label},
                {QStringLiteral("state"), QString::fromLatin1(states[static_cast<int>(state)])},
                {QStringLiteral("detail"), detail}};
    }
};
