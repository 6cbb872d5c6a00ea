#pragma once

#include "app/utils/decimal.h"

#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// One ledger line of a voucher as the books keep it: the ledger's name and its amount, signed as Tally
// keeps amounts (debits negative). The text as written when it is no number.
struct BookLine {
    QString ledger;
    std::optional<Decimal> amount;
    QString unreadAmount;
};

// One inventory line: the item, the godown its batch allocation names, which way it moves (a stock
// journal's in and out lists), the quantity with its unit, the rate and the value.
struct StockLine {
    enum class Way { either, in, out };
    QString item;
    QString godown;
    Way way = Way::either;
    std::optional<Decimal> quantity;
    QString unit;
    std::optional<Decimal> rate;
    std::optional<Decimal> amount;
};

// A voucher as Tally import XML or a Tally export writes it: what a person checking two sets of books
// compares. Both Tally's vouchers and the XML the back office sends for its own are read into it.
struct BookVoucher {
    QDate date;
    QString type;
    QString number;
    QString narration;
    QString guid;
    std::optional<qint64> alterId;
    QList<BookLine> ledgers; // the voucher's ledger lines, and those its inventory lines allocate to
    QList<StockLine> stock;
};
// Lists of them grow in place: a period runs to tens of thousands.
Q_DECLARE_TYPEINFO(BookLine, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(StockLine, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(BookVoucher, Q_RELOCATABLE_TYPE);

// Reads every voucher of an XML text (a Voucher Register export, a voucher collection, the back office's
// import XML) in one pass, without a tree. The counter block's VOUCHER of a collection reply is no
// voucher. Fails with TallyClient::unreadable() for text that is not readable XML and, when it is one of
// Tally's error replies, with TallyClient::refused() (watchRefusal; the back office's XML is not watched).
QList<BookVoucher> readBookVouchers(QByteArrayView text, bool watchRefusal = true);
