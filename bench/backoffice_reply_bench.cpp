// What reading one very large back-office reply costs the GUI thread and the memory: the stand-in
// serves a 200 MB voucher XML from a process of its own (so its copies are not counted), and this one
// fetches it through the back-office connector while a 1 ms timer measures how long the event loop is
// kept from running. Counters: the longest stall (ms), the longest over as long a time with nothing to
// do (the machine's own), and the peak memory the read added, as a multiple of the body.
#include "app/services/backoffice/tally_service.h"
#include "app/services/store/local_storage_service.h"
#include "sandbox/backoffice_stand_in.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "app/utils/task.h"

#include <benchmark/benchmark.h>

#include "proc_status.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr long long bodyBytes = 200LL * 1024 * 1024;

std::string voucherXml()
{
    const std::string voucher = "<VOUCHER><DATE>20240605</DATE><NARRATION>Sales-17 Café ₹</NARRATION>"
                                "<AMOUNT>1180.00</AMOUNT></VOUCHER>\n";
    std::string xml = "<ENVELOPE><BODY><DATA>\n";
    xml.reserve(bodyBytes + voucher.size());
    while (static_cast<long long>(xml.size()) < bodyBytes - 32)
        xml += voucher;
    xml += "</DATA></BODY></ENVELOPE>\n";
    return xml;
}

int serve()
{
    sandbox::BackOfficeStandIn office;
    const int port = office.start(0);
    office.setFault("getVouchersXml",
                    sandbox::BackOfficeStandIn::Fault{200, voucherXml(), "application/xml"});
    std::cout << port << ' ' << office.issueToken(sandbox::BackOfficeStandIn::demoEmail) << std::endl;
    std::string line;
    std::getline(std::cin, line); // until the benchmark closes our input
    return 0;
}

void BM_BackOfficeReply200MB(benchmark::State &state)
{
    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve")});
    server.waitForReadyRead(120000);
    const QList<QByteArray> parts = server.readLine().trimmed().split(' ');
    QTemporaryDir profile;
    LocalStorageService storage(QStringLiteral("1.0.9"), profile.filePath(QStringLiteral("s.json")),
                                QStringLiteral("Corvane Sync bench"));
    QCoro::waitFor(storage.init());
    storage.setUser(User{QStringLiteral("Bench"), QString::fromLatin1(parts.value(1))});
    AppSettings settings = AppSettings::defaults();
    settings.erpBaseUrl =
        QUrl(QStringLiteral("http://127.0.0.1:%1/api/sync-panel/").arg(QString::fromLatin1(parts.value(0))));
    TallyService service(settings, storage);

    // The longest gap between two ticks of a 1 ms timer while `during` runs (how long the event loop was
    // kept from running), and when it ended.
    struct Stall {
        double longestMs = 0;
        double endedAtMs = 0;
    };
    const auto measured = [](const auto &during) {
        Stall stall;
        QElapsedTimer sinceTick, sinceStart;
        sinceTick.start();
        sinceStart.start();
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const double gap = sinceTick.nsecsElapsed() / 1e6;
            if (gap > stall.longestMs)
                stall = Stall{gap, sinceStart.nsecsElapsed() / 1e6};
            sinceTick.restart();
        });
        tick.start();
        during();
        return stall;
    };

    Stall reading, idle;
    double totalMs = 0;
    double peakRatio = 0;
    for (auto _ : state) {
        const double before = statusKilobytes("VmRSS:");
        QElapsedTimer whole;
        whole.start();
        reading = measured([&] {
            QString xml = QCoro::waitFor(
                service.getVoucherXml(QStringLiteral("1"), QStringLiteral("2024-06-01"),
                                      QStringLiteral("2024-06-30"), QStringLiteral("BK-DEMO-1")));
            benchmark::DoNotOptimize(xml);
        });
        totalMs = whole.nsecsElapsed() / 1e6;
        peakRatio = (statusKilobytes("VmHWM:") - before) * 1024 / static_cast<double>(bodyBytes);
        state.SetIterationTime(0);
    }
    // The same timer over as long with nothing to do: what the machine itself costs (a virtual machine's
    // scheduler alone leaves gaps of several ms).
    idle = measured([&] {
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(totalMs), &loop, &QEventLoop::quit);
        loop.exec();
    });
    state.counters["gui_stall_ms"] = reading.longestMs;
    state.counters["gui_stall_ended_at_ms"] = reading.endedAtMs; // of the whole read, below
    state.counters["idle_stall_ms"] = idle.longestMs;
    state.counters["read_ms"] = totalMs;
    state.counters["peak_x_body"] = peakRatio;
    server.closeWriteChannel();
    server.waitForFinished(10000);
}
BENCHMARK(BM_BackOfficeReply200MB)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--serve") == 0)
        return serve();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
