#pragma once

#include "app/services/store/token_vault.h"

#include <QTest>
#include <QUuid>

#include "app/utils/task.h"

#include <optional>

// Whether this session has protected storage to test against: a probe entry is written, read back and
// removed. The reason when it has not.
inline std::optional<QString> protectedStorageMissing()
{
    const TokenVault probe(u"Corvane Sync test probe "_qs +
                           QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (QCoro::waitFor(probe.write(u"probe"_qs)) != TokenVault::Outcome::Done)
        return u"no protected storage here (no D-Bus session with a secret service; scripts/test provides one)"_qs;
    const TokenVault::ReadResult read = QCoro::waitFor(probe.read());
    QCoro::waitFor(probe.remove());
    if (read.outcome != TokenVault::Outcome::Done || read.token != u"probe"_qs)
        return u"the protected storage here does not give back what was written to it"_qs;
    return std::nullopt;
}

// Skips the test, saying why, when there is no protected storage; scripts/test provides one and says so
// (CORVANE_PROTECTED_STORAGE=required), and there its absence fails the test instead.
#define CORVANE_NEEDS_PROTECTED_STORAGE()                                                                    \
    do {                                                                                                     \
        if (const std::optional<QString> missing = protectedStorageMissing()) {                              \
            if (qgetenv("CORVANE_PROTECTED_STORAGE") == "required")                                          \
                QFAIL(qPrintable(*missing));                                                                 \
            QSKIP(qPrintable(*missing));                                                                     \
        }                                                                                                    \
    } while (false)
