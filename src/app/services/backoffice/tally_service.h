#pragma once

#include "app/model/companies.h"
#include "app/model/item.h"
#include "app/model/ledger.h"
#include "app/model/stock_group.h"
#include "app/model/voucher.h"
#include "app/model/voucher_listing.h"
#include "app/model/voucher_types.h"
#include "app/model/zelvo_users.h"
#include "app/services/backoffice/api_service.h"
#include "app/services/tally/book_vouchers.h"

#include <memory>

// Every back-office operation but signing in (it talks to the back office, never to Tally). Failures
// are thrown as ApiException with the message for the user, except sendLedger and sendItem, which
// complete with their failure text. (Every task is named before it is awaited: see task_scope.h.)
class TallyService : public ApiService {
    Q_OBJECT

public:
    using ApiService::ApiService;

    Task<QList<Company>> getCompanies();
    Task<QList<VoucherType>> getVoucherTypes(QString businessKey);
    Task<QList<StockGroup>> getStockGroups(QString businessKey);
    Task<QList<ZelvoUser>> getUsers(QString businessKey);
    Task<QList<Ledger>> getZelvoLedgers(QString businessKey);
    Task<QList<Item>> getZelvoItems(QString businessKey);
    // Dates as yyyy-MM-dd. The decoded reply object, untouched.
    Task<ordered_json> getVouchers(QString voucherTypeId, QString startDate, QString endDate,
                                   QString businessKey, QString selectedStockGroup = {});
    // The same listing read straight into records (see VoucherListing), for a review of a large period.
    Task<VoucherListing> getVoucherListing(QString voucherTypeId, QString startDate, QString endDate,
                                           QString businessKey, QString selectedStockGroup = QString());
    // The same listing with only each accounting voucher's id and Tally references read.
    Task<VoucherListing> getVoucherReferences(QString voucherTypeId, QString startDate, QString endDate,
                                              QString businessKey);
    // Tally import XML for the vouchers (all of the type and period when no ids are given).
    Task<QString> getVoucherXml(QString voucherTypeId, QString startDate, QString endDate,
                                QString businessKey, QList<qint64> voucherIds = {},
                                QString selectedVoucherType = {});
    // The same XML for every voucher of the type and period, read into vouchers as Tally import XML is (on a
    // worker, from the reply's own bytes); empty when the back office sent nothing. XML that cannot be read
    // fails with the unexpected-reply message.
    Task<QList<BookVoucher>> getVoucherBook(QString voucherTypeId, QString startDate, QString endDate,
                                            QString businessKey);
    Task<QString> getMasterXml(QString businessKey, QString type);
    // The export as Tally gave it (UTF-8), sent as it is, without a copy.
    Task<> importVouchers(QString businessKey, QString voucherTypeText, QByteArray xml);
    Task<> sendGuidToZelvo(QString businessKey, QList<std::shared_ptr<Voucher>> vouchers);
    Task<> updateZelvoLedgerGuid(QString businessKey, QList<Ledger> ledgers);
    Task<> updateZelvoItemGuid(QString businessKey, QList<Item> items);
    Task<std::optional<QString>> sendLedger(QString businessKey, QString xml);
    Task<std::optional<QString>> sendItem(QString businessKey, QString xml);

    static inline const QString maySavedMessage =
        QStringLiteral("ZELVO may have saved this already: check before sending again.");
    static inline const QString unexpectedReplyMessage =
        QStringLiteral("The server sent an unexpected reply.");
    static inline const QString forbiddenMessage =
        QStringLiteral("Your ZELVO account may not have the right to do this: ask your ZELVO administrator.");

    // A failure in the application's own words (the back office said nothing usable), with what to do next.
    static QString adviseRetry(const QString &words)
    {
        return tr("%1 Try again; if it keeps failing, contact your ZELVO administrator.").arg(words);
    }

    // A 403's text: the back office's own words, if it has any besides the reason phrase, then what to do.
    static QString forbidden(const QString &words);
    // The reply's message when it has one, else the fallback (a 403's with what to do after it).
    static QString failure(const ApiResponse &reply, const QString &fallback);
    // The "message" of a form reply's JSON body, else the fallback (a 403's with what to do after it).
    static QString rawMessage(const ApiResponse &reply, const QString &fallback);
    // A 200 reply that says it failed: a JSON object whose "status" or "success" says so (false, "error",
    // "failed"). Its message (the fallback when it has none); the unexpected-reply message for a raw reply
    // that opens as a JSON object and cannot be read; nothing for any other reply, XML included.
    static std::optional<QString> refused(const ApiResponse &reply, const QString &fallback);
    // Why a write failed, empty when it did not: as refused() and rawMessage() (failure() for a JSON call)
    // say, except that a request that reached the back office whole without a usable answer, or with one
    // that does not say it was done (saysDone), says the back office may have saved it already (with the
    // reply's own words when it has any).
    static QString writeFailure(const ApiResponse &reply, const QString &fallback, bool json = false);
    // A 200 reply to a write that says it was done: a JSON object whose "status" or "success" says success
    // (true, "success", "ok") and neither says failure.
    static bool saysDone(const ApiResponse &reply);
    // A getVouchers reply that says it failed, or that has no "data" list without saying it succeeded:
    // its message (the fallback when it has none); nothing for a good one.
    static std::optional<QString> listingRefused(const ordered_json &reply, const QString &fallback);

private:
    // A period's listing as the back office answered it (any status but 200 thrown).
    Task<ApiResponse> voucherListingReply(QString voucherTypeId, QString startDate, QString endDate,
                                          QString businessKey, QString selectedStockGroup);
    // The listing reply read into records on a worker, the reply let go there too.
    static Task<VoucherListing> readListing(ApiResponse reply, VoucherListing::Part part);
    // A raw reply's text, the reply itself let go off the GUI thread.
    static QString bodyOf(ApiResponse reply);
    // getVouchersXml's reply, any status but 200 or a refusal thrown.
    Task<ApiResponse> voucherXmlReply(QString voucherTypeId, QString startDate, QString endDate,
                                      QString businessKey, QList<qint64> voucherIds,
                                      QString selectedVoucherType);
    // A listing's array: the body itself, or its "data"; empty otherwise.
    static ordered_json list(const ApiResponse &reply, const QString &what);
    // Paths and words are plain literals: no temporaries with destructors live across the co_await.
    Task<ordered_json> listing(const char *path, QString businessKey, const char *what);
    Task<> storeReferences(QString path, ordered_json fields, QString fallback);
};
