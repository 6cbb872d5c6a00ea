/*
 * Turns Tally's reply to an import into counts, line errors and a one-line summary for the user. A
 * single pass over the XML hands each token to two collectors, one for each report form, and to a
 * capture for the line errors. When the pass ends, the counters of the chosen report are copied
 * into the result; without a readable report the line errors alone decide. Broken XML, or a reply
 * with neither, gives the unrecognised result.
 */
#include "app/services/tally/tally_import_result.h"

#include <QCoreApplication>

#include "app/services/tally/xml_reader.h"

#include <algorithm>
#include <iterator>

#include <QRegularExpression>

namespace {

using tallyreply::XmlReader;

// The position here is the index into seen and values, and fromXml lists its result fields in the
// same order, so a change to one needs the same change to the other.
constexpr QByteArrayView counterNames[7] = {"CREATED", "ALTERED",   "DELETED",   "IGNORED",
                                            "ERRORS",  "CANCELLED", "EXCEPTIONS"};

// Only a whole integer counts: "12" gives 12, while an empty text, "1,234" or a number too large
// for int gives 0.
int counter(const QString &text)
{
    static const QRegularExpression integer(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!integer.match(text).hasMatch())
        return 0;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

// The first element of one name (RESPONSE or IMPORTRESULT) and the counters directly in it.
class Report {
public:
    explicit Report(QByteArrayView name)
        : m_name(name)
    {
    }

    void see(const XmlReader &reader, XmlReader::Token token)
    {
        if (token == XmlReader::startElement) {
            // Only the first element of this name is taken, because found stays set after it
            // closes. A depth of 0 means the reader is outside it.
            if (m_depth == 0 && !found && reader.name() == m_name) {
                found = true;
                m_depth = reader.depth();
            } else if (m_depth > 0 && reader.depth() == m_depth + 1 && !m_counter.active()) {
                for (int i = 0; i < 7; ++i) {
                    // The first of two equal counters wins: CREATED 3 followed by CREATED 5 leaves
                    // 3.
                    if (reader.name() == counterNames[i] && !seen[i]) {
                        seen[i] = true;
                        m_reading = i;
                        m_counter.start(reader);
                    }
                }
            }
        } else if (token == XmlReader::text && m_depth > 0 && reader.depth() == m_depth && !holdsText) {
            std::string piece;
            reader.appendText(piece);
            holdsText = !QString::fromUtf8(piece).trimmed().isEmpty();
        } else if (token == XmlReader::endElement && reader.depth() == m_depth && reader.name() == m_name) {
            m_depth = 0;
        }
        // The capture is fed after the start handling above, so it also sees the token that
        // started it.
        if (m_counter.feed(reader, token))
            values[m_reading] = counter(m_counter.trimmed());
    }

    // A report holds counters; words of its own without any (Tally's "Unknown Request, cannot be processed")
    // make it none.
    bool readable() const
    {
        // An empty report is readable too, with all its counters 0.
        return found && (std::find(std::begin(seen), std::end(seen), true) != std::end(seen) || !holdsText);
    }

    bool found = false;
    bool holdsText = false;
    bool seen[7] = {};
    int values[7] = {};

private:
    QByteArrayView m_name;
    int m_depth = 0;
    int m_reading = 0;
    tallyreply::TextCapture m_counter;
};

} // namespace

TallyImportResult TallyImportResult::fromXml(QByteArrayView text)
{
    TallyImportResult result;
    // Tally.ERP 9 reports in a bare RESPONSE; TallyPrime in DATA/IMPORTRESULT of an envelope.
    Report response("RESPONSE");
    Report importResult("IMPORTRESULT");
    tallyreply::TextCapture lineError;
    XmlReader reader(text);
    for (XmlReader::Token token = reader.next(); token != XmlReader::done; token = reader.next()) {
        // Line errors gathered before the break are dropped as well.
        if (token == XmlReader::invalid)
            return unrecognised();
        if (token == XmlReader::startElement && reader.name() == "LINEERROR" && !lineError.active())
            lineError.start(reader);
        if (lineError.feed(reader, token)) {
            const QString line = lineError.trimmed();
            if (!line.isEmpty())
                result.lineErrors.append(line);
        }
        response.see(reader, token);
        importResult.see(reader, token);
    }

    // RESPONSE takes precedence when both are present, even if it turns out not to be readable.
    const Report *report = response.found ? &response : (importResult.found ? &importResult : nullptr);
    if (report && report->readable()) {
        int *const fields[7] = {&result.created, &result.altered,   &result.deleted,   &result.ignored,
                                &result.errors,  &result.cancelled, &result.exceptions};
        for (int i = 0; i < 7; ++i)
            *fields[i] = report->values[i];
        result.understood = true;
    } else if (!result.lineErrors.isEmpty()) {
        // Without counters each line error counts as one error, so two of them give errors 2.
        result.errors = static_cast<int>(result.lineErrors.size());
        result.understood = true;
    } else {
        return unrecognised();
    }
    // A line error is a rejected object whatever the counters say.
    if (!result.lineErrors.isEmpty())
        result.errors = std::max(result.errors, 1);
    return result;
}

// Created and Altered appear even at zero, the other parts only above it: 3 created and 1 error
// read "Created 3 · Altered 0 · Errors 1".
QString TallyImportResult::summary() const
{
    if (!understood)
        return QCoreApplication::translate("TallyImportResult", "Tally sent an unexpected reply");
    QStringList parts{QCoreApplication::translate("TallyImportResult", "Created %1").arg(created),
                      QCoreApplication::translate("TallyImportResult", "Altered %1").arg(altered)};
    if (ignored > 0)
        parts.append(QCoreApplication::translate("TallyImportResult", "Ignored %1").arg(ignored));
    if (errors > 0)
        parts.append(QCoreApplication::translate("TallyImportResult", "Errors %1").arg(errors));
    if (exceptions > 0)
        parts.append(QCoreApplication::translate("TallyImportResult", "Exceptions %1").arg(exceptions));
    return parts.join(QStringLiteral(" \u00B7 "));
}
