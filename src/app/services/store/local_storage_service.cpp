/*
 * Keeps the user's settings in a JSON store and the sign-in token in a separate vault, with a copy
 * of the token in memory. Reads and writes of settings go through box(), while token changes
 * update the copy at once and queue a vault operation that runs later. init() has to finish before
 * a token saved by an earlier run is seen; until then a stored user reads as signed out.
 * Per-company settings share the one store, told apart by a key made of a prefix and the business
 * key.
 */
#include "app/services/store/local_storage_service.h"

#include "app/utils/detached.h"

#include <QFileInfo>

#include <QPointer>

#include "app/utils/formatters.h"

#include <QCoro/QCoroSignal>

namespace {

const std::string currentUserKey = "CURRENT_USER";
const std::string currentUserTypeKey = "CURRENT_USER_TYPE";
const std::string tallyPortPrefix = "TALLY_PORT_";
const std::string tallyCompanyPrefix = "TALLY_COMPANY_";
const std::string zelvoVoucherTypesPrefix = "ZELVO_VOUCHER_TYPES_";
const std::string tallyVoucherTypesPrefix = "TALLY_VOUCHER_TYPES_";
const std::string requireDataFromTallyKey = "REQUIRE_DATA_FROM_TALLY";

constexpr int defaultTallyPort = 9000;

// Prefix and business key are joined as they are: "TALLY_PORT_" and "42" give "TALLY_PORT_42".
// Changing a prefix orphans the values already saved under it.
std::string keyFor(const std::string &prefix, const QString &businessKey)
{
    return prefix + businessKey.toStdString();
}

bool isPort(qint64 value)
{
    return value >= 1 && value <= 65535;
}

} // namespace

LocalStorageService::LocalStorageService(QString appVersion, QString storePath, QString tokenEntry,
                                         QObject *parent)
    : QObject(parent)
    , m_appVersion(std::move(appVersion))
    , m_storePath(std::move(storePath))
    , m_vault(std::move(tokenEntry))
{
}

LocalStorageService::~LocalStorageService() = default;

Task<> LocalStorageService::init()
{
    // Opens the store before the first wait, so the settings file is loaded even while the vault
    // is slow to answer.
    box();
    QPointer<LocalStorageService> guard(this);
    auto awaited = m_vault.read();
    const TokenVault::ReadResult result = co_await awaited;
    // The service may have been destroyed during the wait; no member may be touched before this
    // check.
    if (!guard)
        co_return;
    if (result.outcome == TokenVault::Outcome::Unavailable || result.outcome == TokenVault::Outcome::Locked) {
        m_vaultAvailable = false;
        m_vaultLocked = result.outcome == TokenVault::Outcome::Locked;
        // Telling the user only makes sense when there is a session that will be lost.
        if (box().read(currentUserKey).is_object())
            noteVaultOutcome(result.outcome);
    }
    // A token set while the read was under way is newer than the stored one.
    if (!m_token && result.outcome == TokenVault::Outcome::Done && !result.token.isEmpty())
        m_token = result.token;
}

// The store is created on first use, and its constructor reads the file on the calling thread.
JsonStore &LocalStorageService::box()
{
    if (!m_box) {
        // The store reports from its writer thread; the user hears of it here, on this one.
        QPointer<LocalStorageService> self(this);
        m_box = std::make_unique<JsonStore>(m_storePath, [self](const QString &reason) {
            QMetaObject::invokeMethod(
                self,
                [self, reason] {
                    if (self)
                        self->noteSaveFailure(reason);
                },
                Qt::QueuedConnection);
        });
    }
    return *m_box;
}

void LocalStorageService::noteSaveFailure(const QString &reason)
{
    // Told once for the life of the service, or a disk that stays full would bring a message with
    // every save.
    if (m_saveFailureReported)
        return;
    m_saveFailureReported = true;
    Q_EMIT saveFailed(tr("Settings could not be saved: %1").arg(reason));
}

