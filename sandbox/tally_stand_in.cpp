/*
 * Answers HTTP POSTs as Tally would, from companies held in memory, and can spoil the replies on
 * demand. The handler set up in start() records a request, copies the faults, waits out any delay,
 * then uses a canned reply or calls answer(). That parses the XML, picks a company and either
 * builds an export or hands an import to importData(), which changes the company. Replies are
 * printed by print() and may be widened by toUtf16le() before the transport faults cut or stretch
 * them. Companies, faults and counters are guarded by m_mutex, which loaded() and importData()
 * expect their caller to hold.
 */
#include "tally_stand_in.h"

#include <httplib.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <sstream>

namespace sandbox {

namespace {

// Works byte by byte, so it suits comparing two texts that both went through it, as the name, type
// and narration checks here do. It is no general Unicode lower-casing.
std::string lower(std::string text)
{
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which the bytes of a UTF-8 name would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Strips blanks, tabs and line ends from both ends. "  Nos\r\n" has its first kept character at 2
// and its last at 4, so 4 - 2 + 1 = 3 characters are returned.
std::string trim(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text of nothing but white space leaves here as an empty string. Past this point at least one
    // character is kept, so find_last_not_of() below cannot fail.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Searches the whole subtree depth first, not just the children, and returns the first match in
// document order. Names are compared with letter case, so SVFROMDATE and SVFromDate are different
// elements. With no match the node is null, which tests false and still gives an empty
// child_value().
pugi::xml_node find(const pugi::xml_node &root, const char *name)
{
    return root.find_node([name](const pugi::xml_node &n) { return std::strcmp(n.name(), name) == 0; });
}

// A missing element and an empty one both come back as an empty string, so callers test for
// emptiness and not for presence.
std::string textOf(const pugi::xml_node &root, const char *name)
{
    return find(root, name).child_value();
}

// Numbers are right-aligned in Tally's replies: " 18733".
std::string padded(long number)
{
    return " " + std::to_string(number);
}

// Adds a child holding the text, with a TYPE attribute only when one is given. pugixml copies the
// characters, so temporaries such as padded() results may be passed. Escaping is left to the
// printing step, so text must arrive here unescaped.
void addText(pugi::xml_node parent, const char *name, const std::string &text, const char *type = nullptr)
{
    pugi::xml_node node = parent.append_child(name);
    if (type)
        node.append_attribute("TYPE") = type;
    node.text() = text.c_str();
}

// Written into the document where Tally writes what pugixml would not: the references it writes for a
// carriage return and line feed inside a value, and a raw control byte (Tally lets them through).
constexpr char lineBreakMark[] = "@@CRLF@@";
// Both marks are plain characters that XML output does not escape, so they pass through pugixml
// unchanged until print() swaps them. A value that contained a mark itself would be swapped too.
constexpr char rawByteMark[] = "@@RAW05@@";

// In one pass, so an export of many MB with many replacements takes no longer than one copy.
void replaceAll(std::string &text, const std::string &from, const std::string &to)
{
    // The search text must not be empty: done would then never move forward and the loop would not
    // end.
    std::size_t at = text.find(from);
    if (at == std::string::npos)
        return;
    std::string replaced;
    replaced.reserve(text.size());
    std::size_t done = 0;
    // done is the end of the last match in the old text, and each round copies the stretch between
    // matches and then the replacement. With "a\nb\n" and "\n" to "\r\n", the rounds append
    // "a\r\n" and "b\r\n", and the final append adds an empty rest. Inserted text is not searched
    // again, so a replacement may contain what it replaces.
    for (; at != std::string::npos; at = text.find(from, done)) {
        replaced.append(text, done, at - done).append(to);
        done = at + from.size();
    }
    replaced.append(text, done);
    text = std::move(replaced);
}

// Lines end in CR LF in exports, as Tally writes them.
std::string print(const pugi::xml_document &document, bool crlf = false)
{
    // The order of the steps matters. The document is serialised first, because the marks and the
    // two-digit references exist only in the printed text. Line ends are widened last; the
    // references put in for lineBreakMark contain no actual line feed, so that step leaves them
    // alone.
    std::ostringstream out;
    document.save(out, " ", pugi::format_indent | pugi::format_no_declaration);
    std::string text = out.str();
    // pugixml writes control characters with two digits ("&#04;"); Tally writes "&#4;".
    for (char digit = '1'; digit <= '9'; ++digit)
        replaceAll(text, std::string("&#0") + digit + ';', std::string("&#") + digit + ';');
    replaceAll(text, lineBreakMark, "&#13;&#10;");
    replaceAll(text, rawByteMark, "\x05");
    if (crlf)
        replaceAll(text, "\n", "\r\n");
    return text;
}

// The counter block every collection reply opens with; it holds a VOUCHERTYPE and a VOUCHER of its own.
void addCounterBlock(pugi::xml_node body)
{
    // The added elements share their names with real objects. A reader that searches a whole reply
    // for VOUCHER therefore meets the zero counter here before the vouchers under DATA.
    pugi::xml_node info = body.append_child("DESC").append_child("CMPINFO");
    for (const char *kind : {"COMPANY",
                             "GROUP",
                             "LEDGER",
                             "COSTCATEGORY",
                             "COSTCENTRE",
                             "GODOWN",
                             "STOCKGROUP",
                             "STOCKCATEGORY",
                             "STOCKITEM",
                             "VOUCHERTYPE",
                             "CURRENCY",
                             "UNIT",
                             "BUDGET",
                             "CLIENTRULE",
                             "SERVERRULE",
                             "STATE",
                             "TDSRATE",
                             "TAXCLASSIFICATION",
                             "STCATEGORY",
                             "DEDUCTEETYPE",
                             "ATTENDANCETYPE",
                             "FBTCATEGORY",
                             "FBTASSESSEETYPE",
                             "TARIFFCLASSIFICATION",
                             "EXCISEDUTYCLASSIFICATION",
                             "SERIALNUMBER",
                             "ADJUSTMENTCLASSIFICATION",
                             "INCOMETAXSLAB",
                             "INCOMETAXCLASSIFICATION",
                             "LBTCLASSIFICATION",
                             "TAXUNIT",
                             "RETURNMASTER",
                             "GSTCLASSIFICATION",
                             "VOUCHERNUMBERSERIES",
                             "VOUCHER"})
        info.append_child(kind).text() = "0";
}

// Builds the frame of a collection reply and returns the COLLECTION node, to which callers append
// their objects. The node is only a handle into the document, so the document has to outlive it.
// STATUS 1 marks success, where noCompanyReply() writes 0.
pugi::xml_node collectionEnvelope(pugi::xml_document &document)
{
    pugi::xml_node envelope = document.append_child("ENVELOPE");
    pugi::xml_node header = envelope.append_child("HEADER");
    addText(header, "VERSION", "1");
    addText(header, "STATUS", "1");
    pugi::xml_node body = envelope.append_child("BODY");
    addCounterBlock(body);
    pugi::xml_node collection = body.append_child("DATA").append_child("COLLECTION");
    collection.append_attribute("ISCMPDEPTYPE") = "Yes";
    collection.append_attribute("CMPLOCUS") = "4";
    return collection;
}

// Register and account exports come back in the shape of an import request, with the objects under
// REQUESTDATA. importData() looks for the same TALLYMESSAGE elements, so such a reply has the
// structure it reads.
pugi::xml_node importEnvelope(pugi::xml_document &document, const std::string &report,
                              const std::string &company)
{
    pugi::xml_node envelope = document.append_child("ENVELOPE");
    addText(envelope.append_child("HEADER"), "TALLYREQUEST", "Import Data");
    pugi::xml_node import = envelope.append_child("BODY").append_child("IMPORTDATA");
    pugi::xml_node desc = import.append_child("REQUESTDESC");
    addText(desc, "REPORTNAME", report);
    addText(desc.append_child("STATICVARIABLES"), "SVCURRENTCOMPANY", company);
    return import.append_child("REQUESTDATA");
}

// Wraps one object; callers make a new message for each voucher or master. The collection replies
// call writeVoucher() on the COLLECTION node directly and so have no such wrapper.
pugi::xml_node tallyMessage(pugi::xml_node requestData)
{
    pugi::xml_node message = requestData.append_child("TALLYMESSAGE");
    message.append_attribute("xmlns:UDF") = "TallyUDF";
    return message;
}

// Writes the full voucher, used both inside a TALLYMESSAGE and directly in a collection. REMOTEID
// carries the GUID, which is the attribute importData() matches on, so a voucher written here and
// imported again alters the existing one instead of adding a second.
void writeVoucher(pugi::xml_node parent, const TallyVoucher &voucher)
{
    pugi::xml_node v = parent.append_child("VOUCHER");
    v.append_attribute("REMOTEID") = voucher.guid.c_str();
    // The joined key is a temporary that ends with this statement; pugixml copies attribute
    // values, so nothing dangles.
    v.append_attribute("VCHKEY") = (voucher.guid + ":00000018").c_str();
    v.append_attribute("VCHTYPE") = voucher.type.c_str();
    v.append_attribute("ACTION") = "Create";
    v.append_attribute("OBJVIEW") = "Accounting Voucher View";
    addText(v, "DATE", voucher.date, "Date");
    addText(v, "GUID", voucher.guid);
    addText(v, "NARRATION", voucher.narration, "String");
    addText(v, "VOUCHERTYPENAME", voucher.type);
    addText(v, "VOUCHERNUMBER", voucher.number);
    addText(v, "ALTERID", padded(voucher.alterId), "Number");
    for (const TallyEntry &entry : voucher.entries) {
        pugi::xml_node line = v.append_child("ALLLEDGERENTRIES.LIST");
        addText(line, "LEDGERNAME", entry.ledger);
        // The sign is read from the text, with no conversion to a number: "-500.00" starts with a
        // minus and gives Yes, "500.00" gives No. An amount with a blank before the minus would
        // count as positive, so amounts are kept trimmed, as importData() does.
        addText(line, "ISDEEMEDPOSITIVE", entry.amount.rfind('-', 0) == 0 ? "Yes" : "No");
        addText(line, "AMOUNT", entry.amount);
    }
    for (const TallyStockLine &stock : voucher.stock) {
        // The direction of a stock line shows in the name of its list as well as in
        // ISDEEMEDPOSITIVE. importData() reads it back from the list name alone.
        pugi::xml_node line =
            v.append_child(stock.inward ? "INVENTORYENTRIESIN.LIST" : "INVENTORYENTRIESOUT.LIST");
        addText(line, "STOCKITEMNAME", stock.item);
        addText(line, "ISDEEMEDPOSITIVE", stock.inward ? "Yes" : "No");
        // Rate, amount and quantity are left out when empty instead of being written as empty
        // elements, so a line without a rate has no RATE at all.
        if (!stock.rate.empty())
            addText(line, "RATE", stock.rate);
        if (!stock.amount.empty())
            addText(line, "AMOUNT", stock.amount);
        if (!stock.quantity.empty()) {
            // The leading blank belongs to the way quantities are written. Import trims it away,
            // so a stored "10.00 Nos" goes out as " 10.00 Nos" and does not gather blanks over
            // repeated round trips.
            addText(line, "ACTUALQTY", " " + stock.quantity);
            addText(line, "BILLEDQTY", " " + stock.quantity);
        }
        pugi::xml_node batch = line.append_child("BATCHALLOCATIONS.LIST");
        addText(batch, "GODOWNNAME", stock.godown.empty() ? "\x04 Main Location" : stock.godown);
        // The blank after \x04 also ends the escape. Without it the A of Any would be read as a
        // further hexadecimal digit and a different character would result.
        addText(batch, "BATCHNAME", "\x04 Any");
        if (!stock.quantity.empty())
            addText(batch, "ACTUALQTY", " " + stock.quantity);
    }
    // A user-defined field with an undeclared prefix, as Tally writes them.
    pugi::xml_node udf = v.append_child("UDF:VCHTAXTYPE.LIST");
    udf.append_attribute("DESC") = "`VchTaxType`";
    udf.append_attribute("ISLIST") = "YES";
    udf.append_attribute("TYPE") = "String";
    udf.append_child("UDF:VCHTAXTYPE").text() = "\x04 Not Applicable";
}

// A block Tally writes for every list a master could hold; most hold nothing but white space.
void addEmptyList(pugi::xml_node parent, const char *name)
{
    // The blanks are added as a text node so that the element is not empty. A reader that takes
    // the presence of a list as a sign of content will be misled by these.
    parent.append_child(name).append_child(pugi::node_pcdata).set_value("      ");
}

// A master as Tally exports it: about 2 KB for a ledger, with many lists (most of them empty), user
// fields with an undeclared prefix, the &#4; markers of built-in values and, in an address, the
// references Tally writes for a line break.
void writeMaster(pugi::xml_node parent, const TallyMaster &master)
{
    // The kind doubles as the element name, so it has to be a valid XML name, as the kinds
    // accepted by isMasterKind() are.
    pugi::xml_node m = parent.append_child(master.kind.c_str());
    m.append_attribute("NAME") = master.name.c_str();
    // For a voucher type the parent is reported as the reserved name too; other kinds get the
    // attribute with an empty value.
    m.append_attribute("RESERVEDNAME") = master.kind == "VOUCHERTYPE" ? master.parent.c_str() : "";
    // The address list is written for each master, but only a ledger gets lines in it. Other kinds
    // therefore carry an ADDRESS.LIST with nothing but its TYPE.
    pugi::xml_node address = m.append_child("ADDRESS.LIST");
    address.append_attribute("TYPE") = "String";
    if (master.kind == "LEDGER") {
        addText(address, "ADDRESS", std::string("Shop No. 4, Main Road") + lineBreakMark + "Near Market");
        addText(address, "ADDRESS", "Pune 411001");
        pugi::xml_node mailing = m.append_child("MAILINGNAME.LIST");
        mailing.append_attribute("TYPE") = "String";
        addText(mailing, "MAILINGNAME", master.name);
    }
    addText(m, "GUID", master.guid);
    if (!master.parent.empty())
        addText(m, "PARENT", master.parent);
    if (master.kind == "STOCKITEM") {
        addText(m, "BASEUNITS", "Nos");
        addText(m, "GSTAPPLICABLE", "\x04 Applicable");
        addText(m, "OPENINGBALANCE", " 200.00 Nos");
    }
    if (master.kind == "LEDGER") {
        // These three bytes are the rupee sign U+20B9 in UTF-8. When the reply is widened,
        // toUtf16le() turns them into the single unit 20B9.
        addText(m, "CURRENCYNAME", "\xE2\x82\xB9");
        addText(m, "GSTREGISTRATIONTYPE", "\x04 Regular");
        addText(m, "VATDEALERTYPE", "\x04 Not Applicable");
        addText(m, "ISBILLWISEON", "No");
        addText(m, "OPENINGBALANCE", "-1250.00");
        // Tally lets a raw control byte through in free text now and then.
        addText(m, "NARRATION", std::string("Opening ") + rawByteMark + " balance");
    }
    addText(m, "ALTERID", padded(master.alterId));
    for (const char *list :
         {"SERVICETAXDETAILS.LIST", "LBTREGNDETAILS.LIST", "CONTACTDETAILS.LIST", "GSTDETAILS.LIST",
          "LEDGERCLOSINGVALUES.LIST", "LEDGERAUDITCLASS.LIST", "OLDAUDITENTRIES.LIST",
          "ACCOUNTAUDITENTRIES.LIST", "AUDITENTRIES.LIST", "TDSEXEMPTIONRULES.LIST"})
        addEmptyList(m, list);
    pugi::xml_node udf = m.append_child("UDF:PARTYCODE.LIST");
    udf.append_attribute("DESC") = "`PartyCode`";
    udf.append_attribute("ISLIST") = "YES";
    udf.append_attribute("TYPE") = "String";
    // Derived from the alter id, so the code changes whenever the master is altered: id 101 gives
    // P-101 after the marker.
    addText(udf, "UDF:PARTYCODE", "\x04 P-" + std::to_string(master.alterId));
    pugi::xml_node language = m.append_child("LANGUAGENAME.LIST");
    pugi::xml_node names = language.append_child("NAME.LIST");
    names.append_attribute("TYPE") = "String";
    // The name appears a second time here, as a nested NAME element. importData() falls back on
    // such an element when a master has no NAME attribute.
    addText(names, "NAME", master.name);
    addText(language, "LANGUAGEID", " 1033");
}

// Tally's answers to a request it cannot process, and to any request while no company is open.
std::string unknownRequestReply()
{
    return "<RESPONSE>Unknown Request, cannot be processed</RESPONSE>\n";
}

// The company name goes into the text as it is, so the caller must escape it first, as answer()
// does with escaped(). The reply is spelled out by hand because pugixml would write a plain
// apostrophe in text, not the reference used here.
std::string noCompanyReply(const std::string &company)
{
    return "<ENVELOPE>\n <HEADER>\n  <VERSION>1</VERSION>\n  <STATUS>0</STATUS>\n </HEADER>\n <BODY>\n  "
           "<DATA>\n"
           "   <LINEERROR>Could not set &apos;SVCurrentCompany&apos; to &apos;" +
           company +
           "&apos;</LINEERROR>\n"
           "  </DATA>\n </BODY>\n</ENVELOPE>\n";
}

// Text as it stands inside XML.
std::string escaped(const std::string &text)
{
    // One pass over the input, appending to a separate string, so the ampersand that starts a
    // reference is not itself escaped again.
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Evaluates the right-hand side of the narration filter: quoted texts under $$Lower and quote
// characters spliced in with $$StrByCharCode:34, joined with "+".
std::string narrationKey(const std::string &formula)
{
    // Takes what follows the first " = ", so a later one inside a quoted text does no harm. For
    // $$Lower:$Narration = $$Lower:"Paid "+$$StrByCharCode:34+$$Lower:"Cash" the pieces are paid
    // with its blank, a quote character and cash, giving: paid "cash
    const auto equals = formula.find(" = ");
    std::string rest = equals == std::string::npos ? std::string() : formula.substr(equals + 3);
    std::string key;
    std::size_t i = 0;
    while (i < rest.size()) {
        // The compared lengths must match the literals: 9 characters for $$Lower: with its opening
        // quote, 18 for $$StrByCharCode:34. Changing a literal means changing its number here and
        // in the step past it.
        if (rest.compare(i, 9, "$$Lower:\"") == 0) {
            // The next quote always closes the text, since a quote character cannot stand inside
            // one; that is why they are spliced in separately. A text that is never closed ends
            // the evaluation and leaves the key as built so far.
            const auto close = rest.find('"', i + 9);
            if (close == std::string::npos)
                break;
            key += lower(rest.substr(i + 9, close - i - 9));
            i = close + 1;
        } else if (rest.compare(i, 18, "$$StrByCharCode:34") == 0) {
            key += '"';
            i += 18;
        } else {
            ++i; // spaces and "+"
        }
    }
    return key;
}

// Walks the tree depth first and appends matches in document order. It goes down into a matching
// element as well, so matches nested in one another are all collected, the outer one first. The
// root itself is not tested.
void collect(const pugi::xml_node &root, const char *name, std::vector<pugi::xml_node> &out)
{
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (std::strcmp(child.name(), name) == 0)
            out.push_back(child);
        collect(child, name, out);
    }
}

std::vector<pugi::xml_node> all(const pugi::xml_node &root, const char *name)
{
    std::vector<pugi::xml_node> out;
    collect(root, name, out);
    return out;
}

// Decides which objects importData() stores as masters. An element of another kind, such as the
// CURRENCY that an account export contains, is passed over without being counted as created,
// altered or failed.
bool isMasterKind(const std::string &kind)
{
    for (const char *known :
         {"LEDGER", "STOCKITEM", "GROUP", "UNIT", "GODOWN", "STOCKGROUP", "VOUCHERTYPE", "COSTCENTRE"}) {
        if (kind == known)
            return true;
    }
    return false;
}

} // namespace

// The pointer must be to a pugi::xml_document, which answer() passes while holding m_mutex.
// Objects are applied one by one in document order: a ledger created early in a request can be
// used by a later voucher, and a rejected object neither stops the rest nor undoes what came
// before it.
std::string TallyStandIn::importData(const void *parsed, TallyCompany &company)
{
    const auto &request = *static_cast<const pugi::xml_document *>(parsed);
    int created = 0;
    int altered = 0;
    int errors = 0;
    long lastVoucherId = 0;
    std::vector<std::string> lineErrors;
    // Keeps the messages and the ERRORS count in step. Each rejected object calls this once and
    // then moves on to the next object.
    const auto fail = [&](const std::string &line) {
        lineErrors.push_back(line);
        ++errors;
    };

    for (const pugi::xml_node &message : all(request, "TALLYMESSAGE")) {
        for (pugi::xml_node object = message.first_child(); object; object = object.next_sibling()) {
            if (object.type() != pugi::node_element)
                continue;
            const std::string kind = object.name();
            if (kind == "VOUCHER") {
                // The element wins over the VCHTYPE attribute, which is used only when the element
                // is missing or blank.
                std::string type = trim(object.child_value("VOUCHERTYPENAME"));
                if (type.empty())
                    type = object.attribute("VCHTYPE").value();
                const std::string date = trim(object.child_value("DATE"));
                if (date.empty()) {
                    fail("Voucher date is missing for '" + type +
                         "' voucher. Verify the data, resolve any errors, and retry.");
                    continue;
                }
                // All checks on a voucher come before the company is touched, so a rejected
                // voucher leaves no trace, not even a used alter id.
                if (!company.findMaster("VOUCHERTYPE", type)) {
                    fail("Voucher Type '" + type + "' does not exist!");
                    continue;
                }
                std::vector<TallyEntry> entries;
                // Holds only the first unknown name, so a voucher with three unknown ledgers
                // yields one error. Ledgers are looked at before stock items and are therefore
                // reported first.
                std::string missing;
                // Element names are compared whole, so a line under ALLLEDGERENTRIES.LIST is not
                // found again by the search for LEDGERENTRIES.LIST. Lines are stored grouped by
                // list name, not in the order they had across the lists.
                for (const char *list : {"ALLLEDGERENTRIES.LIST", "LEDGERENTRIES.LIST"}) {
                    for (const pugi::xml_node &line : all(object, list)) {
                        const std::string ledger = trim(line.child_value("LEDGERNAME"));
                        if (!company.findMaster("LEDGER", ledger) && missing.empty())
                            missing = "Ledger '" + ledger + "' does not exist!";
                        entries.push_back(TallyEntry{ledger, trim(line.child_value("AMOUNT"))});
                    }
                }
                std::vector<TallyStockLine> items;
                for (const char *list : {"ALLINVENTORYENTRIES.LIST", "INVENTORYENTRIES.LIST",
                                         "INVENTORYENTRIESIN.LIST", "INVENTORYENTRIESOUT.LIST"}) {
                    for (const pugi::xml_node &line : all(object, list)) {
                        TallyStockLine stock;
                        stock.item = trim(line.child_value("STOCKITEMNAME"));
                        if (!company.findMaster("STOCKITEM", stock.item) && missing.empty())
                            missing = "Stock Item '" + stock.item + "' does not exist!";
                        stock.quantity = trim(line.child_value("ACTUALQTY"));
                        stock.rate = trim(line.child_value("RATE"));
                        stock.amount = trim(line.child_value("AMOUNT"));
                        // Takes the godown of the first batch only. Without a batch the null node
                        // gives an empty string, the value that stands for the main location.
                        stock.godown = trim(line.child("BATCHALLOCATIONS.LIST").child_value("GODOWNNAME"));
                        // Direction comes from the list name: lines under INVENTORYENTRIESOUT.LIST
                        // are outward, lines under the other three lists are stored as inward.
                        stock.inward = std::strcmp(list, "INVENTORYENTRIESOUT.LIST") != 0;
                        items.push_back(std::move(stock));
                    }
                }
                if (!missing.empty()) {
                    fail(missing);
                    continue;
                }
                // A voucher that names one of ours by its GUID alters it; anything else is new.
                const std::string remoteId = object.attribute("REMOTEID").value();
                // The test for an empty REMOTEID keeps a voucher sent without one from matching a
                // stored voucher whose GUID is empty.
                auto existing = std::find_if(
                    company.vouchers.begin(), company.vouchers.end(),
                    [&remoteId](const TallyVoucher &v) { return !remoteId.empty() && v.guid == remoteId; });
                // Points into company.vouchers and is set only after addVoucher() has run, because
                // growing the vector would invalidate an earlier pointer. It must not be kept
                // beyond this object for the same reason.
                TallyVoucher *voucher = nullptr;
                if (existing != company.vouchers.end()) {
                    voucher = &*existing;
                    voucher->alterId = company.nextAlterId();
                    ++altered;
                } else {
                    voucher = &company.addVoucher(date, type, "", "", {});
                    ++created;
                }
                // From here a new and an altered voucher are treated alike. Nothing is merged: an
                // altered voucher takes over the sent lines, number and narration completely, and
                // a field absent from the message becomes empty.
                voucher->date = date;
                voucher->type = type;
                voucher->number = trim(object.child_value("VOUCHERNUMBER"));
                voucher->narration = object.child_value("NARRATION");
                voucher->entries = std::move(entries);
                voucher->stock = std::move(items);
                // LASTVCHID in the reply is the alter id of the last voucher accepted, and stays 0
                // if there was none. Altering a voucher when lastAlterId is 100 reports 101.
                lastVoucherId = voucher->alterId;
            } else if (isMasterKind(kind)) {
                std::string name = object.attribute("NAME").value();
                // Falls back on the first NAME element anywhere below the master, such as the one
                // in LANGUAGENAME.LIST.
                if (name.empty())
                    name = trim(find(object, "NAME").child_value());
                if (name.empty()) {
                    fail("Name of the " + kind + " is missing.");
                    continue;
                }
                const std::string parent = object.child_value("PARENT");
                if (TallyMaster *master = company.findMaster(kind, name)) {
                    master->alterId = company.nextAlterId();
                    // Unlike a voucher, a master keeps its old parent when the message gives none.
                    // It still gets a new alter id and counts as altered.
                    if (!parent.empty())
                        master->parent = parent;
                    ++altered;
                } else {
                    company.addMaster(kind, name, parent);
                    ++created;
                }
            }
        }
    }

    pugi::xml_document reply;
    pugi::xml_node report;
    // Two shapes for the same result: normally an ENVELOPE with the errors beside IMPORTRESULT
    // under DATA, or with the fault set a bare RESPONSE holding errors and counts together. Either
    // way report ends up as the node that receives the counts below.
    if (!m_faults.erp9ImportReply) {
        pugi::xml_node envelope = reply.append_child("ENVELOPE");
        pugi::xml_node header = envelope.append_child("HEADER");
        addText(header, "VERSION", "1");
        addText(header, "STATUS", "1");
        pugi::xml_node body = envelope.append_child("BODY");
        addCounterBlock(body);
        pugi::xml_node data = body.append_child("DATA");
        for (const std::string &line : lineErrors)
            addText(data, "LINEERROR", line);
        report = data.append_child("IMPORTRESULT");
    } else {
        report = reply.append_child("RESPONSE");
        for (const std::string &line : lineErrors)
            addText(report, "LINEERROR", line);
    }
    addText(report, "CREATED", std::to_string(created));
    addText(report, "ALTERED", std::to_string(altered));
    addText(report, "DELETED", "0");
    addText(report, "LASTVCHID", std::to_string(lastVoucherId));
    addText(report, "LASTMID", "0");
    addText(report, "COMBINED", "0");
    addText(report, "IGNORED", "0");
    addText(report, "ERRORS", std::to_string(errors));
    addText(report, "CANCELLED", "0");
    addText(report, "EXCEPTIONS", "0");
    return print(reply);
}

// Converts UTF-8 to UTF-16 with the low byte first and a byte order mark in front. It expects
// well-formed UTF-8, and it also turns bare line feeds into CR LF.
std::string toUtf16le(const std::string &utf8)
{
    // The length is given so that exactly the two bytes of the mark are taken.
    std::string out("\xFF\xFE", 2);
    const auto put = [&out](char16_t unit) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    };
    char32_t previous = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        char32_t cp = c;
        int extra = 0;
        // The lead byte tells how many bytes follow and which of its own bits count. For E2 82 B9,
        // extra is 2 and cp starts at 2, becomes 82 and then 20B9 (hexadecimal), stored as the
        // bytes B9 20.
        if (c >= 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        }
        // The size check keeps a sequence cut off at the end of the text from being read past the
        // string; i then lands beyond the end and the loop stops.
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += 1 + extra;
        // Text already printed with CR LF keeps its line ends, because previous is then the
        // carriage return and no second one is added.
        if (cp == '\n' && previous != '\r')
            put(u'\r');
        previous = cp;
        if (cp >= 0x10000) {
            // Characters beyond 16 bits become a surrogate pair. 1F600 less 10000 is F600
            // (hexadecimal); its upper bits 3D give D83D and its lower ten bits 200 give DE00.
            cp -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (cp >> 10)));
            put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            put(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// Starts the list with one company. close() refuses to remove the last one, so the list does not
// become empty later and answer() has a company to fall back on.
TallyStandIn::TallyStandIn(TallyCompany company)
{
    m_companies.push_back(std::move(company));
}

// The handlers capture this and use the mutex, the condition variable and the companies, so the
// server has to be stopped before those members are destroyed.
TallyStandIn::~TallyStandIn()
{
    stop();
}

int TallyStandIn::start(int port)
{
    // Tally never compresses its replies, whatever the client accepts (the server library would otherwise
    // answer a client that accepts brotli with brotli at its slowest setting).
    m_server.routes().set_pre_routing_handler([](const httplib::Request &request, httplib::Response &) {
        // The handler is given the request as const, hence the cast. Unhandled lets the request go
        // on to its normal route.
        const_cast<httplib::Request &>(request).headers.erase("Accept-Encoding");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Faults are tried in a fixed order and the first that ends the handler wins: an HTTP status,
    // then a hang-up after an import, then endless, announcedBytes, closeAfterShare and
    // closeMidReply. Those that only choose the body can be combined with the later ones.
    m_server.routes().Post("/", [this](const httplib::Request &request, httplib::Response &response) {
        Faults faults;
        {
            std::unique_lock lock(m_mutex);
            m_lastRequest = request.body;
            m_lastContentType = request.get_header_value("Content-Type");
            m_lastPath = request.path;
            ++m_requests;
            // The copy gives the handler one consistent set of faults, even if setFaults() is
            // called while it waits or answers.
            faults = m_faults;
            int delay = faults.delayMs;
            // Looks at the raw text, before any parsing, so the word Import must directly follow
            // the opening TALLYREQUEST tag. With delayMs 200 and importDelayMs 500, an import
            // waits 700 ms and any other request 200 ms.
            if (faults.importDelayMs > 0 && request.body.find("<TALLYREQUEST>Import") != std::string::npos)
                delay += faults.importDelayMs;
            // Waiting on the condition variable releases m_mutex, so other requests and the
            // accessors go on during the delay, and stop() can cut it short.
            if (delay > 0)
                m_stopping.wait_for(lock, std::chrono::milliseconds(delay), [this] { return m_stopped; });
        }
        // Returns before answer() is reached, so an import sent under this fault changes nothing,
        // though it was counted as a request.
        if (faults.httpStatus != 0) {
            response.status = faults.httpStatus;
            response.set_content("<html><body>Internal error</body></html>", "text/html");
            return;
        }
        std::string body;
        if (faults.emptyBody)
            body.clear();
        else if (faults.unreadableXml)
            body = "<ENVELOPE><BODY><DATA>not <XML at all</ENVELOPE>";
        else if (faults.xmlBreaksOff)
            body = "<ENVELOPE><BODY><DATA><COLLECTION><VOUCHERTYPE NAME=\"Sales\">";
        else if (faults.unknownRequest)
            body = unknownRequestReply();
        else if (faults.noCompany)
            body = noCompanyReply("");
        // Refuses just this one check and leaves other requests working. It is applied after the
        // canned replies and so replaces whatever they chose.
        const bool refusedPeriod =
            faults.noPeriodCheck && request.body.find("Voucher Period Check") != std::string::npos;
        if (refusedPeriod)
            body = unknownRequestReply();
        // answer() may set this to true for a reply that is always sent as UTF-16; it does not set
        // it back to false.
        bool wide = faults.utf16;
        // With a canned reply answer() is not called at all, so an import then leaves the
        // companies and importCount() unchanged.
        if (!faults.emptyBody && !faults.unreadableXml && !faults.xmlBreaksOff && !faults.unknownRequest &&
            !faults.noCompany && !refusedPeriod)
            body = answer(request.body, &wide);
        // Comes after answer() on purpose of order: the import has been carried out and only its
        // reply is lost. Moved further up, the client would lose the connection with nothing
        // imported.
        if (faults.hangUpAfterImport && request.body.find("<TALLYREQUEST>Import") != std::string::npos) {
            m_server.hangUp(request);
            return;
        }
        // Here too the import has already been applied; the reply just does not say so.
        if (faults.unrecognisedImportReply && request.body.find("<TALLYREQUEST>Import") != std::string::npos)
            body = "<ENVELOPE><BODY><DATA><NOTE>Busy</NOTE></DATA></BODY></ENVELOPE>";
        // Widening precedes the faults below, so their sizes and shares are counted in the bytes
        // actually sent.
        if (wide)
            body = toUtf16le(body);
        if (faults.endless) {
            // The body is held by a shared pointer because the server calls the provider after
            // this handler has returned, when its locals are gone.
            auto piece = std::make_shared<std::string>(std::move(body));
            // An empty piece would never move the offset towards the total, so blanks stand in for
            // it.
            if (piece->empty())
                piece->assign(64 * 1024, ' ');
            const long long total = faults.endlessBytes;
            response.set_content_provider("text/xml", [piece, total](size_t offset, httplib::DataSink &sink) {
                // The total is checked only between pieces, so the last one may run over. With
                // endlessBytes 100000 and pieces of 65536 bytes, writes start at 0 and 65536 and
                // the reply ends at 131072.
                if (static_cast<long long>(offset) >= total) {
                    sink.done();
                    return true;
                }
                return sink.write(piece->data(), piece->size()); // until then, or the client hangs up
            });
            return;
        }
        if (faults.announcedBytes > 0) {
            // Announces a large length but sends at most the first 1024 bytes of the body, then
            // single blanks about every 50 ms, so the client sees a reply that is alive yet hardly
            // advances.
            auto start = std::make_shared<std::string>(body.substr(0, 1024));
            response.set_content_provider(static_cast<size_t>(faults.announcedBytes), "text/xml",
                                          [this, start](size_t offset, size_t, httplib::DataSink &sink) {
                                              if (offset == 0)
                                                  return sink.write(start->data(), start->size());
                                              // A byte now and then, so a client that left is noticed.
                                              std::unique_lock lock(m_mutex);
                                              m_stopping.wait_for(lock, std::chrono::milliseconds(50),
                                                                  [this] { return m_stopped; });
                                              // Returning false after stop() makes the server give
                                              // up the reply; otherwise it would go on until the
                                              // announced length was reached.
                                              return !m_stopped && sink.write(" ", 1);
                                          });
            return;
        }
        if (faults.closeAfterShare < 1.0) {
            auto shared = std::make_shared<std::string>(std::move(body));
            // A share of 0.25 of a 4000-byte body sends 1000 bytes. No length is announced, so
            // only the broken-off XML can tell the client that something is missing.
            const auto cut =
                static_cast<size_t>(static_cast<double>(shared->size()) * faults.closeAfterShare);
            response.set_content_provider("text/xml", [shared, cut](size_t offset, httplib::DataSink &sink) {
                if (offset == 0)
                    sink.write(shared->data(), cut);
                sink.done(); // the connection closes: the only end a reply without a length has
                return true;
            });
            return;
        }
        if (faults.closeMidReply) {
            auto shared = std::make_shared<std::string>(std::move(body));
            // Announces more than will come. A body of 3000 bytes is announced as 4024, 1500 are
            // sent, and the next call returns false, which ends the connection early. Here the
            // client can notice the loss from the length.
            response.set_content_provider(shared->size() + 1024, "text/xml",
                                          [shared](size_t offset, size_t, httplib::DataSink &sink) {
                                              if (offset == 0)
                                                  sink.write(shared->data(), shared->size() / 2);
                                              return offset == 0;
                                          });
            return;
        }
        response.set_content(body, wide ? "text/xml; charset=utf-16" : "text/xml; charset=utf-8");
    });
    return m_server.start(port);
}

// Wakes the handlers that are waiting out a delay before stopping the server, so that shutting
// down need not last as long as the longest delay.
void TallyStandIn::stop()
{
    {
        // The flag is set under the mutex so that a handler cannot test it, find it false and then
        // miss the notification before it starts to wait.
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_stopping.notify_all();
    m_server.stop();
}

// Affects requests that arrive afterwards. One already waiting out its delay keeps the faults it
// copied, except that importData() reads its reply shape from m_faults when it runs.
void TallyStandIn::setFaults(const Faults &faults)
{
    std::lock_guard lock(m_mutex);
    m_faults = faults;
}

// The body is stored before any fault is looked at, so it is available even for a request that was
// answered with an error or cut off. It is returned as a copy, since the next request overwrites
// the member.
std::string TallyStandIn::lastRequest() const
{
    std::lock_guard lock(m_mutex);
    return m_lastRequest;
}

std::string TallyStandIn::lastContentType() const
{
    std::lock_guard lock(m_mutex);
    return m_lastContentType;
}

std::string TallyStandIn::lastPath() const
{
    std::lock_guard lock(m_mutex);
    return m_lastPath;
}

// Counts each POST to the root path on arrival, including those that end in a fault, unlike
// importCount().
int TallyStandIn::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// A snapshot of the active company, copied under the lock. Later imports do not show in it, and
// changing it does not change what is served.
TallyCompany TallyStandIn::company() const
{
    std::lock_guard lock(m_mutex);
    return m_companies.at(m_active);
}

std::optional<TallyCompany> TallyStandIn::company(const std::string &name) const
{
    std::lock_guard lock(m_mutex);
    if (const TallyCompany *found = loaded(name))
        return *found;
    return std::nullopt;
}

// Counts imports that were handed to importData(), even if each object in them was rejected.
// Requests stopped earlier by a fault, bad XML or an unknown company are not included.
int TallyStandIn::importCount() const
{
    std::lock_guard lock(m_mutex);
    return m_imports;
}

// Changes a voucher as if a user had edited it in Tally, searching the loaded companies in order.
// edit runs with m_mutex held, so it must not call methods here that lock it. Returns false,
// without calling edit, if no voucher has the GUID.
bool TallyStandIn::alterVoucher(const std::string &guid, const std::function<void(TallyVoucher &)> &edit)
{
    std::lock_guard lock(m_mutex);
    for (TallyCompany &company : m_companies) {
        for (TallyVoucher &voucher : company.vouchers) {
            if (voucher.guid != guid)
                continue;
            edit(voucher);
            // Puts the identity back in case edit overwrote the whole voucher, and the next line
            // likewise replaces any alter id it set with a fresh one from the company that owns
            // the voucher.
            voucher.guid = guid;
            voucher.alterId = company.nextAlterId();
            return true;
        }
    }
    return false;
}

// Removes the voucher outright and leaves the alter id counter alone, so the only sign of the
// deletion is that the voucher no longer appears in replies.
bool TallyStandIn::deleteVoucher(const std::string &guid)
{
    std::lock_guard lock(m_mutex);
    for (TallyCompany &company : m_companies) {
        const auto found = std::find_if(company.vouchers.begin(), company.vouchers.end(),
                                        [&guid](const TallyVoucher &v) { return v.guid == guid; });
        if (found != company.vouchers.end()) {
            company.vouchers.erase(found);
            return true;
        }
    }
    return false;
}

// Appending keeps the index of the active company valid, so the new company is served by name
// until activate() selects it. Names are not checked for duplicates; loaded() would find the
// earlier one.
void TallyStandIn::load(TallyCompany company)
{
    std::lock_guard lock(m_mutex);
    m_companies.push_back(std::move(company));
}

bool TallyStandIn::close(const std::string &name)
{
    std::lock_guard lock(m_mutex);
    const TallyCompany *found = loaded(name);
    // An unknown name and the last remaining company are both refused, which keeps m_companies
    // from becoming empty.
    if (!found || m_companies.size() == 1)
        return false;
    const auto index = static_cast<std::size_t>(found - m_companies.data());
    m_companies.erase(m_companies.begin() + static_cast<std::ptrdiff_t>(index));
    // Keeps the index on the same company when one before it goes. With A, B, C loaded and B
    // active (1), closing A gives 0, still B; closing C leaves 1. Closing B itself gives 0, so A
    // becomes active.
    if (m_active >= index && m_active > 0)
        --m_active;
    return true;
}

// An unknown name returns false and leaves the active company as it was.
bool TallyStandIn::activate(const std::string &name)
{
    std::lock_guard lock(m_mutex);
    const TallyCompany *found = loaded(name);
    if (found)
        m_active = static_cast<std::size_t>(found - m_companies.data());
    return found != nullptr;
}

// Finds a company by name, ignoring ASCII letter case and blanks around the name asked for. The
// caller must hold m_mutex, and the pointer is good only until the list changes through load() or
// close().
const TallyCompany *TallyStandIn::loaded(const std::string &name) const
{
    for (const TallyCompany &company : m_companies) {
        if (lower(company.name) == lower(trim(name)))
            return &company;
    }
    return nullptr;
}

// Chooses the reply from the request type together with its report name or id, and falls through
// to the unknown request reply when nothing fits. wide may be null; otherwise it is set to true
// for replies that go out as UTF-16.
std::string TallyStandIn::answer(const std::string &requestBody, bool *wide)
{
    pugi::xml_document request;
    if (!request.load_buffer(requestBody.data(), requestBody.size()))
        return unknownRequestReply();

    // Held until the reply is built, so an export sees a company either before or after an import,
    // not halfway through one. Parsing is done before, as it touches no shared state.
    std::lock_guard lock(m_mutex);
    const std::string tallyRequest = trim(textOf(request, "TALLYREQUEST"));
    const std::string report = trim(textOf(request, "REPORTNAME"));
    const std::string id = trim(textOf(request, "ID"));
    pugi::xml_document reply;

    // Comes before the company is resolved, so the list can be fetched even if the request names a
    // company that is not loaded.
    if (tallyRequest == "Export" && trim(textOf(find(request, "COLLECTION"), "TYPE")) == "Company") {
        // The loaded companies, whichever is active.
        pugi::xml_node collection = collectionEnvelope(reply);
        for (const TallyCompany &company : m_companies) {
            pugi::xml_node c = collection.append_child("COMPANY");
            c.append_attribute("NAME") = company.name.c_str();
            c.append_attribute("RESERVEDNAME") = "";
            addText(c, "NAME", company.name, "String");
            addText(c, "GUID", company.guidPrefix, "String");
        }
        return print(reply);
    }
    // A request naming a company acts on it (letter case aside), one naming none on the active one.
    const std::string named = trim(textOf(request, "SVCURRENTCOMPANY"));
    TallyCompany *target = &m_companies.at(m_active);
    if (!named.empty()) {
        // loaded() returns a const pointer into m_companies, which is not const in this method, so
        // the cast only gives back the access that importData() needs.
        target = const_cast<TallyCompany *>(loaded(named));
        if (!target)
            return noCompanyReply(escaped(named));
    }
    TallyCompany &company = *target;

    if (tallyRequest == "Export Data" && report == "Voucher Register") {
        const std::string from = trim(textOf(request, "SVFROMDATE"));
        const std::string to = trim(textOf(request, "SVTODATE"));
        const std::string type = textOf(request, "VOUCHERTYPENAME");
        pugi::xml_node data = importEnvelope(reply, "Vouchers", company.name);
        for (const TallyVoucher &voucher : company.vouchers) {
            // Dates compare as plain text, which is right because yyyyMMdd sorts by time; both
            // ends are included. A missing start lets all earlier dates through, while a missing
            // end matches no dated voucher, since nothing but an empty text is <= "".
            if (voucher.date >= from && voucher.date <= to && lower(voucher.type) == lower(type))
                writeVoucher(tallyMessage(data), voucher);
        }
        return print(reply, true);
    }
    if (tallyRequest == "Export Data" && report == "List of Accounts") {
        // Real exports mix the masters the requested kind depends on (groups, currencies, units, voucher
        // types) in with it.
        const std::string accountType = trim(textOf(request, "ACCOUNTTYPE"));
        // Anything other than Stock Items, including no account type at all, is answered with
        // ledgers.
        const std::string kind = accountType == "Stock Items" ? "STOCKITEM" : "LEDGER";
        pugi::xml_node data = importEnvelope(reply, "All Masters", company.name);
        pugi::xml_node currency = tallyMessage(data).append_child("CURRENCY");
        currency.append_attribute("NAME") = "\xE2\x82\xB9";
        currency.append_attribute("RESERVEDNAME") = "";
        addText(currency, "MAILINGNAME", "INR");
        addText(currency, "EXPANDEDSYMBOL", "INR");
        addText(currency, "DECIMALSYMBOL", "paise");
        for (const TallyMaster &master : company.masters) {
            if (master.kind == kind || master.kind == "GROUP" || master.kind == "UNIT" ||
                master.kind == "VOUCHERTYPE" || (kind == "STOCKITEM" && master.kind == "STOCKGROUP"))
                writeMaster(tallyMessage(data), master);
        }
        // This export goes out as UTF-16 even without the utf16 fault. Its lines already end in CR
        // LF, which toUtf16le() leaves as they are.
        if (wide)
            *wide = true;
        return print(reply, true);
    }
    if (tallyRequest == "Export" && id == "Voucher Narration Check") {
        const std::string from = trim(textOf(request, "SVFromDate"));
        const std::string to = trim(textOf(request, "SVToDate"));
        const std::string key = narrationKey(find(request, "SYSTEM").child_value());
        pugi::xml_node collection = collectionEnvelope(reply);
        for (const TallyVoucher &voucher : company.vouchers) {
            // The whole narration has to match, letter case aside; a narration that merely
            // contains the text does not. key is already in lower case from narrationKey().
            if (voucher.date >= from && voucher.date <= to && lower(voucher.narration) == key)
                writeVoucher(collection, voucher);
        }
        return print(reply);
    }
    if (tallyRequest == "Export" && id == "Voucher Reference Check") {
        // Every voucher, of any date, whose GUID one of the filter's terms names.
        const std::string formula = find(request, "SYSTEM").child_value();
        std::vector<std::string> guids;
        // Takes the text between each pair of quotes and ignores the rest of the formula. In $Guid
        // = "a1" OR $Guid = "b2" the first pair is at 8 and 11, giving the two characters from 9,
        // a1; the search resumes after 11 and finds b2.
        for (std::size_t at = formula.find('"'); at != std::string::npos;) {
            const std::size_t end = formula.find('"', at + 1);
            if (end == std::string::npos)
                break;
            guids.push_back(formula.substr(at + 1, end - at - 1));
            at = formula.find('"', end + 1);
        }
        pugi::xml_node collection = collectionEnvelope(reply);
        for (const TallyVoucher &voucher : company.vouchers) {
            if (std::find(guids.begin(), guids.end(), voucher.guid) != guids.end())
                writeVoucher(collection, voucher);
        }
        return print(reply);
    }
    if (tallyRequest == "Export" && id == "Voucher Period Check") {
        // Every voucher of those days with the fetched fields only (and the object's own attributes).
        const std::string from = trim(textOf(request, "SVFromDate"));
        const std::string to = trim(textOf(request, "SVToDate"));
        pugi::xml_node collection = collectionEnvelope(reply);
        for (const TallyVoucher &voucher : company.vouchers) {
            // The same inclusive text comparison of dates as in the register, written as a test
            // for what to skip.
            if (voucher.date < from || voucher.date > to)
                continue;
            pugi::xml_node v = collection.append_child("VOUCHER");
            v.append_attribute("REMOTEID") = voucher.guid.c_str();
            v.append_attribute("VCHTYPE") = voucher.type.c_str();
            v.append_attribute("OBJVIEW") = "Accounting Voucher View";
            addText(v, "DATE", voucher.date, "Date");
            addText(v, "GUID", voucher.guid);
            addText(v, "NARRATION", voucher.narration, "String");
            addText(v, "VOUCHERTYPENAME", voucher.type);
            addText(v, "ALTERID", padded(voucher.alterId), "Number");
        }
        return print(reply);
    }
    if (tallyRequest == "Export" && id == "VoucherType Collection") {
        pugi::xml_node collection = collectionEnvelope(reply);
        for (const TallyMaster &master : company.masters) {
            if (master.kind != "VOUCHERTYPE")
                continue;
            pugi::xml_node type = collection.append_child("VOUCHERTYPE");
            type.append_attribute("NAME") = master.name.c_str();
            // For a voucher type the master's parent is the built-in type it is based on, sent
            // both here and as VCHTYPE.
            type.append_attribute("RESERVEDNAME") = master.parent.c_str();
            pugi::xml_node names = type.append_child("NAME.LIST");
            names.append_attribute("TYPE") = "String";
            addText(names, "NAME", master.name);
            addText(type, "VCHTYPE", master.parent);
        }
        return print(reply);
    }
    // An import is recognised by its IMPORTDATA element, not by the TALLYREQUEST text. It changes
    // the company resolved above, so one that names a company which is not loaded has already been
    // refused.
    if (find(request, "IMPORTDATA")) {
        ++m_imports;
        return importData(&request, company);
    }
    return unknownRequestReply();
}

} // namespace sandbox
