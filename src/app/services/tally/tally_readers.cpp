// Reading Tally's replies (decoded and sanitised), each in one pass over the text with no tree.
#include "app/services/tally/tally_client.h"

#include "app/services/tally/tally_reply.h"
#include "app/services/tally/xml_reader.h"
#include "app/utils/formatters.h"

#include <QSet>

#include <algorithm>
#include <deque>
#include <limits>
#include <vector>

namespace {

// Reads a whole reply, handing each token to the reader's own work and to the refusal watch; a reply
// that is not readable XML, or one of Tally's error replies, fails with what the user is to be told.
template <typename Visit> void readReply(QByteArrayView text, Visit visit)
{
    tallyreply::XmlReader reader(text);
    tallyreply::RefusalWatch watch;
    for (;;) {
        const tallyreply::XmlReader::Token token = reader.next();
        if (token == tallyreply::XmlReader::invalid)
            throw TallyClient::unreadable();
        if (token == tallyreply::XmlReader::done)
            break;
        watch.see(reader, token);
        visit(reader, token);
    }
    if (const std::optional<QString> words = watch.refusal())
        throw TallyClient::refused(*words);
}

// Elements (numbered in the order they open) still waiting for a value found below them, such as a
// master's NAME. A value found goes to a front run of them: those opened before the element it lies in
// began; an element that closes without one stops waiting. So each is settled once, whatever the nesting,
// and the whole walk is linear in the reply.
class WaitingForValue {
public:
    void opened(std::size_t element) { m_waiting.push_back(element); }
    void closed(std::size_t element)
    {
        if (!m_waiting.empty() && m_waiting.back() == element)
            m_waiting.pop_back();
    }
    bool empty() const { return m_waiting.empty(); }
    // Hands the value to every element waiting that opened before `before`.
    template <typename Give> void settle(std::size_t before, Give give)
    {
        while (!m_waiting.empty() && m_waiting.front() < before) {
            give(m_waiting.front());
            m_waiting.pop_front();
        }
    }

private:
    std::deque<std::size_t> m_waiting;
};

} // namespace

qsizetype TallyClient::countVouchers(const QByteArray &text)
{
    return tallyreply::countVouchers(text);
}

std::optional<QString> TallyClient::refusalIn(QByteArrayView text)
{
    tallyreply::XmlReader reader(text);
    tallyreply::RefusalWatch watch;
    for (tallyreply::XmlReader::Token token = reader.next(); token != tallyreply::XmlReader::done;
         token = reader.next()) {
        if (token == tallyreply::XmlReader::invalid)
            return std::nullopt;
        watch.see(reader, token);
    }
    return watch.refusal();
}

VoucherLookup TallyClient::readLookup(QByteArrayView text, bool readReferences)
{
    using tallyreply::XmlReader;
    qsizetype vouchers = 0;
    qsizetype guids = 0;
    qsizetype alterIds = 0;
    tallyreply::TextCapture guid;
    tallyreply::TextCapture alterId;
    readReply(text, [&](const XmlReader &reader, XmlReader::Token token) {
        if (token == XmlReader::startElement) {
            if (reader.name() == "VOUCHER")
                ++vouchers;
            else if (reader.name() == "GUID" && ++guids == 1)
                guid.start(reader);
            else if (reader.name() == "ALTERID" && ++alterIds == 1)
                alterId.start(reader);
        }
        guid.feed(reader, token);
        alterId.feed(reader, token);
    });
    // Collection replies open with a counter block that holds a VOUCHER element of its own.
    if (vouchers < 2)
        return VoucherLookup::notFound();
    VoucherLookup lookup{true, std::nullopt, std::nullopt};
    if (readReferences) {
        if (guids == 1)
            lookup.guid = QString::fromUtf8(guid.text());
        if (alterIds == 1)
            lookup.alterId = QString::fromUtf8(alterId.text());
        lookup.held = static_cast<int>(std::min<qsizetype>(vouchers - 1, std::numeric_limits<int>::max()));
    }
    return lookup;
}

