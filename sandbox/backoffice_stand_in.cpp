/*
 * Plays the back office over a local HTTP server with in-memory data, and can be told to answer
 * badly. A request is recorded, matched against the faults set for its operation, then passed to
 * handle, which checks the token and splits the work between syncApi (login, companies) and erpApi
 * (one company's lists, voucher and master XML, imports, references). Data, tokens, faults and the
 * record of requests are shared between server threads and callers, so the public methods that
 * touch them take m_mutex, while newToken, syncApi and erpApi rely on their caller holding it. A
 * client signs in first, then sends the token with each later call.
 */
#include "backoffice_stand_in.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <httplib.h>
#include <pugixml.hpp>

#include <optional>
#include <unordered_map>

#include <chrono>
#include <cstdlib>
#include <sstream>

namespace sandbox {

namespace {

// Both prefixes end in a slash, so what follows is the bare operation name. The second begins with
// the first, which is why handle has to test for the longer one before falling back to the
// shorter.
const std::string syncPrefix = "/api/";
const std::string erpPrefix = "/api/sync-panel/";

// The last argument turns exceptions off: bad text comes back as a discarded value, which handle
// tests for with is_discarded.
ordered_json parseJson(const std::string &text)
{
    return ordered_json::parse(text, nullptr, false);
}

// Decodes form encoding: "a%20b+c" becomes "a b c", and "%2B" gives a real plus sign.
std::string urlDecode(const std::string &text)
{
    std::string out;
    // A percent sign needs two characters after it to count as an escape, so the one ending "50%"
    // is copied as it stands.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Splits at the ampersands and equals signs first and decodes afterwards. An encoded ampersand
// inside a value, as in "a=1%262", therefore stays part of that value ("1&2") and does not start a
// new field.
std::multimap<std::string, std::string> parseForm(const std::string &body)
{
    std::multimap<std::string, std::string> fields;
    std::stringstream stream(body);
    std::string pair;
    while (std::getline(stream, pair, '&')) {
        // Only the first equals sign separates, so "a=b=c" gives "a" the value "b=c". A pair with
        // no equals sign becomes a field with an empty value.
        const auto equals = pair.find('=');
        fields.emplace(urlDecode(pair.substr(0, equals)),
                       equals == std::string::npos ? "" : urlDecode(pair.substr(equals + 1)));
    }
    return fields;
}

// A missing field and an empty one both come back as an empty string; callers can't tell them
// apart.
std::string field(const std::multimap<std::string, std::string> &form, const std::string &name)
{
    const auto it = form.find(name);
    return it == form.end() ? std::string() : it->second;
}

// Lets a JSON value be compared as plain text whichever type the client sent: "12" and 12 both
// give "12", and null gives an empty string.
std::string text(const ordered_json &value)
{
    if (value.is_string())
        return value.get<std::string>();
    return value.is_null() ? std::string() : value.dump();
}

// The body shared by plain refusals; the HTTP status is chosen separately by the caller.
ordered_json message(const std::string &text)
{
    return ordered_json{{"status", false}, {"message", text}};
}

// yyyy-MM-dd → yyyyMMdd
std::string tallyDate(const std::string &apiDate)
{
    std::string out;
    // Taking ten characters first drops any time of day after the date: "2024-06-10T09:30" gives
    // "20240610".
    for (char c : apiDate.substr(0, 10)) {
        if (c != '-')
            out += c;
    }
    return out;
}

// Returns a copy of the entry, or JSON null when no id matches, so callers test is_null. The ids
// are compared as JSON values: the number 1 does not equal the string "1".
ordered_json findById(const ordered_json &list, const ordered_json &id)
{
    for (const ordered_json &entry : list) {
        if (entry.value("id", ordered_json()) == id)
            return entry;
    }
    return nullptr;
}

// Indents by one space a level. pugixml also writes an XML declaration at the top, as the format
// flags don't switch it off.
std::string print(const pugi::xml_document &document)
{
    std::ostringstream out;
    document.save(out, " ", pugi::format_indent);
    return out.str();
}

// Strips white space that indented XML leaves around values. For two spaces, "17" and a newline,
// begin is 2 and the last kept position is 3, so 3 - 2 + 1 = 2 characters remain.
std::string trimmed(const std::string &text)
{
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// Gives 0 for an empty list, so adding one to the result starts numbering at 1. Records without an
// id count as 0.
long long largestId(const ordered_json &records)
{
    long long largest = 0;
    for (const ordered_json &record : records)
        largest = std::max(largest, record.value("id", 0LL));
    return largest;
}

// Vouchers imported from Tally kept as the back office's own records (see BackOffice::keepsImports): each
// under the type chosen for the import (an id), else the type of its Tally name, made when missing.
class ImportKeeper {
public:
    // Numbering continues after the largest voucher id and never starts below 101: the demo data
    // ends at 104, so the next voucher kept is 105, while an empty list gives 101.
    ImportKeeper(BackOffice::Company &company, std::string chosenType)
        : m_company(company)
        , m_chosenType(std::move(chosenType))
        , m_lastId(std::max(largestId(company.vouchers), 100LL))
    {
        // Indexes the vouchers that already carry a GUID, so importing one again updates its
        // record. Null and empty GUIDs are left out, or unrelated vouchers without one would be
        // taken for the same.
        for (std::size_t i = 0; i < company.vouchers.size(); ++i) {
            const ordered_json &guid = company.vouchers[i].value("tally_guid", ordered_json());
            if (guid.is_string() && !guid.get<std::string>().empty())
                m_byGuid[guid.get<std::string>()] = i;
        }
    }

    // Adds or updates one record from a VOUCHER node. The fields set below are overwritten on
    // every import, while the id given at first stays, so references to the record go on working.
    void keep(const pugi::xml_node &voucher)
    {
        const std::string guid = trimmed(voucher.child_value("GUID"));
        // A voucher without a GUID can't be recognised later and gets a new record each time.
        const auto held = guid.empty() ? m_byGuid.end() : m_byGuid.find(guid);
        if (held == m_byGuid.end()) {
            m_company.vouchers.push_back(ordered_json{{"id", ++m_lastId}});
            // Indexed at once, so the same GUID appearing twice in one import ends in one record,
            // holding the later values.
            if (!guid.empty())
                m_byGuid[guid] = m_company.vouchers.size() - 1;
        }
        // The reference is taken after the push, since growing the list may move its records. It
        // stays good to the end of the method because typeId appends to the list of types, not to
        // this one.
        ordered_json &record =
            m_company.vouchers[held == m_byGuid.end() ? m_company.vouchers.size() - 1 : held->second];
        const std::string date = trimmed(voucher.child_value("DATE"));
        ordered_json ledgers[2];
        std::string amount = "0";
        int side = 0;
        // The position of a line decides its role: the first is the debit, the second the credit,
        // and later ones are ignored. This is the order in which getVouchersXml writes them.
        for (const pugi::xml_node &line : voucher.children("ALLLEDGERENTRIES.LIST")) {
            const std::string name = trimmed(line.child_value("LEDGERNAME"));
            // A name no ledger has leaves that side null. The side is still counted, so an unknown
            // debit ledger does not move the credit ledger into its place.
            for (const ordered_json &ledger : m_company.ledgers) {
                if (side < 2 && ledger.value("name", "") == name)
                    ledgers[side] = ledger["id"];
            }
            const std::string value = trimmed(line.child_value("AMOUNT"));
            // The first line's amount stands for the whole voucher, without its sign: "-1180.00"
            // is kept as "1180.00". Export puts the minus back on the debit line.
            if (side == 0)
                amount = value.rfind('-', 0) == 0 ? value.substr(1) : value;
            ++side;
        }
        record["voucher_type_id"] = typeId(trimmed(voucher.child_value("VOUCHERTYPENAME")));
        record["voucher_number"] = trimmed(voucher.child_value("VOUCHERNUMBER"));
        // Undoes tallyDate: "20240610" becomes "2024-06-10", the form in which getVouchers
        // compares dates as text. A value of another length is kept unchanged.
        record["voucher_date"] =
            date.size() == 8 ? date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2) : date;
        record["debit_ledger_id"] = ledgers[0];
        record["credit_ledger_id"] = ledgers[1];
        record["amount"] = amount;
        // Every kept voucher is put under user 1, an id the demo companies have in their user
        // list, so getVouchers can look the user up.
        record["user_id"] = 1;
        // Null rather than empty text, like the demo vouchers that have no reference yet.
        record["tally_guid"] = guid.empty() ? ordered_json() : ordered_json(guid);
        record["tally_alter_id"] = trimmed(voucher.child_value("ALTERID"));
    }

private:
    // Compares ids as decimal text when a type was chosen for the import, and names otherwise.
    ordered_json typeId(const std::string &typeName)
    {
        for (const ordered_json &type : m_company.voucherTypes) {
            if (m_chosenType.empty() ? type.value("name", "") == typeName
                                     : std::to_string(type.value("id", 0LL)) == m_chosenType)
                return type["id"];
        }
        // With the four demo types the new one gets id 5. It is marked as not inventory because
        // keep stores into the ledger vouchers, and getVouchers reads that list only for types
        // without the inventory flag.
        const long long id = largestId(m_company.voucherTypes) + 1;
        m_company.voucherTypes.push_back(
            ordered_json{{"id", id}, {"name", typeName}, {"is_inventory", false}});
        return id;
    }

    // Held by reference: the company must outlive the keeper and stay where it is in memory.
    BackOffice::Company &m_company;
    std::string m_chosenType;
    long long m_lastId;
    // Maps a GUID to a position in the voucher list. Positions survive the list growing, which
    // pointers to records would not; removing or reordering vouchers during an import would break
    // them.
    std::unordered_map<std::string, std::size_t> m_byGuid;
};

// Builds the fixed outer part of a Tally import and returns the REQUESTDATA node, to which the
// caller adds one TALLYMESSAGE per record. The node belongs to the document and is of use only
// while that lives.
pugi::xml_node importEnvelope(pugi::xml_document &document, const char *report)
{
    pugi::xml_node envelope = document.append_child("ENVELOPE");
    envelope.append_child("HEADER").append_child("TALLYREQUEST").text() = "Import Data";
    pugi::xml_node import = envelope.append_child("BODY").append_child("IMPORTDATA");
    pugi::xml_node desc = import.append_child("REQUESTDESC");
    desc.append_child("REPORTNAME").text() = report;
    // The back office leaves the company to whichever one Tally has open.
    desc.append_child("STATICVARIABLES").append_child("SVCURRENTCOMPANY");
    return import.append_child("REQUESTDATA");
}

// The value is set as text, so a name such as "Sales & Services" is escaped when the document is
// saved.
void addText(pugi::xml_node parent, const char *name, const std::string &value)
{
    parent.append_child(name).text() = value.c_str();
}

} // namespace

// Derives 32 bytes with PBKDF2 over SHA-256 in 20000 rounds and writes them as 64 hex digits. Salt
// and round count both shape the result, so changing either makes stored hashes stop matching.
std::string BackOffice::hashPassword(const std::string &salt, const std::string &password)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, QByteArray::fromStdString(password),
                                              QByteArray::fromStdString(salt), 20000, 32)
        .toHex()
        .toStdString();
}

