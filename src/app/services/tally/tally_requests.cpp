// The request bodies posted to Tally, exactly as sent.
#include "app/services/tally/tally_client.h"
#include "app/services/tally/xml_reader.h"

#include "app/utils/formatters.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// Replaces each name in the template with its value, one pair after another in list order, at all
// the places it occurs. Text put in by one pair is scanned again by the pairs after it, so callers
// list dates first and free text last: a voucher type that itself contains "{from}" goes out as
// typed, because {from} was already dealt with. Values go in raw, so the caller escapes what needs
// escaping.
QByteArray fill(QString text, std::initializer_list<std::pair<const char *, QString>> values)
{
    // A name the template lacks changes nothing, and a placeholder without a pair stays in the
    // request as literal text, so the two must be kept in step by hand.
    for (const auto &[name, value] : values)
        text.replace(QLatin1String(name), value);
    return text.toUtf8();
}

// The key goes inside the double quotes of a TDL formula. A quote in it would end the quoted text and
// let the rest rewrite the filter, so each quote is spliced in as a character code instead, and every
// piece after it is lower-cased on its own (TDL applies $$Lower to one operand only).
QString formulaKey(const QString &key)
{
    // Splitting works on the escaped text, so it relies on xmlEscape leaving a double quote as
    // that character. A key without quotes gives one piece and comes back merely escaped; an empty
    // key gives one empty piece.
    const QStringList pieces = Fmt::xmlEscape(key).split(QLatin1Char('"'));
    // The template supplies the first $$Lower:" and the final quote, so the joiner only closes one
    // operand and opens the next. Pieces ab and cd end up as $$Lower:"ab" + $$StrByCharCode:34 +
    // $$Lower:"cd". The template and this joiner have to change together.
    return pieces.join(QStringLiteral("\" + $$StrByCharCode:34 + $$Lower:\""));
}

} // namespace

// Asks for a built-in report by name, so there is no TDL in the body. The voucher type is free
// text and is escaped before it goes in; the dates are formatted by Fmt::tallyDate.
QByteArray TallyClient::voucherRegisterRequest(QDate from, QDate to, const QString &voucherType)
{
    return fill(QStringLiteral("<ENVELOPE>\n"
                               "  <HEADER>\n"
                               "    <TALLYREQUEST>Export Data</TALLYREQUEST>\n"
                               "  </HEADER>\n"
                               "  <BODY>\n"
                               "    <EXPORTDATA>\n"
                               "      <REQUESTDESC>\n"
                               "        <REPORTNAME>Voucher Register</REPORTNAME>\n"
                               "        <STATICVARIABLES>\n"
                               "          <SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n"
                               "          <SVFROMDATE TYPE=\"Date\">{from}</SVFROMDATE>\n"
                               "          <SVTODATE TYPE=\"Date\">{to}</SVTODATE>\n"
                               "          <VOUCHERTYPENAME>{type}</VOUCHERTYPENAME>\n"
                               "        </STATICVARIABLES>\n"
                               "      </REQUESTDESC>\n"
                               "    </EXPORTDATA>\n"
                               "  </BODY>\n"
                               "</ENVELOPE>\n"),
                {{"{from}", Fmt::tallyDate(from)},
                 {"{to}", Fmt::tallyDate(to)},
                 {"{type}", Fmt::xmlEscape(voucherType)}});
}

