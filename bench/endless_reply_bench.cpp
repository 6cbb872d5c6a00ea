// What refusing an endless reply costs: a stand-in in a process of its own (so its memory is not counted)
// answers every request with a body that never ends, and this process asks through each connector with a
// given limit. Counters: the peak memory the refusal added, in MiB and as a multiple of the limit (the
// goal is at most 1.5 times the limit plus a constant), and how long the refusal took.
#include "app/services/backoffice/tally_service.h"
#include "app/services/store/local_storage_service.h"
#include "app/services/tally/tally_client.h"
#include "sandbox/backoffice_stand_in.h"
#include "sandbox/tally_stand_in.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app/utils/task.h"

#include <benchmark/benchmark.h>

#include "proc_status.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr long long mebibyte = 1024 * 1024;

int serve()
{
    sandbox::TallyStandIn tally;
    sandbox::TallyStandIn::Faults faults;
    faults.endless = true;
    faults.endlessBytes = 1LL << 50;
    tally.setFaults(faults);
    sandbox::BackOfficeStandIn office;
    const int tallyPort = tally.start(0);
    const int officePort = office.start(0);
    // A type the stand-in does not compress: the limit is on the bytes as they come.
    sandbox::BackOfficeStandIn::Fault endless{200, std::string(256 * 1024, 'x'), "application/octet-stream"};
    endless.chunkedBytes = 1LL << 50;
    office.setFault("getVouchersXml", endless);
    std::cout << tallyPort << ' ' << officePort << ' '
              << office.issueToken(sandbox::BackOfficeStandIn::demoEmail) << std::endl;
    std::string line;
    std::getline(std::cin, line); // until the benchmark closes our input
    return 0;
}

double statusMiB(const char *field)
{
    return statusKilobytes(field) / 1024;
}

void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5"); // the peak resident size starts again from the present one
}

struct Server {
    QProcess process;
    int tallyPort = 0;
    int officePort = 0;
    QByteArray token;

    Server()
    {
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve")});
        process.waitForReadyRead(60000);
        const QList<QByteArray> parts = process.readLine().trimmed().split(' ');
        tallyPort = parts.value(0).toInt();
        officePort = parts.value(1).toInt();
        token = parts.value(2);
    }
    ~Server()
    {
        process.closeWriteChannel();
        process.waitForFinished(10000);
    }
};

template <typename Refuse> void measure(benchmark::State &state, Refuse refuse)
{
    const long long limit = state.range(0) * mebibyte;
    double peakMiB = 0, refusalMs = 0;
    for (auto _ : state) {
        const double before = statusMiB("VmRSS:");
        resetPeak();
        QElapsedTimer clock;
        clock.start();
        if (!refuse(limit))
            state.SkipWithError("the endless reply was not refused");
        refusalMs = clock.nsecsElapsed() / 1e6;
        peakMiB = statusMiB("VmHWM:") - before;
    }
    state.counters["peak_added_MiB"] = peakMiB;
    state.counters["peak_x_limit"] = peakMiB * mebibyte / static_cast<double>(limit);
    state.counters["refusal_ms"] = refusalMs;
}

Task<bool> tallyRefuses(TallyClient client)
{
    try {
        auto exporting =
            client.exportVoucherRegister(QDate(2024, 4, 1), QDate(2025, 3, 31), QStringLiteral("Sales"));
        co_await exporting;
    } catch (const TallyException &e) {
        co_return e.message().startsWith(QStringLiteral("Tally's reply is larger than"));
    }
    co_return false;
}

void BM_EndlessTallyReply(benchmark::State &state)
{
    Server server;
    measure(state, [&server](long long limit) {
        TallyClient client(server.tallyPort);
        client.setMaxReplyBytes(limit);
        return QCoro::waitFor(tallyRefuses(client));
    });
}
BENCHMARK(BM_EndlessTallyReply)->Arg(64)->Arg(2048)->Iterations(1)->Unit(benchmark::kMillisecond);

Task<bool> officeRefuses(TallyService &service)
{
    try {
        auto fetching = service.getVoucherXml(QStringLiteral("1"), QStringLiteral("2024-04-01"),
                                              QStringLiteral("2025-03-31"), QStringLiteral("BK-DEMO-1"));
        co_await fetching;
    } catch (const ApiException &e) {
        co_return e.message().startsWith(QStringLiteral("The server's reply is larger than"));
    }
    co_return false;
}

void BM_EndlessBackOfficeReply(benchmark::State &state)
{
    Server server;
    QTemporaryDir profile;
    LocalStorageService storage(QStringLiteral("1.0.9"), profile.filePath(QStringLiteral("s.json")),
                                QStringLiteral("Corvane Sync bench"));
    QCoro::waitFor(storage.init());
    storage.setUser(User{QStringLiteral("Bench"), QString::fromLatin1(server.token)});
    measure(state, [&](long long limit) {
        AppSettings settings = AppSettings::defaults();
        settings.erpBaseUrl =
            QUrl(QStringLiteral("http://127.0.0.1:%1/api/sync-panel/").arg(server.officePort));
        settings.maxReplyMiB = limit / mebibyte;
        TallyService service(settings, storage);
        return QCoro::waitFor(officeRefuses(service));
    });
}
BENCHMARK(BM_EndlessBackOfficeReply)->Arg(64)->Arg(1024)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--serve") == 0)
        return serve();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