// The pointer leads into the companies vector: it is good only until companies are added or
// removed, and in the server only while m_mutex is held. An unknown key gives a null pointer.
BackOffice::Company *BackOffice::company(const std::string &businessKey)
{
    for (Company &company : companies) {
        if (company.record.value("business_key", "") == businessKey)
            return &company;
    }
    return nullptr;
}

// Builds one account and three companies that differ only in id, name and business key, so a test
// can tell whether data went to the right company.
BackOffice BackOffice::demo()
{
    BackOffice data;
    const std::string salt = "c0rvane-demo-salt";
    data.accounts.push_back(Account{BackOfficeStandIn::demoEmail, "Asha Verma", salt,
                                    hashPassword(salt, BackOfficeStandIn::demoPassword)});

    const char *names[][2] = {{"Demo Traders", "BK-DEMO-1"},
                              {"Sharma Textiles Pvt Ltd", "BK-SHARMA-2"},
                              {"Verma & Sons", "BK-VERMA-3"}};
    for (int c = 0; c < 3; ++c) {
        Company company;
        company.record = ordered_json{{"id", c + 1},
                                      {"sync_user_id", 7},
                                      {"company_name", names[c][0]},
                                      {"business_key", names[c][1]},
                                      {"created_at", "2024-01-10T09:30:00.000000Z"},
                                      {"updated_at", "2024-06-01T12:00:00.000000Z"}};
        company.voucherTypes = ordered_json::parse(R"([
            {"id": 1, "name": "Sales", "is_inventory": false},
            {"id": 2, "name": "Receipt", "is_inventory": false},
            {"id": 3, "name": "Payment", "is_inventory": false},
            {"id": 4, "name": "Stock Transfer", "is_inventory": true}])");
        company.stockGroups =
            ordered_json::parse(R"([{"id": 1, "name": "Fabrics"}, {"id": 2, "name": "Accessories"}])");
        company.users =
            ordered_json::parse(R"([{"id": 1, "name": "Asha Verma"}, {"id": 2, "name": "Ravi Kumar"}])");
        // One ledger already has a Tally reference and the others have none, so both states can be
        // tried. The ids run from 1 without gaps, which the numbering in storeLedgers builds on.
        company.ledgers = ordered_json::parse(R"([
            {"id": 1, "name": "Cash", "tally_guid": "5f1c2a90-7d4e-4b1a-9c3e-2b7d8e6f4a11-00000023", "tally_alter_id": "103"},
            {"id": 2, "name": "Sales & Services", "tally_guid": null, "tally_alter_id": null},
            {"id": 3, "name": "Sharma Traders", "tally_guid": null, "tally_alter_id": null},
            {"id": 4, "name": "HDFC Bank", "tally_guid": null, "tally_alter_id": null},
            {"id": 5, "name": "Purchase Account", "tally_guid": null, "tally_alter_id": null}])");
        company.items = ordered_json::parse(R"([
            {"id": 1, "name": "Cotton Fabric", "tally_guid": null, "tally_alter_id": null},
            {"id": 2, "name": "Buttons", "tally_guid": null, "tally_alter_id": null}])");
        // Type 1 has two vouchers in June and one in July, so a June period returns 101 and 102
        // but not 103. The ledger ids refer to the list above.
        company.vouchers = ordered_json::parse(R"([
            {"id": 101, "voucher_type_id": 1, "voucher_number": "17", "voucher_date": "2024-06-10", "debit_ledger_id": 3, "credit_ledger_id": 2, "amount": "1180.00", "user_id": 1, "tally_guid": null, "tally_alter_id": null},
            {"id": 102, "voucher_type_id": 1, "voucher_number": "18", "voucher_date": "2024-06-11", "debit_ledger_id": 1, "credit_ledger_id": 2, "amount": "250.50", "user_id": 2, "tally_guid": null, "tally_alter_id": null},
            {"id": 103, "voucher_type_id": 1, "voucher_number": "19", "voucher_date": "2024-07-02", "debit_ledger_id": 3, "credit_ledger_id": 2, "amount": "12500", "user_id": 1, "tally_guid": null, "tally_alter_id": null},
            {"id": 104, "voucher_type_id": 2, "voucher_number": "5", "voucher_date": "2024-06-12", "debit_ledger_id": 4, "credit_ledger_id": 3, "amount": "1180.00", "user_id": 1, "tally_guid": null, "tally_alter_id": null}])");
        company.stockVouchers = ordered_json::parse(R"([
            {"id": 201, "voucher_type_id": 4, "stock_group_id": 1, "voucher_number": "ST-1", "voucher_date": "2024-06-15", "source_location_id": 1, "destination_location_id": 2,
             "source_location": {"id": 1, "name": "Main Location"}, "destination_location": {"id": 2, "name": "Warehouse"},
             "source_total_amt": "4500.00", "destination_total_amt": "4500.00"}])");
        company.importedFromTally = ordered_json::array();
        data.companies.push_back(std::move(company));
    }
    return data;
}

