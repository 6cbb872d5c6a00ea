/*
 * Checks how replies from Tally turn into data. Raw bytes are decoded to UTF-8 and cleared of
 * forbidden character references, XmlReader splits the text into tokens, and the TallyClient,
 * TallyImportResult and HeldVouchers readers draw their answers from it. Request texts that go the
 * other way are compared with their expected wording. Some tests take rows from the slot of the
 * same name ending in _data; others hold fast code against slow, plainly written rules on seeded
 * random input. The test class has no data members, so a slot relies on nothing that another slot
 * left behind.
 */
#include "app/services/sync/held_vouchers.h"
#include "app/services/tally/tally_client.h"
#include "app/services/tally/tally_import_result.h"
#include "app/services/tally/tally_reply.h"
#include "app/services/tally/xml_reader.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <cstring>
#include <memory>

namespace {

// The rules as plainly written, to hold the fast scanners against.
QByteArray referenceSanitize(const QByteArray &text)
{
    // Only a small x opens a hexadecimal number, so "&#X4;" does not match and is copied through
    // as plain text. Being static, the pattern is compiled once for the many thousand calls from
    // the random rounds.
    static const QRegularExpression reference(QStringLiteral("&#(x[0-9a-fA-F]+|[0-9]+);"));
    // Latin-1 maps each byte to one character and back, so UTF-8 sequences, even broken ones, pass
    // through this function with their bytes unchanged.
    QString out = QString::fromLatin1(text);
    QString result;
    qsizetype last = 0;
    for (auto it = reference.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString number = m.captured(1);
        // Stays false when the digits do not fit 64 bits. "&#99999999999999999999;" is such a
        // number, and it is then kept as written rather than judged by a wrapped value.
        bool ok = false;
        const qulonglong value =
            number.startsWith(u'x') ? number.mid(1).toULongLong(&ok, 16) : number.toULongLong(&ok, 10);
        result += out.mid(last, m.capturedStart() - last);
        // A reference is dropped when its value is below 32 and is not tab (9), line feed (10) or
        // carriage return (13). So "&#31;" goes, while "&#13;" and "&#32;" stay in their written
        // form and are not resolved to characters.
        if (!(ok && value < 32 && value != 9 && value != 10 && value != 13))
            result += m.captured();
        // Moves on after a dropped reference too. Otherwise the next round would copy the dropped
        // reference back in as part of the text between matches.
        last = m.capturedEnd();
    }
    // The rest after the last match; with no match at all, last is still 0 and this is the whole
    // text.
    result += out.mid(last);
    return result.toLatin1();
}

// depth elements of one name, each in the one before, around the content.
QByteArray nested(const QByteArray &name, int depth, const QByteArray &content)
{
    // For the name X, depth 2 and content c this gives "<X><X>c</X></X>". The result is
    // well-formed as long as the content is, so a refusal of it comes from the depth or the size.
    return QByteArray("<" + name + ">").repeated(depth) + content +
           QByteArray("</" + name + ">").repeated(depth);
}

// The slow count that TallyClient::countVouchers must agree with. The name has to be followed by
// white space or ">", so "<VOUCHERTYPENAME>" and a "<VOUCHER" cut off at the end of the text do
// not count.
qsizetype referenceCount(const QByteArray &text)
{
    static const QRegularExpression tag(QStringLiteral("<VOUCHER[\\s>]"));
    qsizetype count = 0;
    for (auto it = tag.globalMatch(QString::fromLatin1(text)); it.hasNext(); it.next())
        ++count;
    return count;
}

// Gives 0 to 119 bytes, each drawn on its own, so an empty text is among the cases. Callers write
// a character twice in the alphabet to make it twice as likely. Bytes of a multi-byte character
// are drawn singly too, which yields many broken sequences.
QByteArray randomText(QRandomGenerator &random, const char *alphabet)
{
    // strlen stops at the first NUL, so an alphabet cannot contain one; the UTF-16 texts add their
    // zero bytes afterwards.
    const int alphabetSize = static_cast<int>(std::strlen(alphabet));
    QByteArray text;
    const int length = random.bounded(120);
    for (int i = 0; i < length; ++i)
        text.append(alphabet[random.bounded(alphabetSize)]);
    return text;
}

} // namespace

