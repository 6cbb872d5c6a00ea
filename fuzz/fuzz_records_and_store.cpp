// Any bytes as a back-office record list and as the settings document on disk. The records are read
// tolerantly (never rejected, whatever kinds their members have) and must come back the same after being
// written and read again, which is how the application keeps them. The settings document goes through
// the store's opening (a bad file is set aside, never trusted) and every reading of a stored value.

#include "app/model/companies.h"
#include "app/model/inventory_vouchers.h"
#include "app/model/item.h"
#include "app/model/ledger.h"
#include "app/model/stock_group.h"
#include "app/model/user.h"
#include "app/model/voucher.h"
#include "app/model/voucher_types.h"
#include "app/model/zelvo_users.h"
#include "app/services/backoffice/api_exception.h"
#include "app/services/backoffice/error_response.h"
#include "app/services/store/json_store.h"
#include "app/services/store/local_storage_service.h"
#include "app/utils/json.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

template <typename Record> void readBack(const ordered_json &value)
{
    const auto check = [](const Record &record) {
        const ordered_json written = record.toJson();
        if (Record::fromJson(written).toJson() != written)
            std::abort(); // a record that changes each time it is kept
    };
    for (const Record &record : Record::fromListJson(value))
        check(record);
    if (value.is_object())
        check(Record::fromJson(value));
}

void readRecords(const ordered_json &value)
{
    readBack<Company>(value);
    readBack<Voucher>(value);
    readBack<InventoryVoucher>(value);
    readBack<VoucherType>(value);
    readBack<StockGroup>(value);
    readBack<ZelvoUser>(value);
    readBack<Ledger>(value);
    readBack<Item>(value);
    if (value.is_object()) {
        const ordered_json user = User::fromJson(value).toJson();
        if (User::fromJson(user).toJson() != user)
            std::abort();
        try {
            ErrorResponse::fromJson(value);
        } catch (const ApiException &) {
            // an error entry whose code or message is neither text nor null
        }
    }
}

QTemporaryDir *scratch()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    return &dir;
}

void readStore(QByteArrayView bytes)
{
    const QString path = scratch()->filePath(QStringLiteral("settings.json"));
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".bak"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write(bytes.data(), bytes.size());
    }
    LocalStorageService storage(QStringLiteral("1.0"), path, QStringLiteral("fuzz"));
    JsonStore &store = storage.box();
    const QString key = QStringLiteral("ACME");
    storage.getTallyPort(key);
    storage.getZelvoVoucherTypes(key);
    storage.getTallyVoucherTypes(key);
    storage.getRequireDataFromTally();
    readRecords(store.read("CURRENT_USER"));
    if (!store.setAsidePath().isEmpty())
        QFile::remove(store.setAsidePath());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const ordered_json value = parseJson(text);
    if (!value.is_discarded()) {
        readRecords(value);
        readRecords(member(value, "data"));
    }
    readStore(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return 0;
}