BackOfficeStandIn::BackOfficeStandIn(BackOffice data)
    : m_data(std::move(data))
{
}

// The request handler captures this object, so the server has to stop before the members it uses
// are destroyed.
BackOfficeStandIn::~BackOfficeStandIn()
{
    stop();
}

// Registers one handler for every POST under the API prefix, then starts the server and returns
// what its start gives. The handler records the request, applies a matching fault, and otherwise
// sends the answer from handle.
int BackOfficeStandIn::start(int port)
{
    // The body is read here rather than by the server library, which refuses form bodies over 8 KB.
    m_server.routes().Post(R"(/api/.*)", [this](const httplib::Request &request, httplib::Response &response,
                                                const httplib::ContentReader &content) {
        std::string body;
        // Reserving the announced length avoids repeated copying of large uploads. The length is
        // the client's word, so the reservation is capped at 2 GB; a missing header parses as 0
        // and the body simply grows.
        body.reserve(std::min<std::size_t>(
            std::strtoull(request.get_header_value("Content-Length").c_str(), nullptr, 10), std::size_t(1)
                                                                                                << 31));
        // Called once for each piece that arrives; returning true asks for the next.
        content([&body](const char *data, std::size_t length) {
            body.append(data, length);
            return true;
        });
        Fault fault;
        {
            // The lock covers only the recording and the fault lookup. It must be released before
            // handle, which takes the same mutex itself, and before any delay, so that other
            // requests go on meanwhile.
            std::lock_guard lock(m_mutex);
            // The last part of the path is the key used in setFault: "/api/sync-panel/getUsers"
            // gives "getUsers".
            const std::string operation = request.path.substr(request.path.rfind('/') + 1);
            m_received.push_back(Received{request.path, request.get_header_value("Content-Type"),
                                          request.get_header_value("Authorization"),
                                          request.get_header_value("Accept"),
                                          request.get_header_value("Cookie"), body});
            // A fault may be limited to bodies containing a given text. An empty text is found in
            // any body, so such a fault applies to all requests for the operation.
            const auto it = m_faults.find(operation);
            if (it != m_faults.end() && body.find(it->second.whenBodyHas) != std::string::npos)
                fault = it->second;
        }
        // Carries the request out before the fault strikes, as when a server saves the data but
        // its reply is lost. The client sees a failure although the change was made.
        if (fault.storeFirst) {
            const Answer answer = handle(request.path, request.get_header_value("Content-Type"),
                                         request.get_header_value("Authorization"), body);
            // With no status of its own the fault delivers the real answer, perhaps late or
            // damaged. Taking over the status, which handle never leaves at 0, also sends control
            // into the branch below that returns, so the request is not carried out twice.
            if (fault.status == 0) {
                fault.status = answer.status;
                fault.body = answer.body;
                fault.contentType = answer.contentType;
            }
        }
        if (fault.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(fault.delayMs));
        // Comes after storing and waiting, so a connection can be dropped once the data is saved
        // or after a delay. No response is prepared.
        if (fault.hangUp) {
            m_server.hangUp(request);
            return;
        }
        if (!fault.setCookie.empty())
            response.set_header("Set-Cookie", fault.setCookie);
        // A fault whose status is still 0 changes only the timing or the cookie, and the request
        // goes on to the normal handling at the end.
        if (fault.status != 0) {
            response.status = fault.status;
            // Shared because the content providers run after this handler has returned, when its
            // local variables are gone.
            auto reply = std::make_shared<std::string>(fault.body);
            // The ways of damaging a body exclude each other: the first one set in this chain is
            // used and the rest are ignored.
            if (fault.announcedBytes > 0) {
                // Announces a length of the fault's choosing, whatever the reply's real size. At
                // most 1024 bytes of the reply go out at first, then single spaces follow, so the
                // client sees a long, very slow download.
                response.set_content_provider(
                    static_cast<size_t>(fault.announcedBytes), fault.contentType.c_str(),
                    [reply](size_t offset, size_t, httplib::DataSink &sink) {
                        if (offset == 0)
                            return sink.write(reply->data(), std::min<size_t>(reply->size(), 1024));
                        // A byte now and then, so a client that left is noticed.
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                        return sink.write(" ", 1);
                    });
            } else if (fault.cutShort) {
                // Announces the full size, sends half, then returns false to break off the
                // transfer. For a reply of 6 bytes the client is promised 6 and receives 3.
                response.set_content_provider(reply->size(), fault.contentType.c_str(),
                                              [reply](size_t offset, size_t, httplib::DataSink &sink) {
                                                  if (offset == 0)
                                                      sink.write(reply->data(), reply->size() / 2);
                                                  return offset == 0;
                                              });
            } else if (fault.chunkedBytes > 0) {
                const long long total = fault.chunkedBytes;
                // Repeats the reply without announcing a length until the total is reached. Whole
                // copies are sent, so the body can run past the total: with a total of 10 and a
                // reply of 4 bytes, 12 are sent.
                response.set_chunked_content_provider(fault.contentType.c_str(),
                                                      [reply, total](size_t offset, httplib::DataSink &sink) {
                                                          if (static_cast<long long>(offset) >= total) {
                                                              sink.done();
                                                              return true;
                                                          }
                                                          return sink.write(reply->data(), reply->size());
                                                      });
            } else if (fault.brokenGzip) {
                // A deflate stream cut in half, sent to its (chunked) end: the body decompresses to less
                // than was sent, and the stream never says it is complete.
                const QByteArray packed = qCompress(QByteArray::fromStdString(*reply)).mid(4);
                auto half =
                    std::make_shared<std::string>(packed.constData(), static_cast<size_t>(packed.size() / 2));
                response.set_header("Content-Encoding", "deflate");
                // The first call sends the half and the second ends the chunked body properly, so
                // the transfer looks complete and only the decompression can show that data is
                // lacking.
                response.set_chunked_content_provider(fault.contentType.c_str(),
                                                      [half](size_t offset, httplib::DataSink &sink) {
                                                          if (offset == 0)
                                                              sink.write(half->data(), half->size());
                                                          else
                                                              sink.done();
                                                          return true;
                                                      });
            } else {
                response.set_content(*reply, fault.contentType.c_str());
            }
            return;
        }
        const Answer answer = handle(request.path, request.get_header_value("Content-Type"),
                                     request.get_header_value("Authorization"), body);
        response.status = answer.status;
        response.set_content(answer.body, answer.contentType.c_str());
    });
    return m_server.start(port);
}