// Asks for the vouchers of a single day whose whole narration equals the key, ignoring case since
// both sides are lower-cased. A key has the form VoucherTallyChecker::narrationKey builds: type
// text "Sales" and number "42" give "Sales-42", which does not match a narration of "Sales-42
// paid".
QByteArray TallyClient::narrationCheckRequest(QDate date, const QString &narrationKey)
{
    // {date} stands in the template twice and one pair fills both, making the period start and end
    // on the same day. Two names must agree within the text: ID with the COLLECTION's NAME, and
    // FILTERS with the NAME of the formula, or Tally cannot tie them together.
    return fill(
        QStringLiteral(
            "<ENVELOPE>\n"
            "  <HEADER>\n"
            "    <VERSION>1</VERSION>\n"
            "    <TALLYREQUEST>Export</TALLYREQUEST>\n"
            "    <TYPE>Collection</TYPE>\n"
            "    <ID>Voucher Narration Check</ID>\n"
            "  </HEADER>\n"
            "  <BODY>\n"
            "    <DESC>\n"
            "      <STATICVARIABLES>\n"
            "        <SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n"
            "        <SVFromDate TYPE=\"Date\">{date}</SVFromDate>\n"
            "        <SVToDate TYPE=\"Date\">{date}</SVToDate>\n"
            "      </STATICVARIABLES>\n"
            "      <TDL>\n"
            "        <TDLMESSAGE>\n"
            "          <COLLECTION NAME=\"Voucher Narration Check\">\n"
            "            <TYPE>Voucher</TYPE>\n"
            "            <FETCH>NARRATION,DATE,VOUCHERTYPENAME,VOUCHERNUMBER,ALTERID,REMOTEID</FETCH>\n"
            "            <FILTERS>VoucherNarrationFilter</FILTERS>\n"
            "          </COLLECTION>\n"
            "        <SYSTEM TYPE=\"Formulae\" NAME=\"VoucherNarrationFilter\">\n"
            "  $$Lower:$$String:$Narration = $$Lower:\"{key}\"\n"
            "</SYSTEM>\n"
            "        </TDLMESSAGE>\n"
            "      </TDL>\n"
            "    </DESC>\n"
            "  </BODY>\n"
            "</ENVELOPE>\n"),
        {{"{date}", Fmt::tallyDate(date)}, {"{key}", formulaKey(narrationKey)}});
}

// Has no filter, so the reply holds all vouchers from one date to the other and grows with the
// period; picking out narrations is left to whoever reads it. It fetches GUID where
// narrationCheckRequest fetches VOUCHERNUMBER and REMOTEID, so code reading one reply should not
// count on the fields of the other.
QByteArray TallyClient::periodVouchersRequest(QDate from, QDate to)
{
    return fill(QStringLiteral("<ENVELOPE>\n"
                               "  <HEADER>\n"
                               "    <VERSION>1</VERSION>\n"
                               "    <TALLYREQUEST>Export</TALLYREQUEST>\n"
                               "    <TYPE>Collection</TYPE>\n"
                               "    <ID>Voucher Period Check</ID>\n"
                               "  </HEADER>\n"
                               "  <BODY>\n"
                               "    <DESC>\n"
                               "      <STATICVARIABLES>\n"
                               "        <SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n"
                               "        <SVFromDate TYPE=\"Date\">{from}</SVFromDate>\n"
                               "        <SVToDate TYPE=\"Date\">{to}</SVToDate>\n"
                               "      </STATICVARIABLES>\n"
                               "      <TDL>\n"
                               "        <TDLMESSAGE>\n"
                               "          <COLLECTION NAME=\"Voucher Period Check\">\n"
                               "            <TYPE>Voucher</TYPE>\n"
                               "            <FETCH>DATE,VOUCHERTYPENAME,NARRATION,GUID,ALTERID</FETCH>\n"
                               "          </COLLECTION>\n"
                               "        </TDLMESSAGE>\n"
                               "      </TDL>\n"
                               "    </DESC>\n"
                               "  </BODY>\n"
                               "</ENVELOPE>\n"),
                {{"{from}", Fmt::tallyDate(from)}, {"{to}", Fmt::tallyDate(to)}});
}

// Accepts 1 to 100 characters, each an ASCII digit, ASCII letter or dash. vouchersByGuidRequest
// puts accepted GUIDs into its formula without escaping them, so widening this set to quotes, "<"
// or "&" would break the formula or the XML around it.
bool TallyClient::isAskableGuid(const QString &guid)
{
    if (guid.isEmpty() || guid.size() > 100)
        return false;
    for (const QChar c : guid) {
        const char16_t u = c.unicode();
        // Compared by code range and not with QChar::isLetterOrNumber, which also accepts letters
        // and digits of other scripts.
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '-'))
            return false;
    }
    return true;
}