std::optional<User> LocalStorageService::user()
{
    const ordered_json &stored = box().read(currentUserKey);
    if (!stored.is_object())
        return std::nullopt;
    User user = User::fromJson(stored);
    if (stored.contains("token")) {
        // Written before tokens moved to protected storage: use it, and move it there now.
        ordered_json nameOnly = stored;
        // Works on a copy: stored refers to a value inside the store, which the write below
        // replaces, so stored must not be used after it.
        nameOnly.erase("token");
        box().write(currentUserKey, std::move(nameOnly));
        storeToken(user.token);
        return user;
    }
    user.token = m_token;
    return user;
}

void LocalStorageService::setUser(const User &user)
{
    ordered_json nameOnly = ordered_json::object();
    // A missing name is saved as JSON null, and the token is left out of this record, since it
    // goes to the vault.
    nameOnly["name"] = user.name ? ordered_json(user.name->toStdString()) : ordered_json(nullptr);
    box().write(currentUserKey, std::move(nameOnly));
    storeToken(user.token);
}

QString LocalStorageService::accessToken()
{
    const std::optional<User> current = user();
    if (!current || !current->token)
        return {};
    return *current->token;
}

bool LocalStorageService::isLoggedIn()
{
    return !accessToken().isEmpty();
}

// Forgets only the user, the user type and the token; ports, companies and voucher types stay for
// the next sign-in.
void LocalStorageService::clearData()
{
    box().remove(currentUserKey);
    box().remove(currentUserTypeKey);
    storeToken(std::nullopt);
}

// The copy in memory changes at once, so accessToken() is right before the vault has caught up. No
// token and an empty one both delete the vault entry.
void LocalStorageService::storeToken(std::optional<QString> token)
{
    m_token = token;
    if (token && !token->isEmpty()) {
        // The text is captured by value, so a later change of m_token cannot alter a write still
        // waiting in the queue.
        enqueue([this, value = *token] { return m_vault.write(value); });
    } else {
        enqueue([this] { return m_vault.remove(); });
    }
}

void LocalStorageService::enqueue(VaultOperation operation)
{
    m_vaultQueue.push_back(std::move(operation));
    // A drain already running picks the new operation up on its next pass; a second one would let
    // two vault operations overlap.
    if (!m_draining)
        detach(drainVaultQueue(), nullptr); // nothing to show: a failure is logged
}

Task<> LocalStorageService::drainVaultQueue()
{
    // One operation at a time, in order, so a sign-out right after a sign-in really deletes the token.
    m_draining = true;
    QPointer<LocalStorageService> guard(this);
    try {
        while (!m_vaultQueue.empty()) {
            // Moved into a local before the wait, so the operation and the token it captured live
            // until it ends, while enqueue() may add others behind it.
            VaultOperation operation = std::move(m_vaultQueue.front());
            m_vaultQueue.pop_front();
            auto awaited = operation();
            const TokenVault::Outcome outcome = co_await awaited;
            if (!guard)
                co_return;
            noteVaultOutcome(outcome);
        }
    } catch (...) {
        // The next write starts the queue again, and whoever waits for this one is let go.
        if (guard) {
            m_draining = false;
            Q_EMIT tokenWorkFinished();
        }
        throw;
    }
    // Lowered before the signal: a slot that stores a token then starts a new drain, instead of
    // leaving its operation in a queue nobody empties.
    m_draining = false;
    Q_EMIT tokenWorkFinished();
}

// Every vault result passes here, but the user gets one message at most: whichever of the two
// outcomes comes first decides its text.
void LocalStorageService::noteVaultOutcome(TokenVault::Outcome outcome)
{
    if (outcome != TokenVault::Outcome::Unavailable && outcome != TokenVault::Outcome::Locked)
        return;
    m_vaultAvailable = false;
    if (m_toldUnavailable)
        return;
    m_toldUnavailable = true;
    if (outcome == TokenVault::Outcome::Locked)
        Q_EMIT protectedStorageUnavailable(
            tr("Your desktop keyring is locked, so your sign-in cannot be read. Unlock it (in Passwords and "
               "Keys, or by logging in to the desktop again) and restart Corvane Sync."));
    else
        Q_EMIT protectedStorageUnavailable(
            tr("Your system's secure password storage is not available, so your sign-in is kept only until "
               "Corvane Sync is closed. You will need to sign in again next time."));
}