QString NarrationIndex::keyOf(const QString &tallyDate, const QString &narration)
{
    return tallyDate + QLatin1Char('\n') + narration.toLower();
}

VoucherLookup NarrationIndex::find(QDate date, const QString &narrationKey, bool readReferences) const
{
    const auto found = m_entries.constFind(keyOf(Fmt::tallyDate(date), narrationKey));
    if (found == m_entries.cend())
        return VoucherLookup::notFound();
    VoucherLookup lookup{true, std::nullopt, std::nullopt};
    if (readReferences) {
        if (found->guids == 1)
            lookup.guid = found->guid;
        if (found->alterIds == 1)
            lookup.alterId = found->alterId;
        lookup.held = found->vouchers;
    }
    return lookup;
}

NarrationIndex NarrationIndex::read(QByteArrayView text)
{
    using tallyreply::XmlReader;
    NarrationIndex index;
    // One voucher at a time: its date and narration (children of its own), and every GUID and ALTERID
    // below it. The counter block's VOUCHER is no voucher.
    int counterDepth = 0;
    int voucherDepth = 0;
    tallyreply::TextCapture date;
    tallyreply::TextCapture narration;
    tallyreply::TextCapture guid;
    tallyreply::TextCapture alterId;
    Entry voucher;
    readReply(text, [&](const XmlReader &reader, XmlReader::Token token) {
        if (token == XmlReader::startElement) {
            const QByteArrayView name = reader.name();
            if (voucherDepth == 0) {
                if (name == "CMPINFO" && counterDepth == 0) {
                    counterDepth = reader.depth();
                } else if (name == "VOUCHER" && counterDepth == 0) {
                    voucherDepth = reader.depth();
                    voucher = Entry{};
                    date = {};
                    narration = {};
                }
            } else if (reader.depth() == voucherDepth + 1 && name == "DATE" && !date.active()) {
                date.start(reader);
            } else if (reader.depth() == voucherDepth + 1 && name == "NARRATION" && !narration.active()) {
                narration.start(reader);
            } else if (name == "GUID" && ++voucher.guids == 1) {
                guid.start(reader);
            } else if (name == "ALTERID" && ++voucher.alterIds == 1) {
                alterId.start(reader);
            }
        }
        date.feed(reader, token);
        narration.feed(reader, token);
        if (guid.feed(reader, token))
            voucher.guid = QString::fromUtf8(guid.text());
        if (alterId.feed(reader, token))
            voucher.alterId = QString::fromUtf8(alterId.text());
        if (token == XmlReader::endElement) {
            if (counterDepth > 0 && reader.depth() == counterDepth) {
                counterDepth = 0;
            } else if (voucherDepth > 0 && reader.depth() == voucherDepth) {
                voucherDepth = 0;
                ++index.m_vouchers;
                Entry &entry = index.m_entries[keyOf(date.trimmed(), QString::fromUtf8(narration.text()))];
                ++entry.vouchers;
                entry.guids += voucher.guids;
                entry.alterIds += voucher.alterIds;
                if (entry.guid.isEmpty())
                    entry.guid = voucher.guid;
                if (entry.alterId.isEmpty())
                    entry.alterId = voucher.alterId;
            }
        }
    });
    return index;
}