// Builds one OR-ed filter from the GUIDs that pass isAskableGuid. The others are dropped without
// notice, so a GUID absent from the reply may never have been asked for. The list is neither
// shortened nor freed of duplicates here: the caller decides how long the formula gets.
QByteArray TallyClient::vouchersByGuidRequest(const QStringList &guids)
{
    // Only GUIDs of letters, digits and dashes go into the formula: nothing in one can end its quotes.
    QStringList terms;
    for (const QString &guid : guids) {
        // Two GUIDs a-1 and b-2 become $GUID = "a-1" OR $GUID = "b-2" once joined below.
        if (isAskableGuid(guid))
            terms.append(QStringLiteral("$GUID = \"%1\"").arg(guid));
    }
    // With no term left there is no condition to filter on, so the result is an empty array
    // meaning there is nothing to ask. Callers need to test for it before going on: namingCompany
    // finds no place for a company in empty text and asserts.
    if (terms.isEmpty())
        return {};
    // Every date Tally can hold: a voucher moved out of the period is still found.
    return fill(QStringLiteral(
                    "<ENVELOPE>\n"
                    "  <HEADER>\n"
                    "    <VERSION>1</VERSION>\n"
                    "    <TALLYREQUEST>Export</TALLYREQUEST>\n"
                    "    <TYPE>Collection</TYPE>\n"
                    "    <ID>Voucher Reference Check</ID>\n"
                    "  </HEADER>\n"
                    "  <BODY>\n"
                    "    <DESC>\n"
                    "      <STATICVARIABLES>\n"
                    "        <SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n"
                    "        <SVFromDate TYPE=\"Date\">19000101</SVFromDate>\n"
                    "        <SVToDate TYPE=\"Date\">20991231</SVToDate>\n"
                    "      </STATICVARIABLES>\n"
                    "      <TDL>\n"
                    "        <TDLMESSAGE>\n"
                    "          <COLLECTION NAME=\"Voucher Reference Check\">\n"
                    "            <TYPE>Voucher</TYPE>\n"
                    "            <FETCH>DATE,VOUCHERTYPENAME,VOUCHERNUMBER,NARRATION,GUID,ALTERID</FETCH>\n"
                    "            <FETCH>ALLLEDGERENTRIES.LIST,ALLINVENTORYENTRIES.LIST</FETCH>\n"
                    "            <FILTERS>VoucherGuidFilter</FILTERS>\n"
                    "          </COLLECTION>\n"
                    "        <SYSTEM TYPE=\"Formulae\" NAME=\"VoucherGuidFilter\">{terms}</SYSTEM>\n"
                    "        </TDLMESSAGE>\n"
                    "      </TDL>\n"
                    "    </DESC>\n"
                    "  </BODY>\n"
                    "</ENVELOPE>\n"),
                {{"{terms}", terms.join(QStringLiteral(" OR "))}});
}

// Fixed text without placeholders, so it skips fill. It has no static variables either:
// namingCompany falls back to its <DESC> and creates the block there, which is why that element
// must stay in the text.
QByteArray TallyClient::voucherTypesRequest()
{
    return QByteArrayLiteral("<ENVELOPE>\n"
                             "  <HEADER>\n"
                             "    <VERSION>1</VERSION>\n"
                             "    <TALLYREQUEST>Export</TALLYREQUEST>\n"
                             "    <TYPE>Collection</TYPE>\n"
                             "    <ID>VoucherType Collection</ID>\n"
                             "  </HEADER>\n"
                             "  <BODY>\n"
                             "    <DESC>\n"
                             "      <TDL>\n"
                             "        <TDLMESSAGE>\n"
                             "          <COLLECTION NAME=\"VoucherType Collection\">\n"
                             "            <TYPE>Vouchertype</TYPE>\n"
                             "            <FETCH>NAME</FETCH>\n"
                             "            <FETCH>VCHTYPE</FETCH>\n"
                             "          </COLLECTION>\n"
                             "        </TDLMESSAGE>\n"
                             "      </TDL>\n"
                             "    </DESC>\n"
                             "  </BODY>\n"
                             "</ENVELOPE>\n");
}