void BackOfficeStandIn::stop()
{
    m_server.stop();
}

// Ends in a slash, so a client appends the operation name directly.
std::string BackOfficeStandIn::syncBaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_server.port()) + syncPrefix;
}

std::string BackOfficeStandIn::erpBaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_server.port()) + erpPrefix;
}

// The path is the operation's name alone, without prefix. A new fault replaces the earlier one for
// that operation and stays in force for every matching request until clearFaults.
void BackOfficeStandIn::setFault(const std::string &path, const Fault &fault)
{
    std::lock_guard lock(m_mutex);
    m_faults[path] = fault;
}

void BackOfficeStandIn::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

// Clients holding a token get a 401 on their next call and must sign in again. The counter behind
// new tokens goes on, so their numbers are not reused.
void BackOfficeStandIn::expireTokens()
{
    std::lock_guard lock(m_mutex);
    m_tokens.clear();
}

// Gives a working token without a login request. It takes the lock itself, so code already holding
// it calls newToken instead.
std::string BackOfficeStandIn::issueToken(const std::string &email)
{
    std::lock_guard lock(m_mutex);
    return newToken(email);
}

// The caller must hold m_mutex. A token is a running number, a bar and a random number in hex; the
// running number keeps tokens distinct even if two random parts were equal.
std::string BackOfficeStandIn::newToken(const std::string &email)
{
    const std::string token = std::to_string(++m_issued) + "|" +
                              QByteArray::number(QRandomGenerator::global()->generate64(), 16).toStdString();
    m_tokens[token] = email;
    return token;
}

