#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QPointer>
#include <QSet>
#include <QString>

#include "app/utils/task.h"

#include <stop_token>

class TallyService;

// The Tally vouchers the back office already holds, as their references say: GUID and alter ID. Tally's
// vouchers are told apart by GUID alone; the alter ID says which version of one the back office took.
class HeldVouchers {
public:
    // A record's stored references; one without a GUID adds nothing.
    void add(QByteArrayView guid, QByteArrayView alterId);
    // Whether the back office holds this voucher as Tally has it now: the same GUID with the same alter ID
    // (both trimmed, the alter IDs compared as numbers when they are).
    bool holds(QByteArrayView guid, QByteArrayView alterId) const;
    qsizetype size() const { return m_keys.size(); }
    bool isEmpty() const { return m_keys.isEmpty(); }

    // What the back office holds of a period: every voucher type's listing of it, read in one request a
    // type. A listing that cannot be read, or that the back office refuses, fails the whole (ApiException):
    // not knowing what is there, nothing may be posted as if it were new. stop ends it between listings
    // (ReadAbandoned). A service gone meanwhile (the application closing) fails it too.
    static Task<HeldVouchers> read(QPointer<TallyService> service, QString businessKey, QDate from, QDate to,
                                   std::stop_token stop = {});

private:
    static QByteArray key(QByteArrayView guid, QByteArrayView alterId);

    QSet<QByteArray> m_keys;
};

// Tally's voucher export with what the back office already holds left out.
struct ExportSelection {
    QByteArray text;       // the export to post: Tally's own bytes, whole messages left out
    qsizetype kept = 0;    // vouchers in it
    qsizetype leftOut = 0; // vouchers left out, the back office holding them as they are

    // "Imported 3 · 16 already in ZELVO", "All 19 already in ZELVO", "Imported 19".
    QString importedText() const;
    QString heldText() const;
};

// Leaves out of an export (UTF-8, as TallyClient reads it) every TALLYMESSAGE element whose vouchers the
// back office holds as they are, and nothing else: the rest stays byte for byte, so what is posted reads
// exactly as Tally's own export. A message holding something besides held vouchers stays whole. Fails with
// TallyClient::unreadable() when the export is not readable XML (what it holds cannot be told then).
ExportSelection leaveOutHeld(QByteArray text, const HeldVouchers &held);
