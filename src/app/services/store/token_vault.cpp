#include "app/services/store/token_vault.h"

#include "app/services/store/keyring_lock.h"

#include "app/utils/later_ptr.h"

#include <QCoro/QCoroSignal>
#include <QLoggingCategory>

#include <qt6keychain/keychain.h>

#include <memory>

Q_LOGGING_CATEGORY(lcVault, "corvane.keychain")

namespace {

const QString tokenKey = QStringLiteral("token");

// The job is let go with deleteLater: the coroutine that awaits it resumes inside its finished signal.
template <typename Job> LaterPtr<Job> makeJob(const QString &service)
{
    LaterPtr<Job> job(new Job(service));
    job->setAutoDelete(false);
    job->setKey(tokenKey);
    return job;
}

// Runs a keychain job to its end and maps its error to what the caller can act on.
Task<TokenVault::Outcome> run(QKeychain::Job *job)
{
    job->start();
    auto awaited = qCoro(job, &QKeychain::Job::finished);
    co_await awaited;
    switch (job->error()) {
    case QKeychain::NoError:
        co_return TokenVault::Outcome::Done;
    case QKeychain::EntryNotFound:
        co_return TokenVault::Outcome::NotFound;
    default:
        // The error text names the backend's problem, never the secret.
        qCWarning(lcVault) << "Protected storage failed:" << job->errorString();
        co_return TokenVault::Outcome::Unavailable;
    }
}

} // namespace

TokenVault::TokenVault(QString serviceName)
    : m_service(std::move(serviceName))
{
}

Task<TokenVault::ReadResult> TokenVault::read() const
{
    const QString service = m_service; // (the vault may be gone once the store has answered)
    const auto job = makeJob<QKeychain::ReadPasswordJob>(service);
    auto awaited = run(job.get());
    Outcome outcome = co_await awaited;
    // A locked store answers as if it held nothing.
    if (outcome == Outcome::NotFound) {
        auto asking = keyringHoldsLocked(service, tokenKey);
        const bool locked = co_await asking;
        if (locked)
            outcome = Outcome::Locked;
    }
    co_return ReadResult{outcome, outcome == Outcome::Done ? job->textData() : QString()};
}

Task<TokenVault::Outcome> TokenVault::write(QString token) const
{
    const auto job = makeJob<QKeychain::WritePasswordJob>(m_service);
    job->setTextData(token);
    auto awaited = run(job.get());
    co_return co_await awaited;
}

Task<TokenVault::Outcome> TokenVault::remove() const
{
    const auto job = makeJob<QKeychain::DeletePasswordJob>(m_service);
    auto awaited = run(job.get());
    const Outcome outcome = co_await awaited;
    // Nothing to delete is as good as deleted.
    co_return outcome == Outcome::NotFound ? Outcome::Done : outcome;
}