QStringList TallyClient::readVoucherTypeNames(QByteArrayView text)
{
    using tallyreply::XmlReader;
    // Each VOUCHERTYPE, in the order they open, takes the first non-empty NAME (the first NAME directly
    // in a NAME.LIST) below it. Types still waiting for theirs are kept in opening order, so a name found
    // goes to a front run of them: each type is settled once, whatever the nesting.
    std::vector<QString> typeNames;
    std::vector<std::size_t> openTypes;
    WaitingForValue waiting;
    struct NameList {
        int depth;
        std::size_t typesBefore; // the types opened before this list (its enclosing ones)
        bool nameTaken;
    };
    std::vector<NameList> lists;
    tallyreply::TextCapture name;
    std::size_t nameFor = 0;
    readReply(text, [&](const XmlReader &reader, XmlReader::Token token) {
        if (token == XmlReader::startElement) {
            if (reader.name() == "VOUCHERTYPE") {
                openTypes.push_back(typeNames.size());
                waiting.opened(typeNames.size());
                typeNames.emplace_back();
            } else if (reader.name() == "NAME.LIST") {
                lists.push_back(NameList{reader.depth(), typeNames.size(), false});
            } else if (reader.name() == "NAME" && !lists.empty() &&
                       lists.back().depth == reader.depth() - 1 && !lists.back().nameTaken &&
                       !name.active()) {
                lists.back().nameTaken = true;
                nameFor = lists.back().typesBefore;
                name.start(reader);
            }
        }
        if (name.feed(reader, token)) {
            const QString found = name.trimmed();
            if (!found.isEmpty())
                waiting.settle(nameFor, [&](std::size_t type) { typeNames[type] = found; });
        }
        if (token == XmlReader::endElement) {
            if (reader.name() == "VOUCHERTYPE") {
                waiting.closed(openTypes.back());
                openTypes.pop_back();
            } else if (reader.name() == "NAME.LIST" && !lists.empty() &&
                       lists.back().depth == reader.depth()) {
                lists.pop_back();
            }
        }
    });
    QStringList names;
    QSet<QString> seen;
    for (QString &typeName : typeNames) {
        if (!typeName.isEmpty() && !seen.contains(typeName)) {
            seen.insert(typeName);
            names.append(std::move(typeName));
        }
    }
    return names;
}

TallyMasterEntry::TallyMasterEntry(const QString &name, const QString &guid, const QString &alterId,
                                   QByteArray xml)
    : m_block(new Block)
    , m_xmlSize(xml.size())
    , m_nameSize(static_cast<quint32>(name.size()))
    , m_guidSize(static_cast<quint32>(guid.size()))
    , m_alterIdSize(static_cast<quint32>(alterId.size()))
{
    m_block->fields = name + guid + alterId;
    m_block->text = std::move(xml);
}

