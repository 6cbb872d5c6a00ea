#pragma once

#include "app/services/tally/book_vouchers.h"
#include "app/services/tally/tally_exception.h"
#include "app/services/tally/tally_import_result.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSharedData>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "app/utils/worker.h"

#include "app/utils/task.h"

#include <chrono>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

// What the narration check found. Not found carries no references.
struct VoucherLookup {
    bool found = false;
    std::optional<QString> guid;
    std::optional<QString> alterId;
    // How many vouchers of that day Tally holds with the narration, when references were read (0 otherwise).
    // More than one gives no references: they could be any one's.
    int held = 0;

    static VoucherLookup notFound() { return {}; }
    bool operator==(const VoucherLookup &other) const
    {
        return found == other.found && guid == other.guid && alterId == other.alterId;
    }
};

// What Tally holds over a stretch of days, gathered from one reply and answered the way the narration
// check answers for one voucher: found when some voucher of that date has that narration (letter case
// aside), and a GUID or alter ID only when exactly one is among those vouchers.
class NarrationIndex {
public:
    VoucherLookup find(QDate date, const QString &narrationKey, bool readReferences) const;
    qsizetype voucherCount() const { return m_vouchers; }

    // Reads a reply to periodVouchersRequest (decoded and sanitised), failing as the look-up's reader does.
    static NarrationIndex read(QByteArrayView text);

private:
    struct Entry {
        int vouchers = 0;
        int guids = 0;
        QString guid;
        int alterIds = 0;
        QString alterId;
    };
    static QString keyOf(const QString &tallyDate, const QString &narration);

    QHash<QString, Entry> m_entries;
    qsizetype m_vouchers = 0;
};

enum class TallyMasterKind { ledger, stockItem };

// One master from Tally's List of Accounts. The masters of one export share one block: their names, GUIDs
// and alter IDs end to end in one string, and the decoded reply their XML is part of (or, when they are a
// small part of it, one copy of just their XML). An export runs to hundreds of thousands of masters: one
// allocation each, or a copy of each master's XML, would hold several times the reply.
class TallyMasterEntry {
public:
    TallyMasterEntry() = default;
    // A master made by hand, with a block of its own.
    TallyMasterEntry(const QString &name, const QString &guid, const QString &alterId, QByteArray xml);

    // The name exactly as Tally's NAME holds it; the GUID and the alter ID trimmed, empty when there is none.
    QStringView name() const { return field(0, m_nameSize); }
    QStringView guid() const { return field(m_nameSize, m_guidSize); }
    QStringView alterId() const { return field(qsizetype(m_nameSize) + m_guidSize, m_alterIdSize); }
    // The whole element exactly as the reply has it (UTF-8).
    QByteArrayView xml() const
    {
        return m_block ? QByteArrayView(m_block->text.constData() + m_xmlBegin, m_xmlSize) : QByteArrayView();
    }

private:
    friend class TallyClient; // reads an export into entries of one block

    struct Block : QSharedData {
        QString fields;
        QByteArray text;
    };
    QStringView field(qsizetype offset, quint32 size) const
    {
        return m_block ? QStringView(m_block->fields).sliced(m_fieldsBegin + offset, size) : QStringView();
    }

    QExplicitlySharedDataPointer<Block> m_block;
    qsizetype m_xmlBegin = 0;
    qsizetype m_xmlSize = 0;
    qsizetype m_fieldsBegin = 0; // the name, the GUID and the alter ID follow one another from here
    quint32 m_nameSize = 0;
    quint32 m_guidSize = 0;
    quint32 m_alterIdSize = 0;
};
Q_DECLARE_TYPEINFO(TallyMasterEntry, Q_RELOCATABLE_TYPE); // grows in place: exports hold 100,000s

// Talks to Tally's XML server on this computer. It holds only the port: every call is its own HTTP
// exchange, and the heavy work on a reply (decoding, sanitising, parsing, reading) runs on a worker.
class TallyClient {
public:
    using Timeout = std::chrono::milliseconds;
    static constexpr Timeout lookupTimeout = std::chrono::seconds(30);
    static constexpr Timeout exportTimeout = std::chrono::seconds(300);
    static constexpr Timeout importTimeout = std::chrono::seconds(600);

    // company: the Tally company every request names (letter case aside); empty for whichever company
    // is active in Tally.
    explicit TallyClient(int port, QString company = {});