Task<> LocalStorageService::tokenSettled()
{
    // With no drain running the signal would not come, so waiting for it regardless could last
    // forever.
    if (m_draining) {
        auto awaited = qCoro(this, &LocalStorageService::tokenWorkFinished);
        co_await awaited;
    }
}

int LocalStorageService::getTallyPort(const QString &businessKey)
{
    const ordered_json &value = box().read(keyFor(tallyPortPrefix, businessKey));
    // Integers, and text that is a whole number; a fraction, a boolean or anything else is no port.
    if (value.is_number_integer() || value.is_string()) {
        // The range is checked on the 64-bit value before narrowing: 4294976296 cut to 32 bits
        // would pass for port 9000. A stored 70000 or 0 gives the default.
        const std::optional<qint64> port = asInt(value);
        return port && isPort(*port) ? static_cast<int>(*port) : defaultTallyPort;
    }
    return defaultTallyPort;
}

void LocalStorageService::setTallyPort(const QString &businessKey, int port)
{
    box().write(keyFor(tallyPortPrefix, businessKey), port);
}

QString LocalStorageService::getTallyCompany(const QString &businessKey)
{
    const ordered_json &value = box().read(keyFor(tallyCompanyPrefix, businessKey));
    return value.is_string() ? QString::fromStdString(value.get<std::string>()).trimmed() : QString();
}

// Tells a company saved as empty text from one never saved; getTallyCompany() gives an empty text
// for both.
bool LocalStorageService::tallyCompanyChosen(const QString &businessKey)
{
    return box().read(keyFor(tallyCompanyPrefix, businessKey)).is_string();
}

void LocalStorageService::setTallyCompany(const QString &businessKey, const QString &company)
{
    box().write(keyFor(tallyCompanyPrefix, businessKey), company.trimmed().toStdString());
}

// Built from the settings as they are now, so a client made earlier is not the way to pick up a
// changed port or company.
TallyClient LocalStorageService::tallyClient(const QString &businessKey)
{
    return TallyClient(getTallyPort(businessKey), getTallyCompany(businessKey));
}

QStringList LocalStorageService::readList(const std::string &key)
{
    const ordered_json &value = box().read(key);
    QStringList texts;
    if (!value.is_array())
        return texts;
    // An element that gives no text becomes "null" instead of being dropped, so the list keeps its
    // length and order.
    for (const ordered_json &element : value)
        texts.append(asString(element).value_or(QStringLiteral("null")));
    return texts;
}

QStringList LocalStorageService::getZelvoVoucherTypes(const QString &businessKey)
{
    return readList(keyFor(zelvoVoucherTypesPrefix, businessKey));
}

void LocalStorageService::setZelvoVoucherTypes(const QString &businessKey, const QStringList &ids)
{
    // Replaces the whole list. An empty one is saved as an empty array, which reads back the same
    // as a list never saved.
    ordered_json list = ordered_json::array();
    for (const QString &id : ids)
        list.push_back(id.toStdString());
    box().write(keyFor(zelvoVoucherTypesPrefix, businessKey), std::move(list));
}

QStringList LocalStorageService::getTallyVoucherTypes(const QString &businessKey)
{
    return readList(keyFor(tallyVoucherTypesPrefix, businessKey));
}

void LocalStorageService::setTallyVoucherTypes(const QString &businessKey, const QStringList &names)
{
    ordered_json list = ordered_json::array();
    for (const QString &name : names)
        list.push_back(name.toStdString());
    box().write(keyFor(tallyVoucherTypesPrefix, businessKey), std::move(list));
}

bool LocalStorageService::getRequireDataFromTally()
{
    const ordered_json &value = box().read(requireDataFromTallyKey);
    // True unless a real boolean says otherwise: an absent value gives true, and so does the text
    // "false".
    return value.is_boolean() ? value.get<bool>() : true;
}

void LocalStorageService::setRequireDataFromTally(bool value)
{
    box().write(requireDataFromTallyKey, value);
}

QString LocalStorageService::lockFolder() const
{
    // Only works out the path, without creating the folder: a store at /a/b/store.json gives
    // /a/b/locks.
    return QFileInfo(m_storePath).absolutePath() + QStringLiteral("/locks");
}