// Uses the built-in report, narrowed by account type. Any kind other than ledger asks for "Stock
// Items", so a kind added to TallyMasterKind needs its own case here.
QByteArray TallyClient::listOfAccountsRequest(TallyMasterKind kind)
{
    return fill(QStringLiteral("<ENVELOPE>\n"
                               "  <HEADER>\n"
                               "    <TALLYREQUEST>Export Data</TALLYREQUEST>\n"
                               "  </HEADER>\n"
                               "  <BODY>\n"
                               "    <EXPORTDATA>\n"
                               "      <REQUESTDESC>\n"
                               "        <REPORTNAME>List of Accounts</REPORTNAME>\n"
                               "        <STATICVARIABLES>\n"
                               "          <SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n"
                               "          <ACCOUNTTYPE>{kind}</ACCOUNTTYPE>\n"
                               "        </STATICVARIABLES>\n"
                               "      </REQUESTDESC>\n"
                               "    </EXPORTDATA>\n"
                               "  </BODY>\n"
                               "</ENVELOPE>\n"),
                {{"{kind}", kind == TallyMasterKind::ledger ? QStringLiteral("Ledgers")
                                                            : QStringLiteral("Stock Items")}});
}

// Removes company elements that hold nothing or only white space, in any letter case, both as an
// open and close pair and in the self-closed form. An element with a name in it is kept, and the
// caller's text is not changed.
QString TallyClient::stripEmptyCompany(const QString &xml)
{
    // \s* also spans line breaks, so a pair split over two lines is removed too. Only tags without
    // attributes match.
    static const QRegularExpression empty(
        QStringLiteral("<SVCURRENTCOMPANY>\\s*</SVCURRENTCOMPANY>|<SVCURRENTCOMPANY\\s*/>"),
        QRegularExpression::CaseInsensitiveOption);
    QString stripped = xml;
    stripped.remove(empty);
    return stripped;
}

// Lists companies by name and GUID; the text itself names no company. Like voucherTypesRequest it
// is constant and needs no fill.
QByteArray TallyClient::loadedCompaniesRequest()
{
    return QByteArrayLiteral("<ENVELOPE>\n"
                             "  <HEADER>\n"
                             "    <VERSION>1</VERSION>\n"
                             "    <TALLYREQUEST>Export</TALLYREQUEST>\n"
                             "    <TYPE>Collection</TYPE>\n"
                             "    <ID>List of Companies</ID>\n"
                             "  </HEADER>\n"
                             "  <BODY>\n"
                             "    <DESC>\n"
                             "      <STATICVARIABLES>\n"
                             "        <SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n"
                             "      </STATICVARIABLES>\n"
                             "      <TDL>\n"
                             "        <TDLMESSAGE>\n"
                             "          <COLLECTION NAME=\"List of Companies\">\n"
                             "            <TYPE>Company</TYPE>\n"
                             "            <FETCH>NAME, GUID</FETCH>\n"
                             "          </COLLECTION>\n"
                             "        </TDLMESSAGE>\n"
                             "      </TDL>\n"
                             "    </DESC>\n"
                             "  </BODY>\n"
                             "</ENVELOPE>\n");
}

