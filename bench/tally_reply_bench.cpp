// The reply pipeline on generated Tally replies of realistic shape: a List of Accounts export (UTF-8 and
// UTF-16LE) through decode + sanitise + reading the masters, and a Voucher Register through
// decode + sanitise + count, each set against memcpy of the same bytes (the limit) and a raw pugixml
// in-place parse (the anchor); then hostile shapes (a nesting bomb, 100,000 voucher types) and the peak
// memory of reading masters. CORVANE_BENCH_MB sets the size of the accounts export (default 100).
//
// Each stage and its baseline pay alike: the copy a stage works on is made, and what it made let go,
// outside the timing, and memory let go stays with the process (no unmapping, no page faults of fresh
// memory in any timed loop), so the ratios compare the work alone.
//
// The goals are ratios of CPU time (this process, every thread, as the operating system counts it), each
// stage run right after its baseline, round after round, so a busy spell of the machine weighs on both
// alike: the voucher pipeline at least 0.4 of memcpy's speed, the UTF-16 master pipeline at most twice
// the pugixml parse; the median round is the figure, the spread beside it. Google Benchmark's own table
// above them gives each stage's speed alone.

#include "app/services/tally/tally_client.h"
#include "app/services/tally/tally_reply.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include "proc_status.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

qsizetype megabytes(const char *name, qsizetype fallback)
{
    const char *value = std::getenv(name);
    return (value ? std::atoll(value) : fallback) * 1024 * 1024;
}

// About 2 KB a ledger with nested lists, non-ASCII names, &amp;, &#4; markers and UDF: prefixes.
QByteArray accountsExport(qsizetype size)
{
    QByteArray out;
    out.reserve(size + 4096);
    out.append(
        "<ENVELOPE>\r\n <HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER>\r\n <BODY><IMPORTDATA>"
        "<REQUESTDESC><REPORTNAME>All Masters</REPORTNAME></REQUESTDESC><REQUESTDATA>\r\n");
    for (long i = 0; out.size() < size; ++i) {
        const QByteArray n = QByteArray::number(static_cast<qlonglong>(i));
        out.append(
            "  <TALLYMESSAGE xmlns:UDF=\"TallyUDF\">\r\n   <LEDGER "
            "NAME=\"\xE0\xA4\xB0\xE0\xA4\xBE\xE0\xA4\xAE Traders &amp; Sons " +
            n + "\" RESERVEDNAME=\"\">\r\n    <GUID>5f1c2a90-7d4e-4b1a-9c3e-2b7d8e6f4a11-" + n +
            "</GUID>\r\n"
            "    <PARENT>&#4; Sundry Debtors</PARENT>\r\n    <CURRENCYNAME>\xE2\x82\xB9</CURRENCYNAME>\r\n"
            "    <GSTREGISTRATIONTYPE>&#4; Regular</GSTREGISTRATIONTYPE>\r\n    <ALTERID> " +
            n +
            "</ALTERID>\r\n"
            "    <OPENINGBALANCE>-1250.00</OPENINGBALANCE>\r\n");
        for (int list = 0; list < 6; ++list) {
            out.append("    <ADDRESS.LIST TYPE=\"String\">\r\n     <ADDRESS>Shop No. " +
                       QByteArray::number(list) +
                       ", Main Road &amp; Market Street</ADDRESS>\r\n     <ADDRESS>Pune 411001</ADDRESS>\r\n"
                       "    </ADDRESS.LIST>\r\n    <UDF:PARTYCODE.LIST DESC=\"`PartyCode`\" ISLIST=\"YES\" "
                       "TYPE=\"String\">"
                       "<UDF:PARTYCODE DESC=\"`PartyCode`\">&#4; P-" +
                       n + "</UDF:PARTYCODE></UDF:PARTYCODE.LIST>\r\n");
        }
        out.append("    <LANGUAGENAME.LIST>\r\n     <NAME.LIST TYPE=\"String\">\r\n      "
                   "<NAME>\xE0\xA4\xB0\xE0\xA4\xBE\xE0\xA4\xAE "
                   "Traders &amp; Sons " +
                   n +
                   "</NAME>\r\n     </NAME.LIST>\r\n     <LANGUAGEID> 1033</LANGUAGEID>\r\n"
                   "    </LANGUAGENAME.LIST>\r\n   </LEDGER>\r\n  </TALLYMESSAGE>\r\n");
    }
    out.append(" </REQUESTDATA></IMPORTDATA></BODY>\r\n</ENVELOPE>\r\n");
    return out;
}

