// A second automatic sync to Tally over a period whose 10,000 Sales vouchers Tally already holds (the
// first run sent them and stored their references): what it costs and that it posts nothing. Both
// stand-ins run in this process, so the wall time includes their side (an upper bound).
// Counters: the Tally requests of the second run, the imports it posted (must be 0), the back-office
// requests, and the line it ended with must be "All 10000 already in Tally".
#include "app/services/backoffice/tally_service.h"
#include "app/services/store/local_storage_service.h"
#include "app/services/sync/auto_sync.h"
#include "sales_period.h"
#include "sandbox/backoffice_stand_in.h"
#include "sandbox/tally_stand_in.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "app/utils/task.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int count = 10000;
const QString businessKey = QStringLiteral("BK-DEMO-1");

Task<QString> runOnce(TallyService &service, int port)
{
    auto listing = service.getVoucherTypes(businessKey);
    const QList<VoucherType> listed = co_await listing;
    auto run =
        std::make_shared<SyncToTallyRun>(QPointer<TallyService>(&service), businessKey, TallyClient(port),
                                         SyncToTallyRun::chosenTypes(listed, {QStringLiteral("1")}),
                                         QDate(2024, 6, 1), QDate(2024, 6, 30), true);
    auto running = SyncRun::start(run);
    co_await running;
    co_return run->rows().value(0).detail;
}

void BM_SecondRunOf10000(benchmark::State &state)
{
    sandbox::BackOfficeStandIn office(salesPeriod(count));
    office.start(0);
    sandbox::TallyStandIn tally;
    const int port = tally.start(0);
    QTemporaryDir profile;
    LocalStorageService storage(QStringLiteral("1.0.9"), profile.filePath(QStringLiteral("s.json")),
                                QStringLiteral("Corvane Sync bench"));
    QCoro::waitFor(storage.init());
    storage.setUser(User{QStringLiteral("Bench"),
                         QString::fromStdString(office.issueToken(sandbox::BackOfficeStandIn::demoEmail))});
    AppSettings settings = AppSettings::defaults();
    settings.erpBaseUrl = QUrl(QString::fromStdString(office.erpBaseUrl()));
    settings.syncBaseUrl = QUrl(QString::fromStdString(office.syncBaseUrl()));
    TallyService service(settings, storage);

    const QString first =
        QCoro::waitFor(runOnce(service, port)); // sends the 10,000 and stores their references
    if (!first.startsWith(QStringLiteral("Created %1").arg(count)))
        state.SkipWithError(qPrintable(QStringLiteral("the first run said: ") + first));

    int tallyRequests = 0, imports = 0, officeRequests = 0;
    QString said;
    for (auto _ : state) {
        const int tallyBefore = tally.requestCount();
        const std::size_t importsBefore = tally.company().vouchers.size();
        const int officeBefore = office.count("getVouchers") + office.count("getVoucherTypes") +
                                 office.count("getVouchersXml") + office.count("storeGuid");
        said = QCoro::waitFor(runOnce(service, port));
        tallyRequests = tally.requestCount() - tallyBefore;
        imports = static_cast<int>(tally.company().vouchers.size() - importsBefore);
        officeRequests = office.count("getVouchers") + office.count("getVoucherTypes") +
                         office.count("getVouchersXml") + office.count("storeGuid") - officeBefore;
    }
    if (said != QStringLiteral("All %1 already in Tally").arg(count))
        state.SkipWithError(qPrintable(QStringLiteral("the second run said: ") + said));
    state.counters["tally_requests"] = tallyRequests;
    state.counters["vouchers_added"] = imports;
    state.counters["office_requests"] = officeRequests;
}
BENCHMARK(BM_SecondRunOf10000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
