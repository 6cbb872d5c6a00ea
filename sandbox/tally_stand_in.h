#pragma once

#include "loopback_server.h"

#include "tally_company.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sandbox {

// A stand-in for Tally's XML server: real HTTP on loopback, answering the connector's requests from an
// in-memory company in the shapes real Tally uses, and applying imports for real.
class TallyStandIn {
public:
    // Ways to misbehave, switchable per test.
    struct Faults {
        int delayMs = 0;            // answer only after this long
        int importDelayMs = 0;      // imports only: carried out (and answered) only after this long
        int httpStatus = 0;         // answer with this status instead of 200
        bool closeMidReply = false; // promise a whole reply, send half, hang up
        bool unreadableXml = false; // a body that is not XML
        bool xmlBreaksOff = false;  // a whole reply (its length told) whose XML stops halfway
        bool emptyBody = false;     // 200 with nothing
        bool utf16 = false;         // UTF-16LE with a byte order mark and CRLF line ends
        bool erp9ImportReply =
            false; // Tally.ERP 9's bare RESPONSE instead of TallyPrime's IMPORTRESULT envelope
        bool unknownRequest = false;          // every request answered "Unknown Request, cannot be processed"
        bool unrecognisedImportReply = false; // an import carried out, answered with XML that is no report
        bool noCompany = false;     // no company open: every request refused (STATUS 0 and a LINEERROR)
        bool noPeriodCheck = false; // only the whole-period voucher collection refused, as an unknown request
        // Broken transports: the reply without a length, ending when the connection closes after this
        // share of it (0 to 1; Qt cannot tell it from a whole one); an endless reply without a length;
        // a Content-Length of this many bytes with a little sent, then nothing until the client leaves.
        double closeAfterShare = 1.0;
        bool endless = false;
        // How far "endless" goes before it ends after all: Qt keeps reading an aborted reply without a
        // length to its end, so a truly endless one would keep the client's HTTP thread busy for good.
        long long endlessBytes = 256LL * 1024 * 1024;
        long long announcedBytes = 0;
        // Imports carried out, then the connection ended without a byte of answer.
        bool hangUpAfterImport = false;
    };

    explicit TallyStandIn(TallyCompany company = TallyCompany::demo());
    ~TallyStandIn();
    TallyStandIn(const TallyStandIn &) = delete;
    TallyStandIn &operator=(const TallyStandIn &) = delete;

    // Listens on 127.0.0.1; port 0 picks a free one. Gives the port, or -1 when it cannot listen.
    int start(int port = 0);
    void stop();
    int port() const { return m_server.port(); }

    void setFaults(const Faults &faults);
    std::string lastRequest() const;
    std::string lastContentType() const;
    std::string lastPath() const;
    int requestCount() const;
    // Requests that carried import data (whatever became of them): a run that only reads leaves it as it was.
    int importCount() const;
    // As a person editing the books in Tally does: the voucher with that GUID changed in place, keeping its
    // GUID and getting the company's next alter ID; or deleted. False when no loaded company holds it.
    bool alterVoucher(const std::string &guid, const std::function<void(TallyVoucher &)> &edit);
    bool deleteVoucher(const std::string &guid);
    // The active company; one loaded by that name (letter case aside).
    TallyCompany company() const;
    std::optional<TallyCompany> company(const std::string &name) const;
    // Several companies can be loaded at once; requests naming none act on the active one (the first
    // loaded, until another is activated). The last one loaded cannot be closed.
    void load(TallyCompany company);
    bool close(const std::string &name);
    bool activate(const std::string &name);

    // The reply body for one request body, without faults (also used by the tools). wide, when given, is
    // set for the replies Tally sends as UTF-16LE of its own accord (List of Accounts exports).
    std::string answer(const std::string &request, bool *wide = nullptr);

private:
    // request: a parsed pugi::xml_document; the lock is held.
    std::string importData(const void *request, TallyCompany &company);
    const TallyCompany *loaded(const std::string &name) const; // the lock is held

    LoopbackServer m_server;

    mutable std::mutex m_mutex;
    std::condition_variable m_stopping;
    bool m_stopped = false;
    std::vector<TallyCompany> m_companies; // never empty
    std::size_t m_active = 0;
    Faults m_faults;
    std::string m_lastRequest;
    std::string m_lastContentType;
    std::string m_lastPath;
    int m_requests = 0;
    int m_imports = 0;
};

// UTF-8 to UTF-16LE with its byte order mark, line ends as CRLF.
std::string toUtf16le(const std::string &utf8);

} // namespace sandbox