    // The largest reply accepted from Tally ([tally] maxReplyMiB, 2 GiB unless set): a larger or endless
    // one fails instead of filling the memory. The default is the process's, set once at start-up.
    static void setDefaultMaxReplyBytes(qint64 bytes);
    // How long an import is waited for when its caller names no deadline (importTimeout unless set; tests
    // set a short one).
    static void setDefaultImportTimeout(Timeout timeout);
    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }
    qint64 maxReplyBytes() const { return m_maxReplyBytes; }

    int port() const { return m_port; }
    const QString &company() const { return m_company; }
    // Where writes go, as the user reads it: "Demo Traders (port 9000)", "the active company (port 9000)".
    QString destination() const;
    QUrl uri() const;

    // Posts one request; the reply body decoded and sanitised (UTF-8).
    Task<QByteArray> send(QByteArray body, Timeout timeout) const;

    Task<QByteArray> exportVouchers(QDate from, QDate to, QString voucherType) const;
    // The same export with its vouchers counted on the way (off the GUI thread, like the decoding).
    struct VoucherExport {
        QByteArray text;
        qsizetype count = 0;
    };
    // stop ends the reading when asked (ReadAbandoned is thrown): nothing was changed anywhere.
    Task<VoucherExport> exportVoucherRegister(QDate from, QDate to, QString voucherType,
                                              std::stop_token stop = {}) const;
    // The same export read into vouchers with their ledger and inventory lines, GUIDs and alter IDs (on a
    // worker); an empty list when Tally holds none of the type in the period.
    Task<QList<BookVoucher>> voucherBook(QDate from, QDate to, QString voucherType,
                                         std::stop_token stop = {}) const;
    // The vouchers of any date and type that carry one of these GUIDs, read the same way. A GUID that is
    // not made only of letters, digits and dashes (Tally's are) is not asked about.
    Task<QList<BookVoucher>> vouchersByGuid(QStringList guids) const;
    Task<VoucherLookup> lookupVoucher(bool readReferences, QDate date, QString narrationKey) const;
    // Every voucher from one day to another, for many narration checks at once (the export's time-out).
    Task<NarrationIndex> narrationsOfPeriod(QDate from, QDate to) const;
    Task<QStringList> voucherTypeNames() const;
    Task<QList<TallyMasterEntry>> exportMasters(TallyMasterKind kind) const;
    // The time-out is the import's own unless a caller needs less. With a company chosen, nothing is sent
    // when the XML names another (see prepareImport) or the company is not loaded (checkCompanyLoaded).
    Task<TallyImportResult> import(QString xml, std::optional<Timeout> timeout = std::nullopt) const;
    // The names of the companies loaded in Tally, in Tally's order.
    Task<QStringList> loadedCompanies() const;
    // Before a write: fails with notLoaded() when the chosen company is not loaded in Tally. Nothing to
    // ask when none is chosen.
    Task<> checkCompanyLoaded() const;

    static qsizetype countVouchers(const QByteArray &text);
    static QString stripEmptyCompany(const QString &xml);
    // Import XML as posted: an empty company element dropped; with a company chosen, the XML names it
    // (put in where the XML names none) and XML naming another company fails with wrongCompany().
    static QString prepareImport(const QString &xml, const QString &company);
    // A request body naming the company (XML-escaped) in its static variables; unchanged for none.
    static QByteArray namingCompany(QByteArray request, const QString &company);

    // The request bodies, exactly as posted.
    static QByteArray voucherRegisterRequest(QDate from, QDate to, const QString &voucherType);
    static QByteArray narrationCheckRequest(QDate date, const QString &narrationKey);
    static QByteArray periodVouchersRequest(QDate from, QDate to);
    // Empty when none of the GUIDs can be asked about.
    static QByteArray vouchersByGuidRequest(const QStringList &guids);
    static bool isAskableGuid(const QString &guid);
    static QByteArray voucherTypesRequest();
    static QByteArray listOfAccountsRequest(TallyMasterKind kind);
    static QByteArray loadedCompaniesRequest();

    // Reading the replies (decoded and sanitised), each in one pass on a worker. A reply that is not
    // readable XML fails with unreadable(); one of Tally's error replies (no company open, a request it
    // could not process) fails with refused(), so it is never taken for "nothing found".
    static VoucherLookup readLookup(QByteArrayView text, bool readReferences);
    static QStringList readVoucherTypeNames(QByteArrayView text);
    static QList<TallyMasterEntry> readMasters(QByteArray text, TallyMasterKind kind);
    static QStringList readCompanyNames(QByteArrayView text);
    // Tally's words when the text is one of its error replies; nothing for data or for text that is not XML.
    static std::optional<QString> refusalIn(QByteArrayView text);

    // A reply's bytes, and whether its end was told by the HTTP framing (a length, or a chunked body's last
    // chunk) rather than by the connection closing: only then is a reply that breaks off known to be whole.
    struct RawReply {
        QByteArray bytes;
        bool framed = false;
    };

    static TallyException unreadable();
    static TallyException notLoaded(const QString &company);
    static TallyException wrongCompany(const QString &named, const QString &chosen);
    static TallyException refused(const QString &words);
    // "Unexpected problem while talking to Tally: …" for a failure that is none of Tally's own.
    static TallyException unexpected(const QString &error);
    // A reply that broke off before its end. For an import, Tally may have carried it out.
    static TallyException cutShort(bool writes);

    // Runs a piece of work on a reply on a worker thread. Whatever it throws arrives as a
    // TallyException: its own unchanged, anything else as the unexpected problem.
    template <typename Work> static Task<std::invoke_result_t<Work &>> offThread(Work work);

private:
    static TallyException fromCurrentException();
    TallyException offline() const;
    // A request that changes Tally (an import) says, when it timed out after reaching Tally whole, that
    // Tally may still be carrying it out.
    enum class Effect { readOnly, writes };
    Task<RawReply> post(QByteArray body, Timeout timeout, Effect effect = Effect::readOnly,
                        std::stop_token stop = {}) const;

    // The request naming the chosen company, if any.
    QByteArray named(QByteArray request) const { return namingCompany(std::move(request), m_company); }

    int m_port;
    qint64 m_maxReplyBytes;
    QString m_company;
};

template <typename Work> Task<std::invoke_result_t<Work &>> TallyClient::offThread(Work work)
{
    auto running = Worker::run(std::move(work));
    try {
        co_return co_await running;
    } catch (...) {
        throw fromCurrentException();
    }
}