QList<TallyMasterEntry> TallyClient::readMasters(QByteArray text, TallyMasterKind kind)
{
    using tallyreply::XmlReader;
    // The masters keep the text itself: what a chunked reply grew into beyond it is let go first.
    if (text.isDetached() && text.capacity() - text.size() > text.size() / 8)
        text.squeeze();
    const QByteArrayView element =
        kind == TallyMasterKind::ledger ? QByteArrayView("LEDGER") : QByteArrayView("STOCKITEM");
    static constexpr QByteArrayView fieldNames[3] = {"NAME", "GUID", "ALTERID"};
    // Masters in the order they open, each made where it is kept and filled in when it closes. Each field
    // goes to the masters open and still without it when its element starts; those wait in opening
    // order, so each is settled once, whatever the nesting, and only ever while they are open.
    QList<TallyMasterEntry> masters;
    const QExplicitlySharedDataPointer<TallyMasterEntry::Block> block(new TallyMasterEntry::Block);
    block->text = text;
    QString &fields = block->fields;
    struct Open {
        qsizetype master;
        qsizetype begin;
        QString values[3]; // the name, the GUID and the alter ID, as they are settled
    };
    std::vector<Open> open;
    WaitingForValue waiting[3];
    tallyreply::TextCapture capture[3];
    std::size_t captureFor[3] = {0, 0, 0};
    const auto valueOf = [&open](std::size_t master, int field) -> QString & {
        const auto at = std::lower_bound(open.begin(), open.end(), static_cast<qsizetype>(master),
                                         [](const Open &o, qsizetype m) { return o.master < m; });
        Q_ASSERT(at != open.end() && at->master == static_cast<qsizetype>(master));
        return at->values[field];
    };
    readReply(text, [&](const XmlReader &reader, XmlReader::Token token) {
        if (token == XmlReader::startElement) {
            if (reader.name() == element) {
                const auto next = static_cast<std::size_t>(masters.size());
                open.push_back(Open{masters.size(), reader.markupBegin(), {}});
                for (WaitingForValue &list : waiting)
                    list.opened(next);
                masters.emplace_back();
            } else {
                for (int field = 0; field < 3; ++field) {
                    if (!waiting[field].empty() && reader.name() == fieldNames[field] &&
                        !capture[field].active()) {
                        captureFor[field] = static_cast<std::size_t>(masters.size());
                        capture[field].start(reader);
                    }
                }
            }
        }
        for (int field = 0; field < 3; ++field) {
            if (!capture[field].feed(reader, token))
                continue;
            QString value = QString::fromUtf8(capture[field].text());
            if (field > 0)
                value = std::move(value).trimmed();
            waiting[field].settle(captureFor[field],
                                  [&](std::size_t master) { valueOf(master, field) = value; });
        }
        if (token == XmlReader::endElement && reader.name() == element) {
            Open &closing = open.back();
            TallyMasterEntry &master = masters[closing.master];
            master.m_xmlBegin = closing.begin;
            master.m_xmlSize = reader.markupEnd() - closing.begin;
            // A master without a name is no master: it stays without a block, and goes below.
            if (!QStringView(closing.values[0]).trimmed().isEmpty()) {
                for (const QString &value : closing.values) {
                    if (value.size() > std::numeric_limits<quint32>::max())
                        throw unreadable();
                }
                master.m_block = block;
                master.m_fieldsBegin = fields.size();
                master.m_nameSize = static_cast<quint32>(closing.values[0].size());
                master.m_guidSize = static_cast<quint32>(closing.values[1].size());
                master.m_alterIdSize = static_cast<quint32>(closing.values[2].size());
                for (const QString &value : closing.values)
                    fields.append(value);
            }
            for (WaitingForValue &list : waiting)
                list.closed(static_cast<std::size_t>(closing.master));
            open.pop_back();
        }
    });

    // Each master is written back exactly as it came: only masters nested in masters can make that more
    // than the reply itself; past twice as much the reply is not one Tally writes, and is refused.
    masters.removeIf([](const TallyMasterEntry &master) { return !master.m_block; });
    fields.squeeze();
    qsizetype written = 0;
    for (const TallyMasterEntry &master : std::as_const(masters))
        written += master.m_xmlSize;
    if (written > 2 * text.size())
        throw unreadable();
    // Masters that are a small part of their reply (the rest other kinds of master) keep a copy of their
    // own XML, all in one buffer, and let the reply go.
    if (written < text.size() / 2) {
        QByteArray own;
        own.reserve(written);
        for (TallyMasterEntry &master : masters) {
            const qsizetype at = own.size();
            own.append(master.xml());
            master.m_xmlBegin = at;
        }
        block->text = std::move(own);
    }
    return masters;
}

QStringList TallyClient::readCompanyNames(QByteArrayView text)
{
    using tallyreply::XmlReader;
    // Each COMPANY's own NAME (its first child of that name); companies never nest.
    QStringList names;
    int companyDepth = -1;
    bool named = false;
    tallyreply::TextCapture name;
    readReply(text, [&](const XmlReader &reader, XmlReader::Token token) {
        if (token == XmlReader::startElement) {
            if (reader.name() == "COMPANY" && companyDepth < 0) {
                companyDepth = reader.depth();
                named = false;
            } else if (reader.name() == "NAME" && companyDepth >= 0 && reader.depth() == companyDepth + 1 &&
                       !named && !name.active()) {
                named = true;
                name.start(reader);
            }
        }
        if (name.feed(reader, token)) {
            if (const QString found = name.trimmed(); !found.isEmpty())
                names.append(found);
        }
        if (token == XmlReader::endElement && reader.name() == "COMPANY" && reader.depth() == companyDepth)
            companyDepth = -1;
    });
    return names;
}