// Returns a copy, so the caller can look through it while requests keep arriving.
std::vector<BackOfficeStandIn::Received> BackOfficeStandIn::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

// Searches from the newest request back and compares the end of the path, so an operation name is
// enough. The slash check keeps a name from matching the tail of a longer one. Without a match an
// empty record is returned.
BackOfficeStandIn::Received BackOfficeStandIn::last(const std::string &path) const
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_received.rbegin(); it != m_received.rend(); ++it) {
        if (it->path.size() >= path.size() &&
            it->path.compare(it->path.size() - path.size(), path.size(), path) == 0 &&
            it->path[it->path.size() - path.size() - 1] == '/')
            return *it;
    }
    return {};
}

int BackOfficeStandIn::count(const std::string &path) const
{
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (const Received &r : m_received)
        n += r.path.size() > path.size() &&
             r.path.compare(r.path.size() - path.size(), path.size(), path) == 0;
    return n;
}

// A copy of the whole state at one moment; changing it does not affect the server.
BackOffice BackOfficeStandIn::data() const
{
    std::lock_guard lock(m_mutex);
    return m_data;
}

// The name must equal the master's name exactly, and the refusal applies to ledgers and items
// alike. The message is what storeLedgers and storeItems then report.
void BackOfficeStandIn::refuseMaster(const std::string &name, const std::string &message)
{
    std::lock_guard lock(m_mutex);
    m_refusedMasters[name] = message;
}

void BackOfficeStandIn::setVersion(const std::string &version)
{
    std::lock_guard lock(m_mutex);
    m_data.version = version;
}

// Turns a request into an answer in a fixed order: body format, then token, then operation. Broken
// JSON therefore gives a 400 even when the token is missing too. From the lock on, everything runs
// under m_mutex, so requests change the data one at a time.
BackOfficeStandIn::Answer BackOfficeStandIn::handle(const std::string &path, const std::string &contentType,
                                                    const std::string &authorization, const std::string &body)
{
    // Only the beginning is compared, as a charset may follow the media type. Any other content
    // type is treated as JSON.
    const bool form = contentType.rfind("application/x-www-form-urlencoded", 0) == 0;
    const ordered_json json = form ? ordered_json() : parseJson(body);
    if (!form && json.is_discarded())
        return Answer{400, message("The request body is not JSON.").dump()};

    std::lock_guard lock(m_mutex);
    const bool erp = path.rfind(erpPrefix, 0) == 0;
    const std::string operation = path.substr(erp ? erpPrefix.size() : syncPrefix.size());
    // Signing in is the one call that works without a token, and only under the shorter prefix.
    if (!erp && operation == "login")
        return syncApi(operation, json, {});

    // Everything else needs a token the back office issued and has not expired.
    const std::string bearer = "Bearer ";
    // A header without the "Bearer " prefix is looked up as empty text, which can't match because
    // tokens from newToken contain a bar.
    const auto token =
        m_tokens.find(authorization.rfind(bearer, 0) == 0 ? authorization.substr(bearer.size()) : "");
    if (token == m_tokens.end())
        return Answer{401, ordered_json{{"message", "Unauthenticated."}}.dump()};
    if (!erp)
        return syncApi(operation, json, token->second);
    // The form is parsed only here, where it is used. For a JSON request the map is empty, and for
    // a form request the JSON value is null.
    return erpApi(operation, json, form ? parseForm(body) : std::multimap<std::string, std::string>());
}

