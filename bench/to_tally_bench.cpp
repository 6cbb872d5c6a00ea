// An automatic sync to Tally of a period of 10,000 Sales vouchers Tally does not hold yet: listing,
// presence check, the import XML and the imports, and the references stored back. The stand-ins run in a
// process of their own (a fresh pair each iteration).
//
// BM_ToTally10000Cli is the path the user meets and holds the goal: the real `corvane-sync-cli to-tally`
// as a child process, its CPU (user + system, every thread) and peak memory from the operating system when
// it ends; goal: at most 500 ms of CPU. Interleaved with it, the same command over a period without
// vouchers: what starting the program costs. BM_ToTally10000Library runs the same sync inside this process
// (no start-up, no sign-in read from the keyring): a hint of where the time goes, not the goal.
#include "app/services/backoffice/tally_service.h"
#include "app/services/store/local_storage_service.h"
#include "app/services/sync/auto_sync.h"
#include "sandbox/backoffice_stand_in.h"
#include "sandbox/tally_stand_in.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "cli_process.h"

#include "app/utils/task.h"

#include <benchmark/benchmark.h>

#include "proc_status.h"
#include "sales_period.h"
#include "stand_ins_process.h"

#include <cstring>
#include <iostream>
#include <memory>
#include <string>

namespace {

constexpr int count = 10000;
const QString businessKey = QStringLiteral("BK-DEMO-1");

Task<QString> run(TallyService &service, int port)
{
    auto listing = service.getVoucherTypes(businessKey);
    const QList<VoucherType> listed = co_await listing;
    auto sync =
        std::make_shared<SyncToTallyRun>(QPointer<TallyService>(&service), businessKey, TallyClient(port),
                                         SyncToTallyRun::chosenTypes(listed, {QStringLiteral("1")}),
                                         QDate(2024, 6, 1), QDate(2024, 6, 30), true);
    auto running = SyncRun::start(sync);
    co_await running;
    co_return sync->rows().value(0).detail;
}

void BM_ToTally10000Library(benchmark::State &state)
{
    double cpu = 0, wall = 0, peak = 0;
    QString said;
    for (auto _ : state) {
        state.PauseTiming();
        QProcess server;
        const StandInsAddress address = startStandIns(server, 120000);
        QTemporaryDir profile;
        LocalStorageService storage(QStringLiteral("1.0.9"), profile.filePath(QStringLiteral("s.json")),
                                    QStringLiteral("Corvane Sync bench"));
        QCoro::waitFor(storage.init());
        storage.setUser(User{QStringLiteral("Bench"), QString::fromLatin1(address.token)});
        AppSettings settings = AppSettings::defaults();
        settings.syncBaseUrl = address.syncBaseUrl;
        settings.erpBaseUrl = address.erpBaseUrl;
        TallyService service(settings, storage);
        const double before = statusKilobytes("VmRSS:");
        state.ResumeTiming();

        QElapsedTimer started;
        started.start();
        const double cpuBefore = processCpuMs();
        said = QCoro::waitFor(run(service, address.tallyPort));
        cpu = processCpuMs() - cpuBefore;
        wall = started.nsecsElapsed() / 1e6;
        peak = std::max(peak, (statusKilobytes("VmHWM:") - before) / 1024);

        state.PauseTiming();
        server.closeWriteChannel();
        server.waitForFinished(10000);
        state.ResumeTiming();
    }
    if (!said.startsWith(QStringLiteral("Created %1").arg(count)))
        state.SkipWithError(qPrintable(QStringLiteral("the run said: ") + said));
    state.counters["client_cpu_ms"] = cpu;
    state.counters["wall_ms"] = wall;
    state.counters["peak_added_MB"] = peak;
}

void BM_ToTally10000Cli(benchmark::State &state)
{
    Measured run, empty;
    QString failure;
    for (auto _ : state) {
        state.PauseTiming();
        QProcess server;
        const StandInsAddress address = startStandIns(server, 120000);
        const CliHome home(address.syncBaseUrl, address.erpBaseUrl, businessKey, address.tallyPort,
                           [](LocalStorageService &storage) {
                               storage.setZelvoVoucherTypes(businessKey, {QStringLiteral("1")});
                           });
        if (!home.failure.isEmpty())
            failure = home.failure;
        state.ResumeTiming();

        run = measure(
            periodRun("to-tally", businessKey, QStringLiteral("2024-06-01"), QStringLiteral("2024-06-30")),
            home.path());
        empty = measure(
            periodRun("to-tally", businessKey, QStringLiteral("2023-01-01"), QStringLiteral("2023-01-01")),
            home.path());

        state.PauseTiming();
        if (run.exitCode != 0 || !run.out.contains(QStringLiteral("Created %1").arg(count)))
            failure = QStringLiteral("the run said: ") + run.out.right(400);
        server.closeWriteChannel();
        server.waitForFinished(10000);
        state.ResumeTiming();
    }
    if (!failure.isEmpty())
        state.SkipWithError(qPrintable(failure));
    countRun(state, "cli_", run);
    countRun(state, "empty_period_", empty);
}
BENCHMARK(BM_ToTally10000Cli)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
// After the command line: what this process holds once it has run the sync itself would count in every
// child's peak (a spawned program's peak starts from its parent's).
BENCHMARK(BM_ToTally10000Library)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--serve") == 0)
        return serveStandIns(salesPeriod(count));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