QByteArray voucherRegister(qsizetype size)
{
    QByteArray out("<ENVELOPE><BODY><IMPORTDATA><REQUESTDATA>\r\n");
    out.reserve(size + 4096);
    for (long i = 0; out.size() < size; ++i) {
        const QByteArray n = QByteArray::number(static_cast<qlonglong>(i));
        out.append("<TALLYMESSAGE xmlns:UDF=\"TallyUDF\"><VOUCHER REMOTEID=\"g-" + n +
                   "\" VCHTYPE=\"Sales\" ACTION=\"Create\">\r\n"
                   " <DATE TYPE=\"Date\">20240305</DATE><NARRATION>Sales-" +
                   n +
                   "</NARRATION>\r\n"
                   " <VOUCHERTYPENAME>Sales</VOUCHERTYPENAME><VOUCHERNUMBER>" +
                   n +
                   "</VOUCHERNUMBER>\r\n"
                   " <ALLLEDGERENTRIES.LIST><LEDGERNAME>\xE0\xA4\xB0\xE0\xA4\xBE\xE0\xA4\xAE &amp; "
                   "Co</LEDGERNAME><AMOUNT>-1180.00</AMOUNT></ALLLEDGERENTRIES.LIST>\r\n"
                   " <ALLLEDGERENTRIES.LIST><LEDGERNAME>Sales</LEDGERNAME><AMOUNT>1180.00</AMOUNT></"
                   "ALLLEDGERENTRIES.LIST>\r\n"
                   " <UDF:VCHTAXTYPE.LIST DESC=\"`VchTaxType`\"><UDF:VCHTAXTYPE>&#4; Not "
                   "Applicable</UDF:VCHTAXTYPE></UDF:VCHTAXTYPE.LIST>\r\n"
                   "</VOUCHER></TALLYMESSAGE>\r\n");
    }
    out.append("</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>\r\n");
    return out;
}

QByteArray toUtf16(const QByteArray &utf8)
{
    const QString text = QString::fromUtf8(utf8);
    QByteArray out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return out;
}

// Shapes no real reply has, but a corrupt or hostile one can.
QByteArray nestingBomb()
{
    // 100,000 ledgers, each in the one before.
    return "<ENVELOPE>" + QByteArray("<LEDGER><NAME>x</NAME>").repeated(100000) +
           QByteArray("</LEDGER>").repeated(100000) + "</ENVELOPE>";
}

QByteArray manyVoucherTypes()
{
    QByteArray out("<ENVELOPE><BODY><DATA><COLLECTION>");
    for (int i = 0; i < 100000; ++i)
        out += "<VOUCHERTYPE NAME=\"T" + QByteArray::number(i) + "\"><NAME.LIST TYPE=\"String\"><NAME>T" +
               QByteArray::number(i) + "</NAME></NAME.LIST></VOUCHERTYPE>";
    return out + "</COLLECTION></DATA></BODY></ENVELOPE>";
}

QByteArray tinyLedgers()
{
    QByteArray out("<ENVELOPE>");
    for (int i = 0; i < 200000; ++i)
        out += "<LEDGER><NAME>L" + QByteArray::number(i) + "</NAME></LEDGER>";
    return out + "</ENVELOPE>";
}

QByteArray oneLongName()
{
    return "<ENVELOPE><LEDGER><NAME>" + QByteArray(20 * 1024 * 1024, 'n') + "</NAME></LEDGER></ENVELOPE>";
}

struct Inputs {
    QByteArray accounts = accountsExport(megabytes("CORVANE_BENCH_MB", 100));
    QByteArray accounts16 = toUtf16(accounts);
    QByteArray sanitizedAccounts = tallyreply::decodeAndSanitize(accounts);
    QByteArray vouchers = voucherRegister(2 * megabytes("CORVANE_BENCH_MB", 100));
    QByteArray bomb = nestingBomb();
    QByteArray voucherTypes = manyVoucherTypes();
};

Inputs &inputs()
{
    static Inputs data;
    return data;
}