// Runs under the lock taken in handle, which is why a login calls newToken and not issueToken.
BackOfficeStandIn::Answer BackOfficeStandIn::syncApi(const std::string &operation, const ordered_json &json,
                                                     const std::string &)
{
    if (operation == "login") {
        const std::string email = text(json.value("email", ordered_json()));
        const std::string password = text(json.value("password", ordered_json()));
        // The password is hashed with each matching account's own salt and compared with the
        // stored hash. An unknown email and a wrong password end in the same answer, so the client
        // can't tell which was wrong.
        for (const BackOffice::Account &account : m_data.accounts) {
            if (account.email == email &&
                account.passwordHash == BackOffice::hashPassword(account.salt, password)) {
                const std::string token = newToken(email);
                return Answer{200, ordered_json{{"status", "success"},
                                                {"message", "Signed in."},
                                                {"data", {{"name", account.name}, {"token", token}}}}
                                       .dump()};
            }
        }
        return Answer{
            401, ordered_json{{"status", "error"}, {"message", "These credentials do not match our records."}}
                     .dump()};
    }
    if (operation == "companies") {
        ordered_json list = ordered_json::array();
        for (const BackOffice::Company &company : m_data.companies)
            list.push_back(company.record);
        return Answer{200,
                      ordered_json{{"status", true}, {"version", m_data.version}, {"data", list}}.dump()};
    }
    return Answer{404, message("No such operation.").dump()};
}

