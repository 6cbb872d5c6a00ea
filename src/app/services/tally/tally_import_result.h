#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringList>

// What Tally reports after an import. Reading never fails: a reply that is not an import report gives
// the unrecognised result, which is never clean.
class TallyImportResult {
    Q_GADGET
    Q_PROPERTY(int created MEMBER created)
    Q_PROPERTY(int altered MEMBER altered)
    Q_PROPERTY(int deleted MEMBER deleted)
    Q_PROPERTY(int ignored MEMBER ignored)
    Q_PROPERTY(int errors MEMBER errors)
    Q_PROPERTY(int cancelled MEMBER cancelled)
    Q_PROPERTY(int exceptions MEMBER exceptions)
    Q_PROPERTY(QStringList lineErrors MEMBER lineErrors)
    Q_PROPERTY(bool understood MEMBER understood)
    Q_PROPERTY(bool clean READ isClean)
    Q_PROPERTY(QString summary READ summary)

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
    static TallyImportResult fromXml(QByteArrayView text);

    bool isClean() const { return errors <= 0 && exceptions <= 0 && understood; }
    QString summary() const;
};
