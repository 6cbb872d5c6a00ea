#pragma once

#include "app/model/user.h"
#include "app/services/store/json_store.h"
#include "app/services/store/token_vault.h"
#include "app/services/tally/tally_client.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include "app/utils/task.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>

// The application's persistent state on this machine: who is signed in, each company's settings and
// one global option, plus a few values kept in memory for the running process. The token lives in the
// protected storage (TokenVault); the settings document holds only the user's name.
class LocalStorageService : public QObject {
    Q_OBJECT

public:
    LocalStorageService(QString appVersion, QString storePath, QString tokenEntry, QObject *parent = nullptr);
    ~LocalStorageService() override;

    // Opens the settings document and reads the token from the protected storage.
    Task<> init();
    JsonStore &box();

    std::optional<User> user();
    void setUser(const User &user);
    QString accessToken();
    bool isLoggedIn();
    void clearData();

    int getTallyPort(const QString &businessKey);
    void setTallyPort(const QString &businessKey, int port);
    // The Tally company the business's requests name; empty for whichever is active in Tally.
    QString getTallyCompany(const QString &businessKey);
    // Whether a choice (a company, or whichever is active) was ever saved for the business.
    bool tallyCompanyChosen(const QString &businessKey);
    void setTallyCompany(const QString &businessKey, const QString &company);
    // A client for the business's Tally: the port and company saved last.
    TallyClient tallyClient(const QString &businessKey);
    QStringList getZelvoVoucherTypes(const QString &businessKey);
    void setZelvoVoucherTypes(const QString &businessKey, const QStringList &ids);
    QStringList getTallyVoucherTypes(const QString &businessKey);
    void setTallyVoucherTypes(const QString &businessKey, const QStringList &names);
    bool getRequireDataFromTally();
    void setRequireDataFromTally(bool value);

    // Where the automatic syncs keep their per-company locks (beside the settings document).
    QString lockFolder() const;

    QString appVersion() const { return m_appVersion; }
    std::optional<QString> latestVersion() const { return m_latestVersion; }
    void setLatestVersion(std::optional<QString> version) { m_latestVersion = std::move(version); }
    std::optional<QString> currentCompanyName() const { return m_currentCompanyName; }
    void setCurrentCompanyName(std::optional<QString> name) { m_currentCompanyName = std::move(name); }

    // False once the protected storage has refused to keep the token.
    bool protectedStorageAvailable() const { return m_vaultAvailable; }
    // The store holds the sign-in but is locked (the desktop keyring not unlocked): unavailable too.
    bool protectedStorageLocked() const { return m_vaultLocked; }
    // Completes when every queued change to the protected storage has been carried out.
    Task<> tokenSettled();

Q_SIGNALS:
    // Said once per run: the token could not be put in protected storage and lives in memory only.
    void protectedStorageUnavailable(const QString &message);
    void tokenWorkFinished();
    // A change could not be written to disk (full disk, read-only folder). Said once per run; the
    // settings stay in memory meanwhile and every later change tries again.
    void saveFailed(const QString &message);

private:
    using VaultOperation = std::function<Task<TokenVault::Outcome>()>;

    QStringList readList(const std::string &key);
    void storeToken(std::optional<QString> token);
    void enqueue(VaultOperation operation);
    Task<> drainVaultQueue();
    void noteVaultOutcome(TokenVault::Outcome outcome);
    void noteSaveFailure(const QString &reason);

    QString m_appVersion;
    QString m_storePath;
    std::unique_ptr<JsonStore> m_box;
    bool m_saveFailureReported = false;
    TokenVault m_vault;
    std::optional<QString> m_token;
    bool m_vaultAvailable = true;
    bool m_vaultLocked = false;
    bool m_toldUnavailable = false;
    std::deque<VaultOperation> m_vaultQueue;
    bool m_draining = false;

    std::optional<QString> m_latestVersion;
    std::optional<QString> m_currentCompanyName;
};