// Every stage works in place on a reply of its own; making that copy is not part of the stage.
QByteArray untimedCopy(benchmark::State &state, const QByteArray &source)
{
    state.PauseTiming();
    QByteArray copy(source.constData(), source.size());
    state.ResumeTiming();
    return copy;
}

// What a stage made is let go outside the timing, as the copy it worked on was made: the memcpy baseline
// releases nothing either.
template <typename Made> void untimedRelease(benchmark::State &state, Made &made)
{
    state.PauseTiming();
    made = Made();
    state.ResumeTiming();
}

void memcpyOf(benchmark::State &state, const QByteArray &source)
{
    // The target is touched first: a copy into memory never used would time the page faults, not the copy.
    QByteArray target(source.size(), '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), source.constData(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * source.size());
}

void BM_AccountsMemcpy(benchmark::State &state)
{
    memcpyOf(state, inputs().accounts);
}
void BM_Accounts16Memcpy(benchmark::State &state)
{
    memcpyOf(state, inputs().accounts16);
}
void BM_VouchersMemcpy(benchmark::State &state)
{
    memcpyOf(state, inputs().vouchers);
}

void BM_AccountsPugixmlParse(benchmark::State &state)
{
    for (auto _ : state) {
        QByteArray copy = untimedCopy(state, inputs().sanitizedAccounts);
        auto document = std::make_unique<pugi::xml_document>();
        benchmark::DoNotOptimize(document->load_buffer_inplace(copy.data(), copy.size()));
        untimedRelease(state, document);
        untimedRelease(state, copy);
    }
    state.SetBytesProcessed(state.iterations() * inputs().accounts.size());
}

template <const QByteArray Inputs::*Source> void decodeAndSanitize(benchmark::State &state)
{
    const QByteArray &source = inputs().*Source;
    for (auto _ : state) {
        QByteArray copy = untimedCopy(state, source);
        QByteArray text = tallyreply::decodeAndSanitize(std::move(copy));
        benchmark::DoNotOptimize(text.data());
        untimedRelease(state, text);
        untimedRelease(state, copy);
    }
    state.SetBytesProcessed(state.iterations() * source.size());
}

template <const QByteArray Inputs::*Source> void masterPipeline(benchmark::State &state)
{
    const QByteArray &source = inputs().*Source;
    for (auto _ : state) {
        QByteArray copy = untimedCopy(state, source);
        auto masters =
            TallyClient::readMasters(tallyreply::decodeAndSanitize(std::move(copy)), TallyMasterKind::ledger);
        benchmark::DoNotOptimize(masters);
        untimedRelease(state, masters);
        untimedRelease(state, copy);
    }
    state.SetBytesProcessed(state.iterations() * source.size());
}

// A hostile reply is refused (nesting) or read (many names) in time linear in its size.
void BM_NestingBombRefused(benchmark::State &state)
{
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(TallyClient::readMasters(inputs().bomb, TallyMasterKind::ledger));
        } catch (const TallyException &) {
        }
    }
}

void BM_HundredThousandVoucherTypes(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TallyClient::readVoucherTypeNames(inputs().voucherTypes));
}

void BM_VoucherPipeline(benchmark::State &state)
{
    for (auto _ : state) {
        QByteArray copy = untimedCopy(state, inputs().vouchers);
        benchmark::DoNotOptimize(TallyClient::countVouchers(tallyreply::decodeAndSanitize(std::move(copy))));
    }
    state.SetBytesProcessed(state.iterations() * inputs().vouchers.size());
}

// Every case runs for at least two seconds, three times over: each stage's speed on its own (the goals'
// ratios are measured by printRatios, stage and baseline interleaved).
void timed(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)
        ->MinTime(2.0)
        ->Repetitions(3)
        ->ComputeStatistics("best", [](const std::vector<double> &runs) {
            return *std::min_element(runs.begin(), runs.end());
        });
}
BENCHMARK(BM_AccountsMemcpy)->Apply(timed);
BENCHMARK(BM_Accounts16Memcpy)->Apply(timed);
BENCHMARK(BM_VouchersMemcpy)->Apply(timed);
BENCHMARK(BM_AccountsPugixmlParse)->Apply(timed);
BENCHMARK(decodeAndSanitize<&Inputs::accounts>)->Name("BM_DecodeSanitizeUtf8")->Apply(timed);
BENCHMARK(decodeAndSanitize<&Inputs::accounts16>)->Name("BM_DecodeSanitizeUtf16")->Apply(timed);
BENCHMARK(masterPipeline<&Inputs::accounts>)->Name("BM_MasterPipelineUtf8")->Apply(timed);
BENCHMARK(masterPipeline<&Inputs::accounts16>)->Name("BM_MasterPipelineUtf16")->Apply(timed);
BENCHMARK(BM_VoucherPipeline)->Apply(timed);
BENCHMARK(BM_NestingBombRefused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HundredThousandVoucherTypes)->Unit(benchmark::kMillisecond);

