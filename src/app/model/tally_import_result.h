#pragma once

#include <QString>
#include <QStringList>

// What Tally reports after an import. Reading never fails: a reply that is not an import report gives
// the unrecognised result, which is never clean.
class TallyImportResult {
public:
    int created = 0;
    int altered = 0;
    int deleted = 0;
    int ignored = 0;
    int errors = 0;
    int cancelled = 0;
    int exceptions = 0;
    QStringList lineErrors;
    bool understood = false;

    static TallyImportResult unrecognised() { return {}; }
    // Reads a reply as TallyClient::send gives it (decoded and sanitised UTF-8).
    static TallyImportResult fromXml(const QByteArray &text);

    bool isClean() const { return errors <= 0 && exceptions <= 0 && understood; }
    QString summary() const;
};
