/*
 * Turns Tally's XML reply to an import into counters and error lines, and those into a one-line
 * summary. fromXml gathers the error lines first, then looks for a report element, and falls back
 * on the lines alone when there is none. A reply that has neither gives the unrecognised result.
 */
#include "tally_import_result.h"

#include "app/services/tally_reply.h"

#include <QRegularExpression>

namespace {

// Text that is not a plain whole number counts as 0: "1,200" gives 0, not 1.
int counter(const pugi::xml_node &report, const char *name)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = tallyreply::innerText(report.child(name)).trimmed();
    if (!integer.match(text).hasMatch())
        return 0;
    // The pattern sets no limit on length: 99999999999 passes it but overflows int, so ok is false
    // and 0 is returned.
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

} // namespace

TallyImportResult TallyImportResult::fromXml(const QByteArray &text)
{
    const std::unique_ptr<tallyreply::Document> document = tallyreply::parse(text);
    if (!document)
        return unrecognised();

    TallyImportResult result;
    tallyreply::forEachElement(document->xml, "LINEERROR", [&result](const pugi::xml_node &node) {
        const QString line = tallyreply::innerText(node).trimmed();
        if (!line.isEmpty())
            result.lineErrors.append(line);
    });

    // Tally.ERP 9 reports in a bare RESPONSE; TallyPrime in DATA/IMPORTRESULT of an envelope.
    pugi::xml_node report = tallyreply::firstElement(document->xml, "RESPONSE");
    if (!report)
        report = tallyreply::firstElement(document->xml, "IMPORTRESULT");
    if (report) {
        result.created = counter(report, "CREATED");
        result.altered = counter(report, "ALTERED");
        result.deleted = counter(report, "DELETED");
        result.ignored = counter(report, "IGNORED");
        result.errors = counter(report, "ERRORS");
        result.cancelled = counter(report, "CANCELLED");
        result.exceptions = counter(report, "EXCEPTIONS");
        result.understood = true;
        return result;
    }
    // Without a report each error line counts as one error, so two lines give errors = 2 and
    // isClean() is false.
    if (!result.lineErrors.isEmpty()) {
        result.errors = static_cast<int>(result.lineErrors.size());
        result.understood = true;
        return result;
    }
    return unrecognised();
}

QString TallyImportResult::summary() const
{
    if (!understood)
        return QStringLiteral("Tally sent an unexpected reply");
    // Created and Altered appear even at zero, the others only above it: "Created 2 · Altered 0 ·
    // Errors 1".
    QStringList parts{QStringLiteral("Created %1").arg(created), QStringLiteral("Altered %1").arg(altered)};
    if (ignored > 0)
        parts.append(QStringLiteral("Ignored %1").arg(ignored));
    if (errors > 0)
        parts.append(QStringLiteral("Errors %1").arg(errors));
    if (exceptions > 0)
        parts.append(QStringLiteral("Exceptions %1").arg(exceptions));
    return parts.join(QStringLiteral(" \u00B7 "));
}