// One run of a stage on a copy of its input made beforehand, the CPU time it took (ms); what it made is
// let go afterwards, untimed.
template <typename Stage> double cpuOf(const QByteArray &source, Stage stage)
{
    QByteArray copy(source.constData(), source.size());
    const double before = processCpuMs();
    auto made = stage(std::move(copy));
    const double took = processCpuMs() - before;
    benchmark::DoNotOptimize(made);
    return took;
}

double memcpyCpu(const QByteArray &source)
{
    static QByteArray target;
    if (target.size() < source.size())
        target = QByteArray(source.size(), '\0'); // touched before it is timed
    const double before = processCpuMs();
    std::memcpy(target.data(), source.constData(), source.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
    return processCpuMs() - before;
}

struct Spread {
    double median = 0;
    double low = 0;
    double high = 0;
};

// rounds times: the baseline, then the stage; the ratio of each round (stage over baseline, or the other
// way when `speed`), sorted.
template <typename Baseline, typename Stage>
Spread interleaved(int rounds, Baseline baseline, Stage stage, bool speed)
{
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        const double base = baseline();
        const double work = stage();
        ratios.push_back(speed ? base / work : work / base);
    }
    std::sort(ratios.begin(), ratios.end());
    return {ratios[ratios.size() / 2], ratios.front(), ratios.back()};
}

void printRatios()
{
    const Inputs &in = inputs();
    const auto sanitize = [](QByteArray bytes) { return tallyreply::decodeAndSanitize(std::move(bytes)); };
    const auto masters = [](QByteArray bytes) {
        return TallyClient::readMasters(tallyreply::decodeAndSanitize(std::move(bytes)),
                                        TallyMasterKind::ledger);
    };
    const auto count = [](QByteArray bytes) {
        return TallyClient::countVouchers(tallyreply::decodeAndSanitize(std::move(bytes)));
    };
    const auto parse = [](QByteArray bytes) {
        auto document = std::make_unique<pugi::xml_document>();
        benchmark::DoNotOptimize(document->load_buffer_inplace(bytes.data(), bytes.size()));
        return std::make_pair(std::move(document), std::move(bytes));
    };
    constexpr int rounds = 9;
    const auto show = [](const char *what, const Spread &spread, const char *goal) {
        std::printf("  %-34s %.2fx (rounds %.2f to %.2f)%s\n", what, spread.median, spread.low, spread.high,
                    goal);
    };
    std::printf("\nCPU-time ratios, each stage right after its baseline, %d rounds; the median round:\n",
                rounds);
    std::printf("As a fraction of memcpy speed (1.0 = as fast as copying the bytes):\n");
    show("decode + sanitise, UTF-8",
         interleaved(
             rounds, [&] { return memcpyCpu(in.accounts); }, [&] { return cpuOf(in.accounts, sanitize); },
             true),
         "");
    show("decode + sanitise, UTF-16LE",
         interleaved(
             rounds, [&] { return memcpyCpu(in.accounts16); }, [&] { return cpuOf(in.accounts16, sanitize); },
             true),
         "");
    show("voucher pipeline (+ count)",
         interleaved(
             rounds, [&] { return memcpyCpu(in.vouchers); }, [&] { return cpuOf(in.vouchers, count); }, true),
         "   goal: at least 0.40");
    std::printf("Against the raw pugixml parse of the same bytes (lower is better):\n");
    show("master pipeline, UTF-8",
         interleaved(
             rounds, [&] { return cpuOf(in.sanitizedAccounts, parse); },
             [&] { return cpuOf(in.accounts, masters); }, false),
         "");
    show("master pipeline, UTF-16LE",
         interleaved(
             rounds, [&] { return cpuOf(in.sanitizedAccounts, parse); },
             [&] { return cpuOf(in.accounts16, masters); }, false),
         "   goal: at most 2.00");
}