// Finds the company first, since every operation here works on one company's data; an unknown key
// gives a 404 whatever the operation. The caller holds m_mutex, which keeps the company pointer
// good throughout.
BackOfficeStandIn::Answer BackOfficeStandIn::erpApi(const std::string &operation, const ordered_json &json,
                                                    const std::multimap<std::string, std::string> &form)
{
    // JSON requests carry the key in their object and form requests in a field. For a form the
    // JSON value is null, so the second case applies.
    const std::string businessKey =
        json.is_object() ? text(json.value("business_key", ordered_json())) : field(form, "business_key");
    BackOffice::Company *company = m_data.company(businessKey);
    if (!company)
        return Answer{404, message("Company not found.").dump()};

    const auto listing = [](const ordered_json &list) {
        return Answer{200, ordered_json{{"status", true}, {"data", list}}.dump()};
    };
    if (operation == "getVoucherTypes")
        return listing(company->voucherTypes);
    if (operation == "getStockGroups")
        return listing(company->stockGroups);
    if (operation == "getUsers")
        return listing(company->users);
    if (operation == "getLedgers")
        return listing(company->ledgers);
    if (operation == "getItems")
        return listing(company->items);

    // Both operations choose vouchers in the same way and differ only in the output, so the JSON
    // list and the XML for one request describe the same vouchers.
    if (operation == "getVouchers" || operation == "getVouchersXml") {
        // A missing or non-numeric type becomes 0, which no demo type has, so it ends in the 422
        // below.
        const ordered_json typeId = std::atoll(field(form, "voucher_type_id").c_str());
        const ordered_json type = findById(company->voucherTypes, typeId);
        if (type.is_null())
            return Answer{422, ordered_json{{"errors",
                                             {{{"code", "voucher_type_id"},
                                               {"message", "The selected voucher type is invalid."}}}}}
                                   .dump()};
        const std::string from = field(form, "start_date");
        const std::string to = field(form, "end_date");
        const std::string stockGroup = field(form, "stock_group");
        std::vector<long long> ids;
        std::stringstream idList(field(form, "voucher_ids"));
        // Splits a list such as "101,103". An empty field yields no ids, which leaves the choice
        // to the dates.
        for (std::string id; std::getline(idList, id, ',');)
            ids.push_back(std::atoll(id.c_str()));
        const bool inventory = type.value("is_inventory", false);
        ordered_json chosen = ordered_json::array();
        // Transfers and ledger vouchers lie in separate lists, and the type's inventory flag
        // decides which one is searched.
        for (const ordered_json &voucher : inventory ? company->stockVouchers : company->vouchers) {
            const std::string date = voucher.value("voucher_date", "");
            // Dates as yyyy-MM-dd sort as text in calendar order, and both ends belong to the
            // period. An empty end date lets no dated voucher through.
            const bool inPeriod = date >= from && date <= to;
            // Given ids replace the period: asking for 103 finds the July voucher even with June
            // dates. Type and stock group still have to match.
            const bool wanted =
                ids.empty() ? inPeriod
                            : std::find(ids.begin(), ids.end(), voucher.value("id", 0LL)) != ids.end();
            // A voucher without a stock group counts as group 0, so asking for any other group
            // leaves it out.
            const bool inGroup =
                stockGroup.empty() || std::to_string(voucher.value("stock_group_id", 0)) == stockGroup;
            if (voucher.value("voucher_type_id", ordered_json()) == typeId && wanted && inGroup) {
                ordered_json shown = voucher;
                // Puts the full ledger and user entries beside their ids in a copy, leaving the
                // stored voucher as it was. The XML below reads the ledger names from these
                // entries.
                if (!inventory) {
                    shown["debit_ledger"] = findById(company->ledgers, voucher["debit_ledger_id"]);
                    shown["credit_ledger"] = findById(company->ledgers, voucher["credit_ledger_id"]);
                    shown["user"] = findById(company->users, voucher["user_id"]);
                }
                chosen.push_back(shown);
            }
        }
        if (operation == "getVouchers")
            return Answer{
                200, ordered_json{{"status", true}, {"is_inventory", inventory}, {"data", chosen}}.dump()};

        // Tally import XML; the narration ("type-number") lets the application find the voucher in Tally.
        const std::string typeName = type.value("name", "");
        // The type chosen by the client replaces the voucher's own in the type fields, while the
        // narration keeps the original name: voucher 17 exported under another type still says
        // "Sales-17".
        const std::string asType =
            field(form, "selectedVoucherType").empty() ? typeName : field(form, "selectedVoucherType");
        pugi::xml_document xml;
        pugi::xml_node data = importEnvelope(xml, "Vouchers");
        for (const ordered_json &voucher : chosen) {
            pugi::xml_node message = data.append_child("TALLYMESSAGE");
            message.append_attribute("xmlns:UDF") = "TallyUDF";
            pugi::xml_node v = message.append_child("VOUCHER");
            v.append_attribute("VCHTYPE") = asType.c_str();
            v.append_attribute("ACTION") = "Create";
            addText(v, "DATE", tallyDate(voucher.value("voucher_date", "")));
            addText(v, "VOUCHERTYPENAME", asType);
            addText(v, "VOUCHERNUMBER", voucher.value("voucher_number", ""));
            addText(v, "NARRATION", typeName + "-" + voucher.value("voucher_number", ""));
            if (inventory) {
                // A transfer: each item goes out of the source location and into the destination.
                const ordered_json items = voucher.value("items", ordered_json::array());
                // All outgoing lines are written first, then the same items again as incoming
                // ones.
                for (const bool inward : {false, true}) {
                    const ordered_json location = voucher.value(
                        inward ? "destination_location" : "source_location", ordered_json::object());
                    for (const ordered_json &item : items) {
                        pugi::xml_node line =
                            v.append_child(inward ? "INVENTORYENTRIESIN.LIST" : "INVENTORYENTRIESOUT.LIST");
                        const std::string unit = item.value("unit", "Nos");
                        addText(line, "STOCKITEMNAME", item.value("name", ""));
                        addText(line, "ISDEEMEDPOSITIVE", inward ? "Yes" : "No");
                        // Rate and quantity carry the unit: a rate of "120" and a quantity of "10"
                        // in "Nos" become "120/Nos" and "10 Nos".
                        addText(line, "RATE", item.value("rate", "0") + "/" + unit);
                        addText(line, "AMOUNT", item.value("amount", "0"));
                        addText(line, "ACTUALQTY", item.value("quantity", "0") + " " + unit);
                        addText(line.append_child("BATCHALLOCATIONS.LIST"), "GODOWNNAME",
                                location.is_object() ? location.value("name", "") : std::string());
                    }
                }
            } else {
                const std::string amount = voucher.value("amount", "0");
                // The two entries balance: for 1180.00 the debit line holds "-1180.00" and is
                // deemed positive, the credit line holds "1180.00" and is not. Debit comes first,
                // as ImportKeeper goes by that order when reading.
                pugi::xml_node debit = v.append_child("ALLLEDGERENTRIES.LIST");
                addText(debit, "LEDGERNAME", voucher["debit_ledger"].value("name", ""));
                addText(debit, "ISDEEMEDPOSITIVE", "Yes");
                addText(debit, "AMOUNT", "-" + amount);
                pugi::xml_node credit = v.append_child("ALLLEDGERENTRIES.LIST");
                addText(credit, "LEDGERNAME", voucher["credit_ledger"].value("name", ""));
                addText(credit, "ISDEEMEDPOSITIVE", "No");
                addText(credit, "AMOUNT", amount);
            }
        }
        // When no voucher was chosen the body is empty instead of an envelope without messages,
        // and the status is still 200. A client must check for this before parsing.
        return Answer{200, chosen.empty() ? std::string() : print(xml), "text/xml; charset=utf-8"};
    }

    if (operation == "getMastersXml") {
        const std::string type = field(form, "type");
        // Maps the requested type to its Tally element and its fixed names. Ledgers and items have
        // none here, as theirs come from the company.
        const std::map<std::string, std::pair<const char *, std::vector<std::string>>> kinds{
            {"group", {"GROUP", {"Sundry Debtors", "Sales Accounts"}}},
            {"ledger", {"LEDGER", {}}},
            {"unit", {"UNIT", {"Nos", "MTR"}}},
            {"location", {"GODOWN", {"Main Location", "Warehouse"}}},
            {"stock-group", {"STOCKGROUP", {"Fabrics", "Accessories"}}},
            {"item", {"STOCKITEM", {}}}};
        const auto kind = kinds.find(type);
        if (kind == kinds.end())
            return Answer{422, message("Unknown master type.").dump()};
        std::vector<std::string> names = kind->second.second;
        // Ledgers and items uploaded earlier through storeLedgers and storeItems are therefore
        // included; for the other kinds the loop runs over an empty array.
        for (const ordered_json &master : type == "ledger" ? company->ledgers
                                          : type == "item" ? company->items
                                                           : ordered_json::array())
            names.push_back(master.value("name", ""));
        pugi::xml_document xml;
        pugi::xml_node data = importEnvelope(xml, "All Masters");
        for (const std::string &name : names) {
            pugi::xml_node message = data.append_child("TALLYMESSAGE");
            pugi::xml_node m = message.append_child(kind->second.first);
            // The name is written both as an attribute and in NAME.LIST. storeLedgers and
            // storeItems likewise read the attribute first and turn to a NAME element without it.
            m.append_attribute("NAME") = name.c_str();
            m.append_attribute("ACTION") = "Create";
            pugi::xml_node list = m.append_child("NAME.LIST");
            addText(list, "NAME", name);
        }
        return Answer{200, print(xml), "text/xml; charset=utf-8"};
    }

    if (operation == "importVouchers") {
        pugi::xml_document xml;
        const std::string body = field(form, "xml");
        if (!xml.load_buffer(body.data(), body.size()))
            return Answer{422, message("The XML could not be read.").dump()};
        int imported = 0;
        // One keeper serves the whole request, so its GUID index and id counter carry over from
        // voucher to voucher. Without keepsImports it stays empty and the vouchers are only
        // logged.
        std::optional<ImportKeeper> keeper;
        if (m_data.keepsImports)
            keeper.emplace(*company, field(form, "selectedVoucherType"));
        // Finds vouchers at any depth, so the envelope around them does not matter. XML without
        // any still succeeds, with 0 imported.
        for (const pugi::xpath_node &found : xml.select_nodes("//VOUCHER")) {
            const pugi::xml_node voucher = found.node();
            // The log takes an entry for every voucher received, repeated ones included, whereas
            // the keeper merges those with the same GUID.
            company->importedFromTally.push_back(
                ordered_json{{"voucher_type", field(form, "selectedVoucherType")},
                             {"date", voucher.child_value("DATE")},
                             {"number", voucher.child_value("VOUCHERNUMBER")},
                             {"narration", voucher.child_value("NARRATION")},
                             {"guid", voucher.child_value("GUID")}});
            if (keeper)
                keeper->keep(voucher);
            ++imported;
        }
        return Answer{
            200, ordered_json{{"status", true}, {"message", std::to_string(imported) + " vouchers imported."}}
                     .dump()};
    }

    // Saves Tally references for many records at once. The three operations share the code and
    // differ only in the key's name and the list that is searched.
    if (operation == "storeGuid" || operation == "updateLedgerGuid" || operation == "updateItemGuid") {
        const bool vouchers = operation == "storeGuid";
        const char *key = vouchers                          ? "voucher_id"
                          : operation == "updateLedgerGuid" ? "ledger_name"
                                                            : "item_name";
        ordered_json &records = vouchers                          ? company->vouchers
                                : operation == "updateLedgerGuid" ? company->ledgers
                                                                  : company->items;
        // The lists run in parallel: entry i of each belongs to the same record. Missing lists
        // count as empty, so a request without any of them passes the length check and changes
        // nothing.
        const ordered_json keys = json.value(key, ordered_json::array());
        const ordered_json guids = json.value("guid", ordered_json::array());
        const ordered_json alterIds = json.value("alter_id", ordered_json::array());
        if (!keys.is_array() || !guids.is_array() || !alterIds.is_array() || keys.size() != guids.size() ||
            keys.size() != alterIds.size())
            return Answer{
                422,
                ordered_json{
                    {"errors", {{{"code", "guid"}, {"message", "The lists must be of the same length."}}}}}
                    .dump()};
        for (std::size_t i = 0; i < keys.size(); ++i) {
            for (ordered_json &record : records) {
                // Vouchers are matched by id and the others by name, as JSON values, so a voucher
                // id has to be sent as a number. A key that matches nothing is passed over without
                // an error.
                if (record.value(vouchers ? "id" : "name", ordered_json()) == keys[i]) {
                    record["tally_guid"] = guids[i];
                    record["tally_alter_id"] = alterIds[i];
                }
            }
        }
        return Answer{200, ordered_json{{"status", true}, {"message", "References saved."}}.dump()};
    }

    // Takes masters uploaded as Tally XML and adds or updates them by name. The loop saves as it
    // goes, and the raw XML is added to the uploads only when it has run through without a
    // refusal.
    if (operation == "storeLedgers" || operation == "storeItems") {
        const bool ledgers = operation == "storeLedgers";
        const std::string body = field(form, "xml");
        pugi::xml_document xml;
        if (!xml.load_buffer(body.data(), body.size()))
            return Answer{422, message("The XML could not be read.").dump()};
        ordered_json &records = ledgers ? company->ledgers : company->items;
        for (const pugi::xpath_node &found : xml.select_nodes(ledgers ? "//LEDGER" : "//STOCKITEM")) {
            const pugi::xml_node master = found.node();
            // Prefers the NAME attribute and falls back to the first NAME element anywhere below
            // the master.
            std::string name = master.attribute("NAME").value();
            if (name.empty())
                name = master.select_node(".//NAME").node().child_value();
            // A refusal ends the request at once: masters before this one are already saved, those
            // after it are not looked at. The HTTP status is 200 and only "status" in the body is
            // false, so a client has to read the body.
            if (const auto refused = m_refusedMasters.find(name); refused != m_refusedMasters.end())
                return Answer{200, ordered_json{{"status", false}, {"message", refused->second}}.dump()};
            bool known = false;
            for (ordered_json &record : records) {
                if (record.value("name", "") == name) {
                    record["tally_guid"] = master.child_value("GUID");
                    known = true;
                }
            }
            // The new id is the list's size plus one, so a sixth ledger gets id 6. This stays
            // unique only while ids run from 1 without gaps and nothing is removed.
            if (!known)
                records.push_back(ordered_json{{"id", static_cast<int>(records.size()) + 1},
                                               {"name", name},
                                               {"tally_guid", master.child_value("GUID")},
                                               {"tally_alter_id", nullptr}});
        }
        (ledgers ? company->uploadedLedgers : company->uploadedItems).push_back(body);
        return Answer{200, ordered_json{{"status", true}, {"message", "Saved."}}.dump()};
    }
    return Answer{404, message("No such operation.").dump()};
}

} // namespace sandbox
