// What importing a very large Tally export into the back office costs on this side: a 200 MB Voucher
// Register reply (UTF-8, as the connector gives it) is counted and sent through the back-office
// connector to a stand-in in a process of its own (so its copies are not counted), while a 1 ms timer
// measures how long the event loop is kept from running. Counters: the preparing before the first byte
// goes out (counting the vouchers, sizing the form body), the longest GUI-thread stall over the whole
// send and over as long a time with nothing to do (the machine's own), and the peak memory of the
// process from the reply's making on, as a multiple of the reply.
#include "app/services/backoffice/form_body.h"
#include "app/services/backoffice/tally_service.h"
#include "app/services/store/local_storage_service.h"
#include "app/services/tally/tally_reply.h"
#include "app/utils/worker.h"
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

// 200 MB unless CORVANE_BENCH_MB says otherwise.
const qsizetype replyBytes = qEnvironmentVariableIntValue("CORVANE_BENCH_MB") > 0
                                 ? qEnvironmentVariableIntValue("CORVANE_BENCH_MB") * 1024LL * 1024
                                 : 200LL * 1024 * 1024;

// A Voucher Register reply as Tally writes it, one voucher after another.
QByteArray voucherRegister()
{
    const QByteArray voucher =
        "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\">\r\n <VOUCHER "
        "REMOTEID=\"5f1c2a90-7d4e-4b1a-9c3e-2b7d8e6f4a11-00000123\" "
        "VCHTYPE=\"Sales\" ACTION=\"Create\" OBJVIEW=\"Accounting Voucher View\">\r\n  "
        "<DATE>20240605</DATE>\r\n"
        "  <GUID>5f1c2a90-7d4e-4b1a-9c3e-2b7d8e6f4a11-00000123</GUID>\r\n  <NARRATION>Sales-17 Café "
        "₹</NARRATION>\r\n"
        "  <VOUCHERTYPENAME>Sales</VOUCHERTYPENAME>\r\n  <VOUCHERNUMBER>17</VOUCHERNUMBER>\r\n"
        "  <ALLLEDGERENTRIES.LIST>\r\n   <LEDGERNAME>Sharma Traders</LEDGERNAME>\r\n   "
        "<AMOUNT>-1180.00</AMOUNT>\r\n"
        "  </ALLLEDGERENTRIES.LIST>\r\n  <ALLLEDGERENTRIES.LIST>\r\n   <LEDGERNAME>Sales &amp; "
        "Services</LEDGERNAME>\r\n"
        "   <AMOUNT>1180.00</AMOUNT>\r\n  </ALLLEDGERENTRIES.LIST>\r\n </VOUCHER>\r\n</TALLYMESSAGE>\r\n";
    QByteArray xml;
    xml.reserve(replyBytes + voucher.size() + 64);
    xml += "<ENVELOPE>\r\n<HEADER><VERSION>1</VERSION><STATUS>1</STATUS></HEADER>\r\n<BODY><DATA>\r\n";
    while (xml.size() < replyBytes - 32)
        xml += voucher;
    xml += "</DATA></BODY>\r\n</ENVELOPE>\r\n";
    return xml;
}

int serve()
{
    sandbox::BackOfficeStandIn office;
    const int port = office.start(0);
    // Taken and answered without reading the vouchers (the back office's own work is not ours to time).
    office.setFault("importVouchers",
                    sandbox::BackOfficeStandIn::Fault{200, R"({"status": true, "message": "ok"})"});
    std::cout << port << ' ' << office.issueToken(sandbox::BackOfficeStandIn::demoEmail) << std::endl;
    std::string line;
    std::getline(std::cin, line); // until the benchmark closes our input
    return 0;
}

// The longest gap between two ticks of a 1 ms timer while `during` runs, and when it ended (ms from the
// start).
struct Stall {
    double longestMs = 0;
    double endedAtMs = 0;
};
template <typename During> Stall longestStall(const During &during)
{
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
}

void BM_ImportExport200MB(benchmark::State &state)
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

    double prepareMs = 0, sendMs = 0, peakRatio = 0;
    Stall sending;
    qsizetype vouchers = 0;
    for (auto _ : state) {
        const double before = statusKilobytes("VmRSS:");
        QByteArray reply = voucherRegister();
        const qsizetype size = reply.size();
        QElapsedTimer clock;
        clock.start();
        // What the screen and the connector do before the first byte goes out, each on a worker.
        vouchers = QCoro::waitFor(Worker::run([reply] { return tallyreply::countVouchers(reply); }));
        const FormBody body({{QByteArrayLiteral("xml"), reply},
                             {QByteArrayLiteral("business_key"), QByteArrayLiteral("BK-DEMO-1")}});
        benchmark::DoNotOptimize(QCoro::waitFor(Worker::run([body] { return body.size(); })));
        prepareMs = clock.nsecsElapsed() / 1e6;
        clock.restart();
        sending = longestStall([&] {
            QCoro::waitFor(service.importVouchers(QStringLiteral("BK-DEMO-1"), QString(), std::move(reply)));
        });
        sendMs = clock.nsecsElapsed() / 1e6;
        peakRatio = (statusKilobytes("VmHWM:") - before) * 1024 / static_cast<double>(size);
    }
    const Stall idle = longestStall([&] {
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(sendMs), &loop, &QEventLoop::quit);
        loop.exec();
    });
    state.counters["vouchers"] = static_cast<double>(vouchers);
    state.counters["prepare_ms"] = prepareMs;
    state.counters["send_ms"] = sendMs;
    state.counters["gui_stall_ms"] = sending.longestMs;
    state.counters["gui_stall_ended_at_ms"] = sending.endedAtMs; // of send_ms
    state.counters["idle_stall_ms"] = idle.longestMs;
    state.counters["peak_x_reply"] = peakRatio;
    server.closeWriteChannel();
    server.waitForFinished(10000);
}
BENCHMARK(BM_ImportExport200MB)->Iterations(1)->Unit(benchmark::kMillisecond);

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