// Peak memory of the master pipeline: a fresh process of this program reads the reply from a file and
// runs the pipeline, so nothing but its libraries, the reply and the pipeline's own memory is counted.
// Two multiples of the reply: the whole process's high-water mark, and that less what the process held
// before the reply was read (its code and libraries, the same whatever the reply).
struct Peak {
    double whole = -1;
    double pipeline = -1;
};

Peak masterPipelinePeak(const char *self, const QByteArray &reply)
{
    char path[] = "/tmp/corvane-bench-reply-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || write(fd, reply.constData(), reply.size()) != reply.size())
        return {};
    close(fd);
    int out[2];
    if (pipe(out) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        execl(self, self, "--peak-of", path, static_cast<char *>(nullptr));
        _exit(255);
    }
    close(out[1]);
    char text[128] = {};
    const ssize_t got = read(out[0], text, sizeof text - 1);
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    unlink(path);
    Peak peak;
    if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(text, "%lf %lf", &peak.whole, &peak.pipeline) != 2)
        return {};
    return peak;
}

// What the GUI thread pays when a worker hands over a large result: taking it out of the future (the
// thread that awaited it) and, later, letting it go.
std::pair<double, double> handOver()
{
    QByteArray reply(inputs().accounts.constData(), inputs().accounts.size());
    QFuture<QList<TallyMasterEntry>> future = QtConcurrent::run([reply = std::move(reply)]() mutable {
        return TallyClient::readMasters(tallyreply::decodeAndSanitize(std::move(reply)),
                                        TallyMasterKind::ledger);
    });
    future.waitForFinished();
    QElapsedTimer timer;
    timer.start();
    std::optional<QList<TallyMasterEntry>> masters(future.result());
    future = {};
    const double take = timer.nsecsElapsed() / 1e6;
    timer.restart();
    masters.reset();
    const double release = timer.nsecsElapsed() / 1e6;
    return {take, release};
}

int peakOf(const char *path)
{
    // VmHWM starts afresh at exec: the benchmark that started this process is not counted.
    const double before = statusKilobytes("VmRSS:") * 1024;
    QByteArray reply;
    {
        FILE *file = std::fopen(path, "rb");
        std::fseek(file, 0, SEEK_END);
        reply.resize(std::ftell(file));
        std::fseek(file, 0, SEEK_SET);
        if (std::fread(reply.data(), 1, reply.size(), file) != static_cast<size_t>(reply.size()))
            return 1;
        std::fclose(file);
    }
    const double size = static_cast<double>(reply.size());
    const auto masters =
        TallyClient::readMasters(tallyreply::decodeAndSanitize(std::move(reply)), TallyMasterKind::ledger);
    benchmark::DoNotOptimize(masters);
    const double peak = statusKilobytes("VmHWM:") * 1024;
    std::printf("%f %f\n", peak / size, (peak - before) / size);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--peak-of") == 0)
        return peakOf(argv[2]);
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    benchmark::Initialize(&argc, argv);
    inputs(); // made before anything is timed, whichever cases a filter picks
    benchmark::RunSpecifiedBenchmarks();
    printRatios();
    const auto [take, release] = handOver();
    std::printf(
        "Handing the master list to the awaiting thread: %.2f ms; releasing it there later: %.2f ms\n", take,
        release);
    std::printf(
        "Peak memory of the master pipeline, the whole process (its libraries and the reply included), "
        "as a multiple of the reply:\n");
    const std::pair<const char *, QByteArray> shapes[] = {
        {"UTF-8", inputs().accounts},
        {"UTF-16LE", inputs().accounts16},
        {"200,000 tiny ledgers", tinyLedgers()},
        {"one 20 MB name", oneLongName()},
    };
    for (const auto &[shape, reply] : shapes) {
        const Peak peak = masterPipelinePeak(argv[0], reply);
        std::printf("  %-22s %.2fx (%.1f MB reply; %.2fx of it before the reply was read)\n", shape,
                    peak.whole, reply.size() / 1048576.0, peak.whole - peak.pipeline);
    }
    benchmark::Shutdown();
    return 0;
}
