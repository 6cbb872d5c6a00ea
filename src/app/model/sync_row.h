#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The state of one line of a batch (a voucher type of an automatic sync, a master being uploaded).
// attention: ended without syncing because the back office refused (its reason is the detail), so
// something is left unsynced that someone has to look at.
enum class SyncState { waiting, running, done, failed, empty, attention };

// What a line that imports into the back office posted, and what it left out as held there already.
struct ImportCounts {
    qsizetype imported = 0;
    qsizetype alreadyThere = 0;
};

// One progress line. Lines are changed by replacing their record.
struct SyncRow {
    QString label;
    SyncState state = SyncState::waiting;
    QString detail;
    std::optional<ImportCounts> counts;

    // As the progress list draws it: { label, state, detail }.
    QVariantMap toVariant() const
    {
        static const char *const states[] = {"waiting", "running", "done", "failed", "empty", "attention"};
        return {{QStringLiteral("label"), label},
                {QStringLiteral("state"), QString::fromLatin1(states[static_cast<int>(state)])},
                {QStringLiteral("detail"), detail}};
    }
};
