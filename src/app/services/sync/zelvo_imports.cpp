/*
 * Runs back-office imports one call at a time through post and keeps their state per company in a
 * single shared instance. post counts the import in m_running, awaits it, then files the outcome
 * in m_untold and emits importEnded; ended waits on that signal, and takeUntold hands the outcome
 * out once.
 */
#include "app/services/sync/zelvo_imports.h"

#include "app/services/backoffice/api_exception.h"
#include "app/services/backoffice/tally_service.h"
#include "app/services/net/writes_in_flight.h"
#include "app/utils/snack_bar.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>

ZelvoImports &ZelvoImports::instance()
{
    static ZelvoImports imports;
    return imports;
}

Task<ZelvoImports::Outcome> ZelvoImports::post(QPointer<TallyService> service, QString businessKey,
                                               QString zelvoTypeId, QByteArray xml,
                                               std::unique_ptr<QLockFile> lock, QString doneText,
                                               QString what)
{
    const WritesInFlight::Guard writing; // a sign-out waits for it, and hears how it ended
    ZelvoImports &imports = instance();
    ++imports.m_running[businessKey];
    // A new import discards the previous outcome, even one nobody was told.
    imports.m_untold.remove(businessKey);
    Outcome outcome;
    try {
        if (!service) // (the application is closing)
            throw ApiException(QCoreApplication::translate("ZelvoImports", "The application is closing."));
        auto importing = service->importVouchers(businessKey, zelvoTypeId, std::move(xml));
        co_await importing;
        outcome = {true, QCoreApplication::translate("ZelvoImports", "Imported"), doneText};
    } catch (const std::exception &e) {
        outcome = {false, QCoreApplication::translate("ZelvoImports", "Import failed"), errorText(e)};
    }
    lock.reset();
    // A count, not a flag: with two imports under the same key, the first to end leaves 1 and the
    // company still reads as running.
    if (--imports.m_running[businessKey] <= 0)
        imports.m_running.remove(businessKey);
    // Count and outcome are both updated before importEnded is emitted, so whoever it wakes finds
    // them current.
    imports.m_untold.insert(businessKey, outcome);
    WritesInFlight::instance().report(
        QCoreApplication::translate("ZelvoImports", "%1: %2").arg(what, outcome.message));
    Q_EMIT imports.importEnded(businessKey);
    co_return outcome;
}

Task<std::optional<ZelvoImports::Outcome>> ZelvoImports::ended(QString businessKey)
{
    // The signal fires for any company, so the state is tested again after each one.
    while (running(businessKey)) {
        auto ending = qCoro(this, &ZelvoImports::importEnded);
        const QString key = co_await ending;
        Q_UNUSED(key);
    }
    // Copies the outcome and leaves it untold; only takeUntold removes it.
    co_return m_untold.contains(businessKey) ? std::optional<Outcome>(m_untold.value(businessKey))
                                             : std::nullopt;
}

std::optional<ZelvoImports::Outcome> ZelvoImports::takeUntold(const QString &businessKey)
{
    if (!m_untold.contains(businessKey))
        return std::nullopt;
    return m_untold.take(businessKey);
}