// Qt Test runs each private slot as a test, apart from the _data slots, which it calls first to
// fill the table for the test they are named after. The columns there must match the QFETCH lines
// of that test in both name and type.
class TallyReplyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The length is given because the bytes contain NULs, at which the constructor would
        // otherwise stop. The literal is split after \xFE because a hexadecimal escape takes in as
        // many hex digits as follow, and "A" is one.
        QTest::newRow("utf-16le") << QByteArray("\xFF\xFE"
                                                "A\0B\0",
                                                6)
                                  << u"AB"_qs;
        // Five bytes are the mark, one whole unit for "A" and half a unit. The half yields
        // nothing, not even a replacement character.
        QTest::newRow("odd last byte dropped") << QByteArray("\xFF\xFE"
                                                             "A\0B",
                                                             5)
                                               << u"A"_qs;
        QTest::newRow("mark alone") << QByteArray("\xFF\xFE") << QString();
        // The units are read low byte first: 3D D8 is 0xD83D and 00 DE is 0xDE00. Together they
        // make 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        QTest::newRow("surrogate pair") << QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6) << u"\U0001F600"_qs;
        // A high half not followed by a low half becomes one replacement character. The unit after
        // it is still read in its own right, so the "A" survives.
        QTest::newRow("lone surrogate") << QByteArray("\xFF\xFE\x3D\xD8"
                                                      "A\0",
                                                      6)
                                        << u"\uFFFDA"_qs;
        // In UTF-16 a second mark is dropped as well, unlike in UTF-8, where the next row keeps
        // the second one as U+FEFF.
        QTest::newRow("utf-16 mark then text mark") << QByteArray("\xFF\xFE\xFF\xFE"
                                                                  "A\0",
                                                                  6)
                                                    << u"A"_qs;
        QTest::newRow("utf-8 mark dropped once")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF<A/>") << u"\uFEFF<A/>"_qs;
        QTest::newRow("malformed byte") << QByteArray("a\x80z") << u"a\uFFFDz"_qs;
        // E2 82 is a proper start of a three-byte character, so the two bytes together give one
        // replacement character, and "z" is not swallowed.
        QTest::newRow("truncated sequence is one replacement") << QByteArray("a\xE2\x82z") << u"a\uFFFDz"_qs;
        // C0 cannot begin any UTF-8 character, so no bytes group with it and AF is replaced
        // separately.
        QTest::newRow("each bad byte of a bad lead") << QByteArray("\xC0\xAF") << u"\uFFFD\uFFFD"_qs;
        // After ED only 80 to 9F may follow, which shuts out the surrogates. A0 therefore does not
        // join ED, and the three bytes count as three errors.
        QTest::newRow("surrogate in utf-8") << QByteArray("\xED\xA0\x80") << u"\uFFFD\uFFFD\uFFFD"_qs;
        // The rule for a cut sequence also holds at the end of the input: three good bytes of a
        // four-byte character give one replacement character.
        QTest::newRow("cut at the end") << QByteArray("ok\xF0\x9F\x98") << u"ok\uFFFD"_qs;
        // Only FF FE switches to UTF-16. The bytes FE FF are read as UTF-8, where neither is
        // valid, and the "A" after them is read as a single byte.
        QTest::newRow("big-endian mark is utf-8") << QByteArray("\xFE\xFF"
                                                                "A")
                                                  << u"\uFFFD\uFFFDA"_qs;
        QTest::newRow("non-ascii kept") << QByteArray("\xE2\x82\xB9 \xE0\xA4\xB0") << u"₹ र"_qs;
        // UTF-8 of these takes more room than their UTF-16: the text cannot be written over the reply.
        QTest::newRow("utf-16 three-byte run")
            << QByteArray("\xFF\xFE") + QByteArray("\x30\x09", 2).repeated(40) + QByteArray("<\0A\0>\0", 6)
            << QString(u"र"_qs.repeated(40) + u"<A>"_qs);
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        // Compared as bytes: QString::fromUtf8 would drop any leading U+FEFF itself.
        QCOMPARE(tallyreply::decode(bytes), text.toUtf8());
    }

    // References are judged by their value but handled as written: one that stays keeps its exact
    // spelling, and one that goes takes nothing around it along.
    void sanitize_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("decimal 4") << QByteArray("A&#4;B") << QByteArray("AB");
        QTest::newRow("hex 1F and 0") << QByteArray("&#x1F;x&#x0;y&#x1f;") << QByteArray("xy");
        QTest::newRow("allowed stay")
            << QByteArray("&#9;&#10;&#13;&#32;&#65;") << QByteArray("&#9;&#10;&#13;&#32;&#65;");
        // Leading zeros do not change the verdict. "&#09;" is a tab and stays with its zero, while
        // "&#31;", "&#11;" and "&#00;" go.
        QTest::newRow("two digits") << QByteArray("a&#31;&#09;&#11;&#00;b") << QByteArray("a&#09;b");
        QTest::newRow("capital X stays") << QByteArray("&#X4;") << QByteArray("&#X4;");
        // The number does not fit 64 bits, so it has no value to compare with 32 and is left
        // alone.
        QTest::newRow("too large to read stays")
            << QByteArray("&#99999999999999999999;") << QByteArray("&#99999999999999999999;");
        QTest::newRow("leading zeros") << QByteArray("&#0004;") << QByteArray("");
        QTest::newRow("entities stay")
            << QByteArray("Sales &amp; Services &lt;") << QByteArray("Sales &amp; Services &lt;");
        // Without the closing semicolon this is no reference, even though the text ends right
        // there; a scanner must not read on past the end to find one.
        QTest::newRow("unfinished") << QByteArray("&#4") << QByteArray("&#4");
        // Only the reference goes. The space behind it is text and stays, so the name now begins
        // with a space.
        QTest::newRow("tally marker")
            << QByteArray("<PARENT>&#4; Primary</PARENT>") << QByteArray("<PARENT> Primary</PARENT>");
    }
    void sanitize()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        // Rewrites its argument. That is the local variable QFETCH made for this row, and it is
        // then compared as the result.
        tallyreply::sanitizeInPlace(input);
        QCOMPARE(input, output);
    }

    // The fixed seed makes each run draw the same texts, so a failing round can be repeated. The
    // draws share one generator, so adding or removing one changes the texts of all later rounds.
    void fastScannersFollowThePlainRules()
    {
        // Short random texts over a small alphabet put references and tags across every 16-byte boundary.
        QRandomGenerator random(20261215);
        for (int round = 0; round < 20000; ++round) {
            const QByteArray refs = randomText(random, "&&##x;;0149aF3 ");
            // sanitizeInPlace writes over what it is given, so it gets a copy and the drawn text
            // stays as input for the slow rule.
            QByteArray sanitized = refs;
            tallyreply::sanitizeInPlace(sanitized);
            QCOMPARE(sanitized, referenceSanitize(refs));

            const QByteArray tags = randomText(random, "<<VVOUCHER> \n/");
            QCOMPARE(TallyClient::countVouchers(tags), referenceCount(tags));

            // The one-pass UTF-8 path gives what decoding and then sanitising give.
            const QByteArray mixed = randomText(random, "&&##x;;4a1F \x80\xE2\x82\xB9\xEF\xBB\xBF\xF0\xC3");
            // Order matters in the two-step path: broken bytes have become replacement characters
            // before references are looked for. The combined path must come to the same bytes even
            // where a broken sequence stands next to a reference.
            QByteArray stepwise = tallyreply::decode(mixed);
            tallyreply::sanitizeInPlace(stepwise);
            QCOMPARE(tallyreply::decodeAndSanitize(mixed), stepwise);

            // Long replies of Tally's own pieces: after many references have gone, what lies between
            // them moves far down the text, a block at a time.
            static const QByteArray pieces[] = {"&#4;",
                                                "&#4; ",
                                                "&#13;&#10;",
                                                "&#31;",
                                                "&#09;",
                                                "&amp;",
                                                "\xE0\xA4\xB0\xE0\xA4\xBE\xE0\xA4\xAE",
                                                "\xE2\x82\xB9",
                                                "<NAME>",
                                                QByteArray(70, 'n')};
            QByteArray reply;
            for (int piece = random.bounded(200); piece > 0; --piece)
                reply += pieces[random.bounded(static_cast<int>(std::size(pieces)))];
            // A run of 0 to 69 letters shifts where the text ends, so the last block of a move is
            // full in some rounds and partly filled in others.
            reply += QByteArray(random.bounded(70), 't');
            // The slow rule gets the undecoded reply here. That works only because these pieces
            // are valid UTF-8 and none begins with a byte order mark, so decoding would change
            // nothing. A piece without those properties would make this comparison fail.
            QCOMPARE(tallyreply::decodeAndSanitize(reply), referenceSanitize(reply));
            QByteArray inPlace = reply;
            tallyreply::sanitizeInPlace(inPlace);
            QCOMPARE(inPlace, referenceSanitize(reply));

            QByteArray utf16("\xFF\xFE", 2);
            const QByteArray ascii = randomText(random, "abcdefgh<>/&#1");
            // A low byte followed by a zero byte is one little-endian unit for an ASCII character.
            for (char c : ascii)
                utf16.append(c).append('\0');
            // In about one round in four, 1 to 40 units of B9 20, which is U+20B9, interrupt the
            // ASCII. Each takes two bytes in UTF-16 but three in UTF-8, so the output can outgrow
            // the input partway through.
            if (random.bounded(4) == 0)
                utf16.append(QByteArray("\xB9\x20", 2)
                                 .repeated(1 + random.bounded(40))); // rupee signs among the ASCII
            for (char c : randomText(random, "abc<>"))
                utf16.append(c).append('\0');
            // Qt's own conversion is the yardstick. It starts after the two bytes of the mark and
            // counts units, not bytes, hence the division by two.
            QCOMPARE(tallyreply::decode(utf16),
                     QString::fromUtf16(reinterpret_cast<const char16_t *>(utf16.constData() + 2),
                                        (utf16.size() - 2) / 2)
                         .toUtf8());

            // UTF-16 sanitised as it is decoded gives what decoding and then sanitising give: references
            // across every boundary, among other scripts, after a second mark, longer than any buffer.
            QString text;
            // One text in eight begins with U+FEFF. With the FF FE put before it below, the
            // decoder then meets two marks in a row.
            if (random.bounded(8) == 0)
                text += QChar(0xFEFF);
            for (int piece = random.bounded(12); piece > 0; --piece) {
                switch (random.bounded(5)) {
                case 0:
                    text += QString::fromLatin1(randomText(random, "&&##x;;0149aF3 "));
                    break;
                case 1:
                    text += u"र₹"_qs;
                    break;
                case 2:
                    // Up to 59 zeros in front of the 4 leave the value at 4, so the whole
                    // reference has to go, although its end is not known until long after its
                    // start.
                    text += u"&#"_qs + QString(random.bounded(60), u'0') + u"4;"_qs;
                    break;
                case 3:
                    text += QString(random.bounded(40), u'n');
                    break;
                default:
                    text += u"&#4;&amp;&#13;"_qs;
                }
            }
            QByteArray wide("\xFF\xFE", 2);
            // Copies the units as they lie in memory, which agrees with the FF FE mark on a
            // little-endian host. The length is doubled because size() counts units of two bytes.
            wide.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
            QByteArray decodedFirst = tallyreply::decode(wide);
            tallyreply::sanitizeInPlace(decodedFirst);
            QCOMPARE(tallyreply::decodeAndSanitize(wide), decodedFirst);
        }
    }

    // endsWhole asks whether a reply was cut off on its way, not whether it is good XML. It looks
    // for the closing of the root element, and a text without any root is left for the readers to
    // refuse.
    void aReplyIsWholeOnlyWithItsRootClosed_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("whole");
        QTest::newRow("closed") << QByteArray("<ENVELOPE><BODY/></ENVELOPE>\r\n") << true;
        // The root is ENVELOPE, not the declaration or the comment before it, and its end tag may
        // have white space before the ">".
        QTest::newRow("with a declaration and a comment")
            << QByteArray("<?xml version=\"1.0\"?>\n<!-- x -->\n<ENVELOPE a=\"1\">x</ENVELOPE >") << true;
        // A root that closes itself needs no end tag; the white space on both sides does not count
        // against it.
        QTest::newRow("an empty root") << QByteArray("  <RESPONSE/>  ") << true;
        QTest::newRow("an empty root with attributes") << QByteArray("<RESPONSE a=\"b\" />") << true;
        QTest::newRow("not xml: the readers judge it") << QByteArray("Unknown Request") << true;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("cut inside the body") << QByteArray("<ENVELOPE><BODY><DATA>half") << false;
        // An end tag at the very end is not enough: this one closes BODY, while ENVELOPE is still
        // open.
        QTest::newRow("cut after an inner end tag")
            << QByteArray("<ENVELOPE><BODY><DATA></DATA></BODY>") << false;
        QTest::newRow("cut inside the end tag") << QByteArray("<ENVELOPE></ENVELOP") << false;
        QTest::newRow("another element closes last") << QByteArray("<ENVELOPE><VOUCHER></VOUCHER>") << false;
        QTest::newRow("cut in the root's start tag") << QByteArray("<ENVELOPE") << false;
        QTest::newRow("cut in the declaration") << QByteArray("<?xml version=") << false;
        // "XENV" ends in the letters of the root's name "ENV". The whole name must be compared,
        // not just the last letters before the ">".
        QTest::newRow("a longer name closes") << QByteArray("<ENV><X></XENV>") << false;
    }
    void aReplyIsWholeOnlyWithItsRootClosed()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, whole);
        QCOMPARE(tallyreply::endsWhole(text), whole);
    }

    void countVouchers()
    {
        // Three start tags count: one with an attribute, one bare and one with a line feed after
        // the name. The longer names VOUCHERTYPENAME and VOUCHERNUMBER and the end tags do not.
        QCOMPARE(TallyClient::countVouchers(
                     "<VOUCHER REMOTEID=\"1\"><VOUCHERTYPENAME>S</VOUCHERTYPENAME></VOUCHER>"
                     "<VOUCHER><VOUCHERNUMBER>2</VOUCHERNUMBER></VOUCHER><VOUCHER\n/>"),
                 3);
        // Nothing counts here: a longer name, an end tag, and a start tag cut off before the
        // character that would finish its name.
        QCOMPARE(TallyClient::countVouchers("<VOUCHERS></VOUCHER><VOUCHER"), 0);
        QCOMPARE(TallyClient::countVouchers(""), 0);
    }

    // Only an element that names no company is taken out, and the text around it stays as it is.
    // White space alone counts as no name.
    void stripEmptyCompany_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("empty") << "<A><SVCURRENTCOMPANY></SVCURRENTCOMPANY></A>"
                               << "<A></A>";
        QTest::newRow("white space") << "<A><SVCURRENTCOMPANY> \n </SVCURRENTCOMPANY></A>"
                                     << "<A></A>";
        // The start and end tags need not agree in letter case with each other.
        QTest::newRow("letter case") << "<A><svCurrentCompany></SVCURRENTCOMPANY></A>"
                                     << "<A></A>";
        // The self-closing form goes with or without a space before the slash, and two in a row
        // both go.
        QTest::newRow("self-closing") << "<A><SVCURRENTCOMPANY /><SVCURRENTCOMPANY/></A>"
                                      << "<A></A>";
        QTest::newRow("named company kept") << "<A><SVCURRENTCOMPANY>Acme</SVCURRENTCOMPANY></A>"
                                            << "<A><SVCURRENTCOMPANY>Acme</SVCURRENTCOMPANY></A>";
    }
    void stripEmptyCompany()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QCOMPARE(TallyClient::stripEmptyCompany(input), output);
    }

    // The summary names Created and Altered even at 0, and Ignored, Errors and Exceptions only
    // when they are above 0. A reply that holds no recognisable result gets a fixed sentence
    // instead and is not clean.
    void importResult_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("clean");
        QTest::addColumn<int>("errors");
        QTest::newRow("clean")
            << QByteArray("<RESPONSE><CREATED>3</CREATED><ALTERED>0</ALTERED><ERRORS>0</ERRORS></RESPONSE>")
            << u"Created 3 · Altered 0"_qs << true << 0;
        // DELETED and CANCELLED are not shown in the summary, although they are read into fields,
        // as the test on trimmed line errors checks.
        QTest::newRow("everything")
            << QByteArray("<RESPONSE><CREATED>1</CREATED><ALTERED>2</ALTERED><IGNORED>1</IGNORED>"
                          "<ERRORS>2</ERRORS><EXCEPTIONS>1</EXCEPTIONS><DELETED>5</DELETED>"
                          "<CANCELLED>4</CANCELLED></RESPONSE>")
            << u"Created 1 · Altered 2 · Ignored 1 · Errors 2 · Exceptions 1"_qs << false << 2;
        QTest::newRow("padded number") << QByteArray("<RESPONSE><ERRORS> 1 </ERRORS></RESPONSE>")
                                       << u"Created 0 · Altered 0 · Errors 1"_qs << false << 1;
        // A count that is not a number reads as 0. The RESPONSE still has a count element in it,
        // so the reply is understood as a result.
        QTest::newRow("not a number") << QByteArray("<RESPONSE><ERRORS>many</ERRORS></RESPONSE>")
                                      << u"Created 0 · Altered 0"_qs << true << 0;
        // There is no ERRORS count, so the line errors are counted. The blank one is ignored,
        // which leaves "a" and "b" and makes 2.
        QTest::newRow("line errors only")
            << QByteArray("<X><LINEERROR>a</LINEERROR><LINEERROR> </LINEERROR><LINEERROR>b</LINEERROR></X>")
            << u"Created 0 · Altered 0 · Errors 2"_qs << false << 2;
        // With its only line error blank there is neither a count nor a message, so the reply is
        // not understood at all.
        QTest::newRow("blank line error only") << QByteArray("<X><LINEERROR> </LINEERROR></X>")
                                               << u"Tally sent an unexpected reply"_qs << false << 0;
        // The 9 errors of the second RESPONSE are not added; only the first one is read.
        QTest::newRow("first response wins") << QByteArray("<E><RESPONSE><CREATED>1</CREATED></RESPONSE>"
                                                           "<RESPONSE><ERRORS>9</ERRORS></RESPONSE></E>")
                                             << u"Created 1 · Altered 0"_qs << true << 0;
        // ERRORS sits one level too deep, inside X, and is ignored. The RESPONSE itself still
        // counts as a result with zeros.
        QTest::newRow("only direct children") << QByteArray("<RESPONSE><X><ERRORS>9</ERRORS></X></RESPONSE>")
                                              << u"Created 0 · Altered 0"_qs << true << 0;
        // ERRORS says 1 and there is one line error: the result is 1, not 2, since both tell of
        // the same failure. The VOUCHER in CMPINFO plays no part.
        QTest::newRow("tallyprime envelope")
            << QByteArray("<ENVELOPE><BODY><DESC><CMPINFO><VOUCHER>0</VOUCHER></CMPINFO></DESC>"
                          "<DATA><LINEERROR>Voucher date is missing</LINEERROR><IMPORTRESULT>"
                          "<CREATED>0</CREATED><ALTERED>0</ALTERED><ERRORS>1</ERRORS>"
                          "</IMPORTRESULT></DATA></BODY></ENVELOPE>")
            << u"Created 0 · Altered 0 · Errors 1"_qs << false << 1;
        QTest::newRow("tallyprime clean")
            << QByteArray("<ENVELOPE><BODY><DATA><IMPORTRESULT><CREATED>2</CREATED>"
                          "<ALTERED>1</ALTERED><ERRORS>0</ERRORS></IMPORTRESULT></DATA></BODY></ENVELOPE>")
            << u"Created 2 · Altered 1"_qs << true << 0;
        QTest::newRow("empty") << QByteArray() << u"Tally sent an unexpected reply"_qs << false << 0;
        QTest::newRow("html page") << QByteArray("<html><body>Error</body></html>")
                                   << u"Tally sent an unexpected reply"_qs << false << 0;
        QTest::newRow("not xml") << QByteArray("Unknown company") << u"Tally sent an unexpected reply"_qs
                                 << false << 0;
        // A RESPONSE with only words in it has no counts to read. Taking it for a result of zeros
        // would show a refused import as a clean one.
        QTest::newRow("unknown request")
            << QByteArray("<RESPONSE>Unknown Request, cannot be processed</RESPONSE>")
            << u"Tally sent an unexpected reply"_qs << false << 0;
        QTest::newRow("import result of words")
            << QByteArray("<ENVELOPE><BODY><DATA><IMPORTRESULT>Busy</IMPORTRESULT></DATA></BODY></ENVELOPE>")
            << u"Tally sent an unexpected reply"_qs << false << 0;
        // Tally's own count says 0, yet a line error came with it. The line error decides: errors
        // becomes 1 and the result is not clean.
        QTest::newRow("line error with 0 errors")
            << QByteArray("<ENVELOPE><BODY><DATA><LINEERROR>Ledger 'X' does not exist!</LINEERROR>"
                          "<IMPORTRESULT><CREATED>0</CREATED><ERRORS>0</ERRORS></IMPORTRESULT>"
                          "</DATA></BODY></ENVELOPE>")
            << u"Created 0 · Altered 0 · Errors 1"_qs << false << 1;
        // The result inside would be readable, but 600 levels are beyond what the reader accepts,
        // so nothing of it is used.
        QTest::newRow("nested past the limit")
            << QByteArray(nested("X", 600, "<RESPONSE><CREATED>1</CREATED></RESPONSE>"))
            << u"Tally sent an unexpected reply"_qs << false << 0;
    }
    void importResult()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, summary);
        QFETCH(bool, clean);
        QFETCH(int, errors);
        const TallyImportResult result = TallyImportResult::fromXml(reply);
        QCOMPARE(result.summary(), summary);
        QCOMPARE(result.isClean(), clean);
        QCOMPARE(result.errors, errors);
    }

    void importResultKeepsLineErrorsTrimmed()
    {
        const TallyImportResult result =
            TallyImportResult::fromXml("<RESPONSE><LINEERROR>  Ledger 'X' does not exist! "
                                       "</LINEERROR><DELETED>5</DELETED><CANCELLED>4</CANCELLED></RESPONSE>");
        QCOMPARE(result.lineErrors, QStringList{u"Ledger 'X' does not exist!"_qs});
        QCOMPARE(result.deleted, 5);
        QCOMPARE(result.cancelled, 4);
        // There is no ERRORS element in this reply; the 1 comes from the single line error.
        QCOMPARE(result.errors, 1);
        QVERIFY(!result.isClean());
    }

    void readerTellsWellFormedFromNot_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("readable");
        QTest::newRow("plain") << QByteArray("<A><B x=\"1\" y='2'>t</B><C/></A>") << true;
        // None of the ">" characters inside the document type's brackets or the comment may end
        // the markup early. Comments and processing instructions are also allowed inside the root.
        QTest::newRow("prolog, comment, doctype")
            << QByteArray("<?xml version=\"1.0\"?>\r\n<!DOCTYPE A [<!ENTITY e \"x\">]>"
                          "<!-- a > b --><A><!-- c --><?pi x?></A>\n")
            << true;
        QTest::newRow("> inside a value") << QByteArray("<A b=\"x>y\"/>") << true;
        QTest::newRow("cdata") << QByteArray("<A><![CDATA[<not a tag>]]></A>") << true;
        // The reader does not resolve namespaces. A prefix such as UDF is just part of the name
        // and needs no declaration.
        QTest::newRow("undeclared prefix") << QByteArray("<A><UDF:X.LIST>1</UDF:X.LIST></A>") << true;
        // These two rows fix the limit exactly: maxNesting open elements are still read, and one
        // more is refused.
        QTest::newRow("nested to the limit") << nested("A", tallyreply::maxNesting, "") << true;
        QTest::newRow("nested past the limit") << nested("A", tallyreply::maxNesting + 1, "") << false;
        // A document needs a root element, so running out of input before one is invalid and not a
        // normal end.
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("only white space") << QByteArray(" \r\n") << false;
        QTest::newRow("text") << QByteArray("Unknown company") << false;
        QTest::newRow("crossed tags") << QByteArray("<A><B></A></B>") << false;
        QTest::newRow("unclosed") << QByteArray("<A><B></B>") << false;
        // The second end tag comes when nothing is open any more, and the reader must notice that
        // instead of taking an element from an empty stack.
        QTest::newRow("closed twice") << QByteArray("<A></A></A>") << false;
        QTest::newRow("two roots") << QByteArray("<A/><B/>") << false;
        QTest::newRow("text after the root") << QByteArray("<A/>x") << false;
        QTest::newRow("cut in a tag") << QByteArray("<A><B x=\"1") << false;
        QTest::newRow("value without quotes") << QByteArray("<A b=1/>") << false;
        // XML forbids a bare "<" in an attribute value, while ">" is allowed there, as an earlier
        // row shows.
        QTest::newRow("< inside a value") << QByteArray("<A b=\"<\"/>") << false;
        QTest::newRow("unfinished comment") << QByteArray("<A><!-- x</A>") << false;
        // The name must follow the "<" directly; a space in between makes the name empty.
        QTest::newRow("empty name") << QByteArray("<A>< B/></A>") << false;
    }
    void readerTellsWellFormedFromNot()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, readable);
        tallyreply::XmlReader reader(text);
        tallyreply::XmlReader::Token token = reader.next();
        // A pass ends in one of two tokens, done or invalid, and both have to be tested for.
        // Waiting for done alone would go on asking a reader that has already given up.
        while (token != tallyreply::XmlReader::done && token != tallyreply::XmlReader::invalid)
            token = reader.next();
        QCOMPARE(token == tallyreply::XmlReader::done, readable);
    }

    // What the back office holds (GUID g1 at alter ID 103, g2 at 7) is left out message by message; every
    // other byte stays where it was.
    void leavingOutWhatIsHeld_data()
    {
        QTest::addColumn<QByteArray>("messages");
        QTest::addColumn<QByteArray>("kept"); // the messages expected to stay, as written
        QTest::addColumn<int>("keptCount");
        QTest::addColumn<int>("leftOut");
        // Matches the held g1 at 103 although the alter ID has a space in front and the element an
        // attribute. The message also carries a prefixed element and a reference, which must not
        // hinder its removal.
        const QByteArray held1 =
            "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\"><VOUCHER REMOTEID=\"g1\"><GUID>g1</GUID>"
            "<ALTERID TYPE=\"Number\"> 103</ALTERID><UDF:X.LIST>&amp;</UDF:X.LIST>"
            "</VOUCHER></TALLYMESSAGE>";
        // The GUID is compared without the white space around it and the alter ID as a number, so
        // 0007 equals the held 7.
        const QByteArray held2 = "<TALLYMESSAGE><VOUCHER><GUID>\r\n g2 </GUID><ALTERID>0007</ALTERID>"
                                 "</VOUCHER></TALLYMESSAGE>";
        // The same GUID with another alter ID is a voucher altered since it was sent, and it has
        // to go out again.
        const QByteArray changed = "<TALLYMESSAGE><VOUCHER><GUID>g1</GUID><ALTERID>104</ALTERID></VOUCHER>"
                                   "</TALLYMESSAGE>";
        const QByteArray noGuid = "<TALLYMESSAGE><VOUCHER><ALTERID>103</ALTERID></VOUCHER></TALLYMESSAGE>";
        // The GUID and alter ID are those of a held voucher but belong to a COMPANY, so they say
        // nothing about a voucher.
        const QByteArray company = "<TALLYMESSAGE><COMPANY><GUID>g1</GUID><ALTERID>103</ALTERID></COMPANY>"
                                   "</TALLYMESSAGE>";
        // The GUID and alter ID lie in a LIST within the voucher and are not its direct children,
        // so the voucher counts as having none of its own.
        const QByteArray nestedGuid =
            "<TALLYMESSAGE><VOUCHER><LIST><GUID>g1</GUID><ALTERID>103</ALTERID></LIST>"
            "</VOUCHER></TALLYMESSAGE>";
        // The line break between the two messages belongs to neither and stays, so it is all that
        // is kept.
        QTest::newRow("held, alter IDs as numbers") << held1 + "\r\n" + held2 << QByteArray("\r\n") << 0 << 2;
        QTest::newRow("changed in Tally") << held1 + changed << changed << 1 << 1;
        // The kept count is of vouchers, not messages: three messages stay, but the COMPANY one
        // has no voucher in it, which gives 2.
        QTest::newRow("no GUID, no voucher, GUID not the voucher's own")
            << noGuid + company + nestedGuid << noGuid + company + nestedGuid << 2 << 0;
        // A message is left out only as a whole. g1 is held but g3 is not, so both vouchers stay
        // and both count as kept.
        const QByteArray mixed = "<TALLYMESSAGE><VOUCHER><GUID>g1</GUID><ALTERID>103</ALTERID></VOUCHER>"
                                 "<VOUCHER><GUID>g3</GUID><ALTERID>1</ALTERID></VOUCHER></TALLYMESSAGE>";
        QTest::newRow("a message with one new voucher stays whole") << mixed + held2 << mixed << 2 << 1;
    }
    void leavingOutWhatIsHeld()
    {
        QFETCH(QByteArray, messages);
        QFETCH(QByteArray, kept);
        QFETCH(int, keptCount);
        QFETCH(int, leftOut);
        HeldVouchers held;
        // Spaces around the GUID and the alter ID are given on purpose: what is held has to be
        // brought to the same form as what is read from the export.
        held.add(" g1", "103 ");
        held.add("g2", "7");
        held.add("", "5"); // no GUID: nothing
        const QByteArray head = "<ENVELOPE>\r\n<HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER>"
                                "<BODY><IMPORTDATA><REQUESTDATA>";
        const QByteArray tail = "</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>\r\n";
        const ExportSelection selection = leaveOutHeld(head + messages + tail, held);
        // Comparing the whole text also shows that the header, the line breaks and the closing
        // tags come through byte for byte.
        QCOMPARE(selection.text, head + kept + tail);
        QCOMPARE(selection.kept, keptCount);
        QCOMPARE(selection.leftOut, leftOut);
    }

    void anUnreadableExportIsNotGuessedAt()
    {
        HeldVouchers held;
        held.add("g1", "1");
        for (const QByteArray &text :
             {QByteArray("<ENVELOPE><TALLYMESSAGE><VOUCHER>"), QByteArray("not XML")}) {
            try {
                // Must throw for both texts, the cut-off one and the one that is no XML. If it
                // returns, the next line fails the test and shows the text concerned.
                leaveOutHeld(text, held);
                QFAIL(text.constData());
            } catch (const TallyException &e) {
                QCOMPARE(e.message(), TallyClient::unreadable().message());
            }
        }
    }

    void readersSurviveAnyBytes()
    {
        // Random replies built from markup pieces (run under the sanitizers): every reader ends with a
        // result or its own failure, and a master it gives back is a piece of the reply.
        static const char *const pieces[] = {"<ENVELOPE>",
                                             "</ENVELOPE>",
                                             "<LEDGER>",
                                             "</LEDGER>",
                                             "<NAME>",
                                             "</NAME>",
                                             "<GUID>",
                                             "</GUID>",
                                             "<VOUCHERTYPE>",
                                             "</VOUCHERTYPE>",
                                             "<NAME.LIST>",
                                             "</NAME.LIST>",
                                             "<VOUCHER/>",
                                             "<RESPONSE>",
                                             "</RESPONSE>",
                                             "<LINEERROR>",
                                             "</LINEERROR>",
                                             "<ERRORS>1</ERRORS>",
                                             "x",
                                             " ",
                                             "&amp;",
                                             "&#4;",
                                             "&#x20B9;",
                                             "<![CDATA[a]]>",
                                             "<!-- c -->",
                                             "<?p?>",
                                             "<A b=\"1\"/>",
                                             "<",
                                             ">",
                                             "&",
                                             "\"",
                                             "=",
                                             "/",
                                             "\xE2\x82",
                                             "\xFF",
                                             "<HEADER><STATUS>0</STATUS></HEADER>"};
        QRandomGenerator random(20261215);
        for (int round = 0; round < 20000; ++round) {
            QByteArray reply;
            // Up to 39 pieces in any order give mostly broken documents; with 0 pieces the readers
            // get an empty reply.
            const int count = random.bounded(40);
            for (int i = 0; i < count; ++i)
                reply += pieces[random.bounded(static_cast<int>(std::size(pieces)))];
            const QByteArray text = tallyreply::decodeAndSanitize(reply);
            // A TallyException is an accepted outcome here and is dropped. Any other exception
            // would leave the slot and fail the run. Each reader has its own try block, so one
            // that refuses the text does not keep the others from seeing it.
            try {
                // The XML of a master must occur in the text as one unbroken piece; an entry with
                // wrong bounds or one put together anew would not be found.
                for (const TallyMasterEntry &master : TallyClient::readMasters(text, TallyMasterKind::ledger))
                    QVERIFY(text.contains(master.xml()));
            } catch (const TallyException &) {
            }
            try {
                TallyClient::readVoucherTypeNames(text);
            } catch (const TallyException &) {
            }
            try {
                TallyClient::readLookup(text, true);
            } catch (const TallyException &) {
            }
            try {
                HeldVouchers held;
                held.add("g", "1");
                const ExportSelection selection = leaveOutHeld(text, held);
                // Leaving vouchers out can only shorten the text or keep its length, whatever the
                // text is.
                QVERIFY(selection.text.size() <= text.size());
            } catch (const TallyException &) {
            }
            // Called outside any try block, as is fromXml below: these two must answer for broken
            // text as well and not throw.
            TallyClient::refusalIn(text);
            const TallyImportResult result = TallyImportResult::fromXml(text);
            // A reply that was not understood must not carry errors, or a caller could show counts
            // taken from something that is no result.
            QVERIFY(result.understood || (result.errors == 0 && result.lineErrors.isEmpty()));
        }
    }

    void readerFollowsDocumentsAcrossEveryBoundary()
    {
        // Documents made at random with their tokens written down as they are made: names, attribute
        // values and texts of every length around the reader's 16-byte steps, up to the document's last
        // byte (each read from a buffer of exactly its size, for the sanitizers). The reader gives those
        // tokens; an end tag one byte different from its start, longer or shorter, is unreadable.
        QRandomGenerator random(20270104);
        // Gives 0 to most - 1 characters, so a most of 3 means at most two.
        const auto plain = [&random](const char *alphabet, int most) {
            QByteArray made;
            for (int i = random.bounded(most); i > 0; --i)
                made += alphabet[random.bounded(static_cast<int>(std::strlen(alphabet)))];
            return made;
        };
        // The first character comes from letters only, because the digits, "." and "-" of the
        // second alphabet may not begin an XML name. Lengths run from 1 to 40, well past two steps
        // of 16 bytes.
        const auto name = [&] {
            return QByteArray(1, "ABCLNU"[random.bounded(6)]) + plain("AEGLMNRST.-:_19", 40);
        };
        // Writes the tokens out as strings to compare with the list kept while the document was
        // made. At the first invalid token the ones before it are dropped, so a broken document
        // gives just the one entry "invalid".
        const auto tokensOf = [](const QByteArray &document) {
            // A QByteArray has a NUL behind its last byte, which would hide a read one byte too
            // far. This buffer ends with the document, so the address sanitizer can catch such a
            // read.
            const auto exact = std::make_unique<char[]>(static_cast<std::size_t>(document.size()));
            std::memcpy(exact.get(), document.constData(), static_cast<std::size_t>(document.size()));
            tallyreply::XmlReader reader(QByteArrayView(exact.get(), document.size()));
            QList<QByteArray> tokens;
            for (auto token = reader.next(); token != tallyreply::XmlReader::done; token = reader.next()) {
                if (token == tallyreply::XmlReader::invalid)
                    return QList<QByteArray>{"invalid"};
                if (token == tallyreply::XmlReader::startElement)
                    tokens << "start " + reader.name().toByteArray();
                else if (token == tallyreply::XmlReader::endElement)
                    tokens << "end " + reader.name().toByteArray();
                else
                    tokens << "text " + reader.rawText().toByteArray();
            }
            return tokens;
        };
        for (int round = 0; round < 5000; ++round) {
            // White space before the root gives no token, so nothing goes into the expected list
            // for it; the same holds for the white space after the root.
            QByteArray document = plain(" \r\n", 20);
            QList<QByteArray> expected;
            QList<QByteArray> open;
            QList<qsizetype> endNames; // where the name of each end tag begins
            int made = 0;
            const int elements = 1 + random.bounded(12);
            // The first turn makes the root, and the loop stops once nothing is open. So there is
            // one root, and a root that closes itself ends the document at once.
            while (made == 0 || !open.isEmpty()) {
                // While elements remain to be made, two turns in three open a new one; the others
                // close the innermost. When the number is used up, only closing is left, which
                // brings the loop to its end.
                if (open.isEmpty() || (made < elements && random.bounded(3) > 0)) {
                    const QByteArray tag = name();
                    document += '<' + tag;
                    for (int attribute = random.bounded(3); attribute > 0; --attribute) {
                        const char quote = random.bounded(2) ? '"' : '\'';
                        // The value may hold the other kind of quote as well as "=", ">" and "/",
                        // none of which may end it. The quote that surrounds it is not in its
                        // alphabet.
                        document += ' ' + name() + plain(" ", 2) + '=' + plain(" ", 2) + quote +
                                    plain(quote == '"' ? "ab '>=/" : "ab \">=/", 50) + quote;
                    }
                    document += plain(" \r\n", 3);
                    expected << "start " + tag;
                    ++made;
                    // With six elements open the next one closes itself, which keeps the nesting
                    // at seven or less and far from the reader's limit. Below that, one in four
                    // does so by chance.
                    if (open.size() >= 6 || random.bounded(4) == 0) {
                        document += "/>";
                        // A tag that closes itself is reported as a start and an end, just like a
                        // pair of tags.
                        expected << "end " + tag;
                    } else {
                        document += '>';
                        open << tag;
                    }
                } else {
                    const QByteArray tag = open.takeLast();
                    document += "</";
                    // Taken after the "</" has been added, so it points at the first byte of the
                    // name.
                    endNames << document.size();
                    document += tag + plain(" \r\n", 3) + '>';
                    expected << "end " + tag;
                }
                const QByteArray text = plain("ab .=/>\"'", 70);
                // Text is added only while an element is open, because text after the root would
                // make the document invalid. A tag comes before each text, so two texts never join
                // into one token. A text of spaces alone still counts as a token.
                if (!text.isEmpty() && !open.isEmpty()) {
                    document += text;
                    expected << "text " + text;
                }
            }
            document += plain(" \r\n", 20);
            QCOMPARE(tokensOf(document), expected);

            // The root closed itself and there is no end tag to alter.
            if (endNames.isEmpty())
                continue;
            const qsizetype at = endNames[random.bounded(endNames.size())];
            qsizetype length = 0;
            // Finds the length of the name again from the document. Names contain neither white
            // space nor ">", and the ">" of the end tag is sure to stop the search.
            while (!QByteArrayView(" \r\n>").contains(document[at + length]))
                ++length;
            QByteArray changed = document;
            switch (random.bounded(3)) {
            case 0: {
                char &c = changed[at + random.bounded(length)];
                // The new byte differs from the old one in either case, so the name cannot match
                // its start tag by luck.
                c = c == 'X' ? 'Y' : 'X';
                break;
            }
            case 1:
                changed.insert(at + length, 'X');
                break;
            default:
                // Removes the last byte of the name. A name of one letter leaves "</>", which is
                // unreadable too.
                changed.remove(at + length - 1, 1);
            }
            QCOMPARE(tokensOf(changed), QList<QByteArray>{"invalid"});
        }
    }

    void readerResolvesTextAsXmlMeansIt()
    {
        // Leading zeros are allowed however many; a value past Unicode is no character.
        const QByteArray text("<A>R&amp;D &lt;&#8377;&#x20B9;&bogus; &#0;\r\nx\ry<![CDATA[&amp;\r\n]]>"
                              "&#0000000065;&#x110000;&#99999999999999999999;</A>");
        tallyreply::XmlReader reader(text);
        std::string out;
        for (auto token = reader.next(); token != tallyreply::XmlReader::done; token = reader.next()) {
            QVERIFY(token != tallyreply::XmlReader::invalid);
            if (token == tallyreply::XmlReader::text)
                reader.appendText(out);
        }
        QCOMPARE(QString::fromStdString(out),
                 u"R&D <₹₹&bogus; &#0;\nx\ny&amp;\nA&#x110000;&#99999999999999999999;"_qs);
    }

    // A text that is one unchanged piece of the document is handed out as a view into it. As soon
    // as something has to be resolved or joined, the capture makes a copy.
    void captureGathersAnElementsWholeText_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("asWritten"); // the document's own bytes, no copy
        QTest::newRow("one plain piece")
            << QByteArray("<A>Sharma Traders</A>") << u"Sharma Traders"_qs << true;
        // Nothing is resolved in CDATA, so the "&amp;" stays and the section's content can be used
        // where it lies.
        QTest::newRow("cdata as it is") << QByteArray("<A><![CDATA[R&amp;D]]></A>") << u"R&amp;D"_qs << true;
        QTest::newRow("a reference") << QByteArray("<A>R&amp;D</A>") << u"R&D"_qs << false;
        QTest::newRow("a carriage return") << QByteArray("<A>a\r\nb</A>") << u"a\nb"_qs << false;
        // The first piece, "Verma ", could have been a view. When the second one needs resolving,
        // the first must be carried over into the copy and not be lost.
        QTest::newRow("plain, then a reference")
            << QByteArray("<A>Verma <!-- x -->&amp; Sons</A>") << u"Verma & Sons"_qs << false;
        QTest::newRow("a reference, then plain")
            << QByteArray("<A>&#8377;<!-- x --> 10</A>") << u"\u20B9 10"_qs << false;
        // The text of the child element B is included, in document order. Plain as they are, the
        // four pieces do not lie next to each other, so they have to be copied.
        QTest::newRow("pieces around a child")
            << QByteArray("<A>a<B>b</B><![CDATA[c]]>d</A>") << u"abcd"_qs << false;
        // With no text token there is no piece to point at, so the empty result does not lie in
        // the document.
        QTest::newRow("empty") << QByteArray("<A></A>") << QString() << false;
    }

    void captureGathersAnElementsWholeText()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, text);
        QFETCH(bool, asWritten);
        tallyreply::TextCapture capture;
        for (int round = 0; round < 2; ++round) { // a capture started again forgets the last text
            tallyreply::XmlReader reader(document);
            bool ended = false;
            for (auto token = reader.next(); token != tallyreply::XmlReader::done; token = reader.next()) {
                QVERIFY(token != tallyreply::XmlReader::invalid);
                // start comes first and feed then gets the same start token, so feed has to take
                // the element's own start tag as the beginning and not as a child.
                if (token == tallyreply::XmlReader::startElement && reader.name() == "A")
                    capture.start(reader);
                // Turns true at the end tag of the element itself; the end of the child B must not
                // finish the capture.
                if (capture.feed(reader, token)) {
                    ended = true;
                    break;
                }
            }
            QVERIFY(ended);
            QCOMPARE(QString::fromUtf8(capture.text()), text);
            // Tells a view from a copy by address: a view begins within the document's bytes. The
            // document has to live as long as such a text is used.
            const bool inDocument = capture.text().data() >= document.constData() &&
                                    capture.text().data() < document.constData() + document.size();
            QCOMPARE(inDocument, asWritten);
        }
    }

    void lookupNeedsTwoVouchersAndOneReference_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("readReferences");
        QTest::addColumn<bool>("found");
        QTest::addColumn<std::optional<QString>>("guid");
        QTest::addColumn<std::optional<QString>>("alterId");
        // The VOUCHER in CMPINFO is a counter and no voucher. A reply with that one alone means
        // that nothing was found.
        const QByteArray counterOnly("<ENVELOPE><CMPINFO><VOUCHER>0</VOUCHER></CMPINFO></ENVELOPE>");
        const QByteArray one("<ENVELOPE><CMPINFO><VOUCHER>0</VOUCHER></CMPINFO><VOUCHER><GUID>g-1</"
                             "GUID><ALTERID> 7</ALTERID></VOUCHER></ENVELOPE>");
        const QByteArray two(
            "<ENVELOPE><CMPINFO><VOUCHER>0</VOUCHER></CMPINFO><VOUCHER><GUID>g-1</GUID></VOUCHER>"
            "<VOUCHER><GUID>g-2</GUID><ALTERID>9</ALTERID></VOUCHER></ENVELOPE>");
        QTest::newRow("only the counter")
            << counterOnly << true << false << std::optional<QString>() << std::optional<QString>();
        // The alter ID comes back with its leading space, so the lookup does not trim it.
        QTest::newRow("found with references")
            << one << true << true << std::optional<QString>(u"g-1"_qs) << std::optional<QString>(u" 7"_qs);
        // The voucher is found all the same, but with readReferences false the GUID and alter ID
        // stay absent even though the reply has them.
        QTest::newRow("found without asking")
            << one << false << true << std::optional<QString>() << std::optional<QString>();
        // Each reference is judged on its own. g-1 and g-2 contradict each other, so no GUID is
        // given, while only one of the vouchers has an alter ID and its 9 is used.
        QTest::newRow("ambiguous guid")
            << two << true << true << std::optional<QString>() << std::optional<QString>(u"9"_qs);
    }
    void lookupNeedsTwoVouchersAndOneReference()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, readReferences);
        QFETCH(bool, found);
        QFETCH(std::optional<QString>, guid);
        QFETCH(std::optional<QString>, alterId);
        const VoucherLookup lookup = TallyClient::readLookup(reply, readReferences);
        QCOMPARE(lookup.found, found);
        // The optional keeps "no GUID" apart from an empty one; the two would not compare equal.
        QCOMPARE(lookup.guid, guid);
        QCOMPARE(lookup.alterId, alterId);
    }

    // Tally's error replies are failures with its words, never "nothing found"; a reply that is not XML
    // (or is nested past the limit) cannot be read. The same for every reader.
    void errorRepliesAreNotEmptyResults_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        const QString unreadable = u"Tally sent a reply that could not be read."_qs;
        QTest::newRow("unknown request")
            << QByteArray("<RESPONSE>Unknown Request, cannot be processed</RESPONSE>")
            << u"Tally refused the request: Unknown Request, cannot be processed"_qs;
        // The company's name is the second quoted part of Tally's sentence. The message tells the
        // user what to do and keeps Tally's own words in brackets.
        QTest::newRow("no company open")
            << QByteArray("<ENVELOPE><HEADER><VERSION>1</VERSION><STATUS>0</STATUS></HEADER><BODY><DATA>"
                          "<LINEERROR>Could not set 'SVCurrentCompany' to 'Demo Traders'</LINEERROR>"
                          "</DATA></BODY></ENVELOPE>")
            << u"Open 'Demo Traders' in Tally (it is not loaded), then try again. (Tally: Could not set "
               "'SVCurrentCompany' to 'Demo Traders')"_qs;
        // The same sentence with an empty name means that no company is open, and it gets advice
        // of its own instead of one with a gap where the name belongs.
        QTest::newRow("no company open at all")
            << QByteArray(
                   "<ENVELOPE><HEADER><STATUS>0</STATUS></HEADER><BODY><DATA>"
                   "<LINEERROR>Could not set 'SVCurrentCompany' to ''</LINEERROR></DATA></BODY></ENVELOPE>")
            << u"No company is open in Tally. Open the company in Tally, then try again. (Tally: Could not "
               u"set "
               "'SVCurrentCompany' to '')"_qs;
        // The spaces around the 0 do not matter. Without a line error there are no words to quote,
        // so the message ends after the bare statement.
        QTest::newRow("status 0 alone")
            << QByteArray("<ENVELOPE><HEADER><STATUS> 0 </STATUS></HEADER><BODY/></ENVELOPE>")
            << u"Tally refused the request."_qs;
        // STATUS 1 alone does not make a reply good: a line error in place of data is a refusal as
        // well.
        QTest::newRow("line error instead of data")
            << QByteArray("<ENVELOPE><HEADER><STATUS>1</STATUS></HEADER><BODY><DATA>"
                          "<LINEERROR>Bad filter</LINEERROR></DATA></BODY></ENVELOPE>")
            << u"Tally refused the request: Bad filter"_qs;
        QTest::newRow("not xml") << QByteArray("Unknown company") << unreadable;
        // 100,000 levels must be refused at the nesting limit. A reader that called itself once
        // per level could run out of stack here.
        QTest::newRow("nesting bomb") << nested("LEDGER", 100000, "<NAME>x</NAME>") << unreadable;
    }
    void errorRepliesAreNotEmptyResults()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        // Returns the message of the TallyException, or an empty string if nothing was thrown. No
        // row expects an empty message, so a reader that accepts the reply fails the comparison.
        const auto failure = [](const auto &read) -> QString {
            try {
                read();
            } catch (const TallyException &e) {
                return e.message();
            }
            return QString();
        };
        QCOMPARE(failure([&] { TallyClient::readLookup(reply, true); }), message);
        QCOMPARE(failure([&] { TallyClient::readVoucherTypeNames(reply); }), message);
        QCOMPARE(failure([&] { TallyClient::readMasters(reply, TallyMasterKind::ledger); }), message);
        // refusalIn has words only for replies that Tally meant as a refusal; an unreadable one
        // gives no value. The sentence here must stay the same as the one in the data slot,
        // because it decides which rows expect a value.
        QCOMPARE(TallyClient::refusalIn(reply).has_value(),
                 message != u"Tally sent a reply that could not be read."_qs);
    }

    void dataIsNoRefusal()
    {
        // A collection with STATUS 1 and data, and an export envelope (no STATUS): data, however empty.
        QVERIFY(!TallyClient::refusalIn("<ENVELOPE><HEADER><STATUS>1</STATUS></"
                                        "HEADER><BODY><DATA><COLLECTION/></DATA></BODY></ENVELOPE>"));
        QVERIFY(!TallyClient::refusalIn(
            "<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER><BODY><IMPORTDATA>"
            "<REQUESTDATA/></IMPORTDATA></BODY></ENVELOPE>"));
        // An empty collection is a proper answer: the result is an empty list and not an
        // exception.
        QCOMPARE(
            TallyClient::readVoucherTypeNames("<ENVELOPE><HEADER><STATUS>1</STATUS></"
                                              "HEADER><BODY><DATA><COLLECTION/></DATA></BODY></ENVELOPE>"),
            QStringList());
    }

    void voucherTypeNamesInTallyOrderWithoutDuplicates()
    {
        const QStringList names = TallyClient::readVoucherTypeNames(
            "<ENVELOPE><CMPINFO><VOUCHERTYPE>0</VOUCHERTYPE></CMPINFO>"
            "<VOUCHERTYPE><NAME.LIST><NAME> Sales </NAME></NAME.LIST></VOUCHERTYPE>"
            "<VOUCHERTYPE><NAME.LIST><NAME>Sales</NAME></NAME.LIST></VOUCHERTYPE>"
            "<VOUCHERTYPE><NAME.LIST><NAME>sales</NAME></NAME.LIST></VOUCHERTYPE>"
            "<VOUCHERTYPE><NAME.LIST><NAME></NAME></NAME.LIST><X><NAME.LIST><NAME>Receipt</NAME></"
            "NAME.LIST></X>"
            "<NAME.LIST><NAME>Later</NAME></NAME.LIST></VOUCHERTYPE>"
            "<VOUCHERTYPE><NAME.LIST><X><NAME>Nested</NAME></X></NAME.LIST></VOUCHERTYPE>"
            "<VOUCHERTYPE NAME=\"Journal\"><LANGUAGENAME.LIST><NAME.LIST "
            "TYPE=\"String\"><NAME>Journal</NAME><NAME>Jrnl</NAME>"
            "</NAME.LIST><LANGUAGEID> 1033</LANGUAGEID></LANGUAGENAME.LIST></VOUCHERTYPE></ENVELOPE>");
        // " Sales " is trimmed and the second Sales is a duplicate, but "sales" is a name of its
        // own. A blank NAME is passed over for Receipt in the next list, and Later comes too late.
        // Nested is not directly in its NAME.LIST, Jrnl is only a second name, and the counter in
        // CMPINFO has no list.
        QCOMPARE(names, (QStringList{u"Sales"_qs, u"sales"_qs, u"Receipt"_qs, u"Journal"_qs}));
    }

    void nestedVoucherTypesEachTakeTheFirstNameBelowThem()
    {
        // The outer type's first NAME.LIST yields nothing; the inner type's name is the first below both.
        const QStringList names = TallyClient::readVoucherTypeNames(
            "<ENVELOPE><VOUCHERTYPE><NAME.LIST><NAME> </NAME></NAME.LIST>"
            "<VOUCHERTYPE><NAME.LIST><NAME>Inner</NAME></NAME.LIST></VOUCHERTYPE>"
            "<NAME.LIST><NAME>Outer</NAME></NAME.LIST></VOUCHERTYPE>"
            "<VOUCHERTYPE><NAME.LIST><NAME>Last</NAME><VOUCHERTYPE><NAME.LIST><NAME>Deep</NAME></NAME.LIST></"
            "VOUCHERTYPE>"
            "</NAME.LIST></VOUCHERTYPE></ENVELOPE>");
        // The outer and the inner type both yield "Inner", which is listed once, and "Outer" is no
        // longer needed. "Deep" lies inside the NAME.LIST of "Last" but belongs to the type opened
        // there.
        QCOMPARE(names, (QStringList{u"Inner"_qs, u"Last"_qs, u"Deep"_qs}));
    }

    void manyVoucherTypesAreReadInOnePass()
    {
        // 100,000 distinct names, and as many nested 500 deep: a list searched for every name, or a walk
        // of every type's subtree, would take minutes here.
        QByteArray flat("<ENVELOPE>");
        for (int i = 0; i < 100000; ++i)
            flat += "<VOUCHERTYPE><NAME.LIST><NAME>T" + QByteArray::number(i) +
                    "</NAME></NAME.LIST></VOUCHERTYPE>";
        flat += "</ENVELOPE>";
        const QStringList names = TallyClient::readVoucherTypeNames(flat);
        QCOMPARE(names.size(), 100000);
        QCOMPARE(names.last(), u"T99999"_qs);

        QByteArray deep("<ENVELOPE>");
        // 200 stacks of 500 make 100,000 types again. All types of a stack share the one name at
        // its bottom, so 200 names remain. The 500 levels, with ENVELOPE around them, are still
        // within the nesting limit.
        for (int round = 0; round < 200; ++round) {
            deep += nested("VOUCHERTYPE", 500,
                           "<NAME.LIST><NAME>N" + QByteArray::number(round) + "</NAME></NAME.LIST>");
        }
        deep += "</ENVELOPE>";
        QCOMPARE(TallyClient::readVoucherTypeNames(deep).size(), 200);
    }

    void mastersKeepNamesAndComeBackAsTheyCame()
    {
        // Whitespace-only text, a raw control byte, references Tally wrote (CR LF among them) and a raw
        // CR LF come back byte for byte.
        const QByteArray cash(
            "<LEDGER NAME=\"Cash\"  RESERVEDNAME=''><GUID> g-1 </GUID><ALTERID> 12</ALTERID>\r\n"
            "<NARRATION>  </NARRATION><ADDRESS>Line 1&#13;&#10;Line 2</ADDRESS><NOTE>a\x05b</NOTE>"
            "<LANGUAGENAME.LIST><NAME.LIST TYPE=\"String\"><NAME> Cash &amp; "
            "Co</NAME></NAME.LIST></LANGUAGENAME.LIST>"
            "<EMPTY/></LEDGER>");
        // Two of the four ledgers are left out: the first has its name only as an attribute, and
        // the third has a blank NAME. Bank has a blank GUID but a name, so it stays. The STOCKITEM
        // is of another kind.
        const QList<TallyMasterEntry> masters = TallyClient::readMasters(
            "<ENVELOPE><LEDGER NAME=\"x\"><GUID> </GUID></LEDGER>" + cash +
                "<LEDGER><NAME>   </NAME></LEDGER>"
                "<LEDGER><GUID> "
                "</GUID><NAME>Bank</NAME></LEDGER><STOCKITEM><NAME>Bolt</NAME></STOCKITEM></ENVELOPE>",
            TallyMasterKind::ledger);
        QCOMPARE(masters.size(), 2);
        // The name keeps its leading space, since it has to match Tally's, and only the reference
        // is resolved. The GUID and alter ID below are trimmed.
        QCOMPARE(masters[0].name().toString(), u" Cash & Co"_qs);
        QCOMPARE(masters[0].guid().toString(), u"g-1"_qs);
        QCOMPARE(masters[0].alterId().toString(), u"12"_qs);
        // Even the two spaces between the attributes and the empty RESERVEDNAME are there, which
        // an element written out anew from its tokens could lose.
        QCOMPARE(masters[0].xml().toByteArray(), cash);
        QCOMPARE(masters[1].guid().toString(), QString());
        QCOMPARE(masters[1].alterId().toString(), QString());
        QCOMPARE(TallyClient::readMasters("<ENVELOPE/>", TallyMasterKind::stockItem).size(), 0);
    }

    // Masters that are most of their reply point into it; a few among much else keep a copy and let the
    // reply go. Either way each is its element byte for byte.
    void mastersKeepTheirReplyOnlyWhenTheyAreMostOfIt_data()
    {
        QTest::addColumn<QByteArray>("others");
        QTest::addColumn<bool>("shared");
        QTest::newRow("most of it") << QByteArray("<GROUP NAME=\"Capital\"/>") << true;
        // The 100,000 letters belong to no ledger. If the two small ledgers pointed into this
        // reply, they would keep all of it in memory.
        QTest::newRow("a small part")
            << "<GROUP><NAME>" + QByteArray(100000, 'g') + "</NAME></GROUP>" << false;
    }
    void mastersKeepTheirReplyOnlyWhenTheyAreMostOfIt()
    {
        QFETCH(QByteArray, others);
        QFETCH(bool, shared);
        const QByteArray cash("<LEDGER NAME=\"Cash\"><NAME>Cash</NAME><GUID>g-1</GUID></LEDGER>");
        // The 200 letters make sure that the two ledgers together are most of the reply in the
        // first row.
        const QByteArray bank("<LEDGER NAME=\"Bank\"><NAME>Bank</NAME><ADDRESS>" + QByteArray(200, 'a') +
                              "</ADDRESS></LEDGER>");
        const QByteArray reply = "<ENVELOPE>" + cash + others + bank + "</ENVELOPE>";
        QList<TallyMasterEntry> masters = TallyClient::readMasters(reply, TallyMasterKind::ledger);
        QCOMPARE(masters.size(), 2);
        QCOMPARE(masters[0].xml().toByteArray(), cash);
        QCOMPARE(masters[1].xml().toByteArray(), bank);
        for (const TallyMasterEntry &master : std::as_const(masters)) {
            const char *at = master.xml().data();
            // An address within the reply means that the entry shares its bytes; a copy lies
            // elsewhere.
            QCOMPARE(at >= reply.constData() && at < reply.constData() + reply.size(), shared);
        }
        // One master kept alone keeps what it shares with the others.
        const TallyMasterEntry kept = masters[1];
        // Lets the list and its entries go. The entry copied out before must hold on to the bytes
        // by itself, or the comparisons below would read freed memory.
        masters = {};
        QCOMPARE(kept.name().toString(), u"Bank"_qs);
        QCOMPARE(kept.xml().toByteArray(), bank);
        QCOMPARE(TallyMasterEntry().name().toString(), QString());
    }

    void nestedMastersEachCountInTheOrderTheyOpen()
    {
        const QList<TallyMasterEntry> masters =
            TallyClient::readMasters("<ENVELOPE><LEDGER><NAME>Outer</NAME><LEDGER><NAME>Inner</"
                                     "NAME><GUID>g-in</GUID></LEDGER><GUID>g-out</GUID></LEDGER></ENVELOPE>",
                                     TallyMasterKind::ledger);
        QCOMPARE(masters.size(), 2);
        // The outer ledger comes first because it opens first, although the inner one is complete
        // earlier.
        QCOMPARE(masters[0].name().toString(), u"Outer"_qs);
        QCOMPARE(masters[0].guid().toString(),
                 u"g-in"_qs); // the first GUID below the outer ledger, in document order
        QCOMPARE(masters[1].name().toString(), u"Inner"_qs);
        QCOMPARE(masters[1].guid().toString(), u"g-in"_qs);
        QCOMPARE(masters[1].xml().toByteArray(),
                 QByteArray("<LEDGER><NAME>Inner</NAME><GUID>g-in</GUID></LEDGER>"));
    }

    void mastersNestedDeepAreRefusedNotCopiedOverAndOver()
    {
        // 400 ledgers, each in the one before: written back each would be 200 times the reply.
        QVERIFY_THROWS_EXCEPTION(
            TallyException,
            TallyClient::readMasters("<ENVELOPE>" + nested("LEDGER", 400, "<NAME>x</NAME>") + "</ENVELOPE>",
                                     TallyMasterKind::ledger));
    }

    void narrationCheckTemplateIsExact()
    {
        // The whole request is compared, spaces and line breaks included. The one day given is
        // both the first and the last date, written as year, month and day without separators. The
        // "&" of the key is escaped for XML, and $$Lower on both sides makes the comparison ignore
        // letter case.
        const QByteArray expected =
            "<ENVELOPE>\n  <HEADER>\n    <VERSION>1</VERSION>\n    <TALLYREQUEST>Export</TALLYREQUEST>\n"
            "    <TYPE>Collection</TYPE>\n    <ID>Voucher Narration Check</ID>\n  </HEADER>\n  <BODY>\n    "
            "<DESC>\n"
            "      <STATICVARIABLES>\n        <SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n"
            "        <SVFromDate TYPE=\"Date\">20240305</SVFromDate>\n        <SVToDate "
            "TYPE=\"Date\">20240305</SVToDate>\n"
            "      </STATICVARIABLES>\n      <TDL>\n        <TDLMESSAGE>\n"
            "          <COLLECTION NAME=\"Voucher Narration Check\">\n            <TYPE>Voucher</TYPE>\n"
            "            <FETCH>NARRATION,DATE,VOUCHERTYPENAME,VOUCHERNUMBER,ALTERID,REMOTEID</FETCH>\n"
            "            <FILTERS>VoucherNarrationFilter</FILTERS>\n          </COLLECTION>\n"
            "        <SYSTEM TYPE=\"Formulae\" NAME=\"VoucherNarrationFilter\">\n"
            "  $$Lower:$$String:$Narration = $$Lower:\"R&amp;D-17\"\n</SYSTEM>\n"
            "        </TDLMESSAGE>\n      </TDL>\n    </DESC>\n  </BODY>\n</ENVELOPE>\n";
        QCOMPARE(TallyClient::narrationCheckRequest(QDate(2024, 3, 5), u"R&D-17"_qs), expected);
    }

    void aQuoteInTheKeyCannotEndTheFormula()
    {
        const QByteArray request =
            TallyClient::narrationCheckRequest(QDate(2024, 3, 5), u"Sales-1\" or \"x"_qs);
        // The key is cut at its two quotes into Sales-1, " or " and x. Each part becomes a quoted
        // text of its own, and the quotes between them are added as character 34. So " or "
        // remains part of the text searched for and cannot act as an operator.
        QVERIFY(request.contains("  $$Lower:$$String:$Narration = $$Lower:\"Sales-1\" + $$StrByCharCode:34 + "
                                 "$$Lower:\" or \" + $$StrByCharCode:34 + $$Lower:\"x\"\n"));
    }

    void exportTemplatesAreExact()
    {
        // The voucher type goes into XML, so its "&" must be escaped. The first date given becomes
        // SVFROMDATE and the second SVTODATE.
        QCOMPARE(
            TallyClient::voucherRegisterRequest(QDate(2024, 4, 1), QDate(2025, 3, 31), u"Sales & Returns"_qs),
            QByteArray("<ENVELOPE>\n  <HEADER>\n    <TALLYREQUEST>Export Data</TALLYREQUEST>\n  </HEADER>\n"
                       "  <BODY>\n    <EXPORTDATA>\n      <REQUESTDESC>\n        <REPORTNAME>Voucher "
                       "Register</REPORTNAME>\n"
                       "        <STATICVARIABLES>\n          <SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n"
                       "          <SVFROMDATE TYPE=\"Date\">20240401</SVFROMDATE>\n"
                       "          <SVTODATE TYPE=\"Date\">20250331</SVTODATE>\n"
                       "          <VOUCHERTYPENAME>Sales &amp; Returns</VOUCHERTYPENAME>\n"
                       "        </STATICVARIABLES>\n      </REQUESTDESC>\n    </EXPORTDATA>\n  "
                       "</BODY>\n</ENVELOPE>\n"));
        // The kind of master decides only the ACCOUNTTYPE, which is Stock Items here and Ledgers
        // in the check below. This request carries no dates.
        QCOMPARE(
            TallyClient::listOfAccountsRequest(TallyMasterKind::stockItem),
            QByteArray("<ENVELOPE>\n  <HEADER>\n    <TALLYREQUEST>Export Data</TALLYREQUEST>\n  </HEADER>\n"
                       "  <BODY>\n    <EXPORTDATA>\n      <REQUESTDESC>\n        <REPORTNAME>List of "
                       "Accounts</REPORTNAME>\n"
                       "        <STATICVARIABLES>\n          <SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n"
                       "          <ACCOUNTTYPE>Stock Items</ACCOUNTTYPE>\n"
                       "        </STATICVARIABLES>\n      </REQUESTDESC>\n    </EXPORTDATA>\n  "
                       "</BODY>\n</ENVELOPE>\n"));
        QVERIFY(TallyClient::listOfAccountsRequest(TallyMasterKind::ledger)
                    .contains("<ACCOUNTTYPE>Ledgers</ACCOUNTTYPE>\n"));
        QCOMPARE(
            TallyClient::voucherTypesRequest(),
            QByteArray(
                "<ENVELOPE>\n  <HEADER>\n    <VERSION>1</VERSION>\n    <TALLYREQUEST>Export</TALLYREQUEST>\n"
                "    <TYPE>Collection</TYPE>\n    <ID>VoucherType Collection</ID>\n  </HEADER>\n  <BODY>\n"
                "    <DESC>\n      <TDL>\n        <TDLMESSAGE>\n"
                "          <COLLECTION NAME=\"VoucherType Collection\">\n            "
                "<TYPE>Vouchertype</TYPE>\n"
                "            <FETCH>NAME</FETCH>\n            <FETCH>VCHTYPE</FETCH>\n          "
                "</COLLECTION>\n"
                "        </TDLMESSAGE>\n      </TDL>\n    </DESC>\n  </BODY>\n</ENVELOPE>\n"));
    }
};

// Runs the tests without creating a QCoreApplication, so a slot here cannot count on an event
// loop. The class with Q_OBJECT is declared in a source file, which is why its generated moc code
// has to be included after it.
QTEST_APPLESS_MAIN(TallyReplyTest)
#include "tally_reply_test.moc"
