#pragma once

#include "loopback_server.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sandbox {

using ordered_json = nlohmann::ordered_json;

// The back office's data, all in memory: one user who signs in with e-mail and password (kept as a
// salted hash), the companies, and per company its voucher types, stock groups, staff, ledgers, items,
// accounting and stock vouchers, plus what it has been sent.
struct BackOffice {
    struct Account {
        std::string email;
        std::string name;
        std::string salt;
        std::string passwordHash;
    };
    struct Company {
        ordered_json record;            // as the companies list shows it
        ordered_json voucherTypes;      // [{id, name, is_inventory}]
        ordered_json stockGroups;       // [{id, name}]
        ordered_json users;             // [{id, name}]
        ordered_json ledgers;           // [{id, name, tally_guid, tally_alter_id}]
        ordered_json items;             // [{id, name, tally_guid, tally_alter_id}]
        ordered_json vouchers;          // accounting: [{id, voucher_type_id, voucher_number, …}]
        ordered_json stockVouchers;     // [{id, voucher_type_id, stock_group_id, …}]
        ordered_json importedFromTally; // [{voucher_type, date, number, narration, guid}]
        std::vector<std::string> uploadedLedgers;
        std::vector<std::string> uploadedItems;
    };

    std::vector<Account> accounts;
    std::string version = "1.0.9";
    // What a real back office does with vouchers imported from Tally: keep each as an accounting voucher
    // record of the voucher type of that name (made when missing) with the Tally GUID and alter ID it came
    // with, a voucher it holds by GUID altered in place. Off, an import is only noted (importedFromTally).
    bool keepsImports = false;
    std::vector<Company> companies;

    static BackOffice demo();
    static std::string hashPassword(const std::string &salt, const std::string &password);
    Company *company(const std::string &businessKey);
};

// A stand-in for the back office's sync API ("/api/…") and ERP API ("/api/sync-panel/…") on
// 127.0.0.1, speaking the JSON and form bodies the application uses, with faults switchable per path.
class BackOfficeStandIn {
public:
    // Answer a path with this instead (status 0: answer normally, only after the delay).
    struct Fault {
        Fault() = default;
        Fault(int status, std::string body, std::string contentType = "application/json", int delayMs = 0)
            : status(status)
            , body(std::move(body))
            , contentType(std::move(contentType))
            , delayMs(delayMs)
        {
        }

        int status = 0;
        std::string body;
        std::string contentType = "application/json";
        int delayMs = 0;
        std::string setCookie;   // sent as a Set-Cookie header when not empty
        std::string whenBodyHas; // only requests whose body holds this meet the fault (all when empty)
        // Broken transports (status and body as above): the connection closes after half the body though
        // the full length was announced; the body claims gzip but is not; or the body is sent chunked,
        // repeated up to this many bytes (an endless reply, for the size limit).
        bool cutShort = false;
        bool brokenGzip = false; // (a deflate stream cut in half)
        long long chunkedBytes = 0;
        // Announce this Content-Length, send a little, then nothing more until the client leaves.
        long long announcedBytes = 0;
        // Carry the request out for real first (store what it sends), then answer with the fault; with
        // no status of its own, the real answer goes out through the broken transport. A stored write
        // whose reply is lost.
        bool storeFirst = false;
        // Hang up without a byte of answer (after storing, with storeFirst): the network layer's cue to
        // send the request again.
        bool hangUp = false;
    };
    // One request as it arrived.
    struct Received {
        std::string path;
        std::string contentType;
        std::string authorization;
        std::string accept;
        std::string cookie;
        std::string body;
    };

    static constexpr const char *demoEmail = "demo@corvane.example";
    static constexpr const char *demoPassword = "demo pass 2026";

    explicit BackOfficeStandIn(BackOffice data = BackOffice::demo());
    ~BackOfficeStandIn();
    BackOfficeStandIn(const BackOfficeStandIn &) = delete;
    BackOfficeStandIn &operator=(const BackOfficeStandIn &) = delete;

    int start(int port = 0);
    void stop();
    std::string syncBaseUrl() const;
    std::string erpBaseUrl() const;

    void setFault(const std::string &path, const Fault &fault);
    void clearFaults();
    // Every token issued so far stops working: the next request meets a 401.
    void expireTokens();
    std::string issueToken(const std::string &email);

    std::vector<Received> received() const;
    Received last(const std::string &path) const;
    int count(const std::string &path) const;
    BackOffice data() const;
    void setVersion(const std::string &version);
    // An uploaded ledger or stock item of this name is refused with the message (as a 200 saying
    // "status": false), while the others in the same run are taken.
    void refuseMaster(const std::string &name, const std::string &message);

private:
    struct Answer {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
    };
    Answer handle(const std::string &path, const std::string &contentType, const std::string &authorization,
                  const std::string &body);
    std::string newToken(const std::string &email); // the lock is held
    Answer syncApi(const std::string &operation, const ordered_json &json, const std::string &email);
    Answer erpApi(const std::string &operation, const ordered_json &json,
                  const std::multimap<std::string, std::string> &form);

    LoopbackServer m_server;

    mutable std::mutex m_mutex;
    BackOffice m_data;
    std::map<std::string, std::string> m_tokens; // token → e-mail
    long m_issued = 0;
    std::map<std::string, Fault> m_faults;
    std::map<std::string, std::string> m_refusedMasters;
    std::vector<Received> m_received;
};

} // namespace sandbox