namespace {

// Escapes the name, so "A & B" is written as "A &amp; B"; contentText undoes this when
// prepareImport compares names.
QString companyElement(const QString &company)
{
    return QStringLiteral("<SVCURRENTCOMPANY>") + Fmt::xmlEscape(company) +
           QStringLiteral("</SVCURRENTCOMPANY>");
}

// Puts the company element into the first of these that the XML has: its static variables, or a new
// static-variables block in its request description (or a new description in its import data). An
// element closed where it opens (<STATICVARIABLES/>) holds nothing: the element would land beside it,
// where Tally does not look. False when it has none of them.
bool putCompany(QString &xml, const QString &company)
{
    // The (?<!/) before ">" rejects a self-closed tag even when it has attributes. Requiring white
    // space or ">" right after the name keeps longer names out: in the next pattern, <DESCRIPTION>
    // is not taken for <DESC>.
    static const QRegularExpression variables(QStringLiteral("<STATICVARIABLES(\\s[^>]*)?(?<!/)>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression description(QStringLiteral("<(REQUESTDESC|DESC)(\\s[^>]*)?(?<!/)>"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression importData(QStringLiteral("<IMPORTDATA(\\s[^>]*)?(?<!/)>"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QString element = companyElement(company);
    // Tried first so that an existing open block is used and no second one is made beside it. Only
    // the first match counts, and the element becomes the first child of the block.
    if (const QRegularExpressionMatch m = variables.match(xml); m.hasMatch()) {
        xml.insert(m.capturedEnd(), element);
        return true;
    }
    const QString block =
        QStringLiteral("<STATICVARIABLES>") + element + QStringLiteral("</STATICVARIABLES>");
    if (const QRegularExpressionMatch m = description.match(xml); m.hasMatch()) {
        xml.insert(m.capturedEnd(), block);
        return true;
    }
    // Reached only when there is no open description, so a new one is wrapped around the block. It
    // goes right after the opening tag, ahead of the data to import.
    if (const QRegularExpressionMatch m = importData.match(xml); m.hasMatch()) {
        xml.insert(m.capturedEnd(),
                   QStringLiteral("<REQUESTDESC>") + block + QStringLiteral("</REQUESTDESC>"));
        return true;
    }
    // The XML has not been touched at this point, so callers may still use it as it was.
    return false;
}

// The text of an element's content as XML reads it: the predefined entities and character references
// resolved (anything else is left as it stands), as every reply is read.
QString contentText(const QString &content)
{
    // Passes through UTF-8 because appendResolved takes bytes and appends to a std::string;
    // fromStdString reads that string as UTF-8 again.
    std::string text;
    tallyreply::appendResolved(content.toUtf8(), false, text);
    return QString::fromStdString(text);
}

} // namespace

// Adds the company to a request built above; an empty company returns the request as it came. It
// does not look for a company already named, so calling it twice would put in two elements.
QByteArray TallyClient::namingCompany(QByteArray request, const QString &company)
{
    if (company.isEmpty())
        return request;
    QString text = QString::fromUtf8(request);
    const bool put = putCompany(text, company);
    Q_ASSERT(put); // every request made here has static variables or a description
    // Where assertions are compiled out, a request with no place for the company is returned
    // unchanged.
    return put ? text.toUtf8() : request;
}

// Makes import XML name the given company, or throws. Empty elements are stripped first, then any
// company already named must be the expected one, and only when none is named is the element
// added. With an empty company just the stripping is done, and names in the XML are not checked.
QString TallyClient::prepareImport(const QString &xml, const QString &company)
{
    // Has to come before the search below: an empty pair left in place would be read as the name
    // "" and refused as the wrong company.
    QString prepared = stripEmptyCompany(xml);
    if (company.isEmpty())
        return prepared;
    // The lazy .*? ends each match at the nearest closing tag, so two elements are checked one by
    // one and not as a single long name. The dot matches line breaks too; otherwise a name on its
    // own line would be missed and a second element added.
    static const QRegularExpression named(
        QStringLiteral("<SVCURRENTCOMPANY(?:\\s[^>]*)?>(.*?)</SVCURRENTCOMPANY\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    bool naming = false;
    for (QRegularExpressionMatchIterator it = named.globalMatch(prepared); it.hasNext();) {
        // References are resolved before trimming and comparing, so "A &amp; B" in the XML equals
        // the company "A & B". Case is ignored as well.
        const QString name = contentText(it.next().captured(1)).trimmed();
        // One differing name is enough to refuse the whole import, even if an earlier element
        // matched.
        if (name.compare(company, Qt::CaseInsensitive) != 0)
            throw wrongCompany(name, company);
        naming = true;
    }
    // The XML already names the right company, so it keeps its own spelling and gets no second
    // element.
    if (naming)
        return prepared;
    // putCompany edits the prepared copy in place. When it finds nowhere to put the name, the
    // import stops here and does not go out without a company.
    if (!putCompany(prepared, company))
        throw TallyException(
            QCoreApplication::translate("TallyClient",
                                        "ZELVO's XML has no place to name the Tally company '%1' in, so it "
                                        "was not sent.")
                .arg(company),
            false);
    return prepared;
}
