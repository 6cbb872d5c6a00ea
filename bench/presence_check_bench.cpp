// What the presence check costs apart from Tally's own time, against a Tally stand-in on loopback.
//
// BM_MonthOf10000: 10,000 back-office vouchers of one month, checked with the period look-up (one
// request a month) against a company holding those 10,000 vouchers. Goal: at most 2 requests and 1 s.
// Reported: the wall time (an upper bound: it includes the stand-in writing its reply), the GUI
// thread's CPU time, and the requests made.
//
// BM_OneByOne: the single look-up a voucher, as a batch was checked before, against a small company (so
// the stand-in's own search is negligible), per voucher; 10,000 of them take that times 10,000.
#include "app/services/tally/voucher_checker.h"
#include "sandbox/tally_stand_in.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "app/utils/task.h"

#include <ctime>

namespace {

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Sales 1 to count over June 2024; with held, every odd one is in Tally.
QList<std::shared_ptr<Voucher>> juneSales(int count)
{
    QList<std::shared_ptr<Voucher>> list;
    list.reserve(count);
    for (int i = 1; i <= count; ++i) {
        auto v = std::make_shared<Voucher>();
        v->id = i;
        v->voucherNumber = QString::number(i);
        v->voucherDate = QDate(2024, 6, 1 + i % 30).toString(Qt::ISODate);
        list.append(std::move(v));
    }
    return list;
}

void BM_MonthOf10000(benchmark::State &state)
{
    constexpr int count = 10000;
    sandbox::TallyCompany company = sandbox::TallyCompany::demo();
    for (int i = 1; i <= count; i += 2) {
        company.addVoucher(QDate(2024, 6, 1 + i % 30).toString(u"yyyyMMdd"_qs).toStdString(), "Sales",
                           std::to_string(i), "Sales-" + std::to_string(i),
                           {{"Cash", "-100.00"}, {"Sales & Services", "100.00"}});
    }
    sandbox::TallyStandIn tally(company);
    const VoucherTallyChecker checker(TallyClient(tally.start()), u"Sales"_qs);
    const QList<std::shared_ptr<Voucher>> list = juneSales(count);
    const bool readReferences = state.range(0) != 0;
    double cpu = 0;
    int requests = 0;
    for (auto _ : state) {
        const int before = tally.requestCount();
        const double started = threadCpuSeconds();
        const QList<VoucherLookup> answers = QCoro::waitFor(checker.checkAll(list, readReferences));
        cpu += threadCpuSeconds() - started;
        requests = tally.requestCount() - before;
        if (!answers.first().found || answers.at(1).found)
            state.SkipWithError("wrong answers");
    }
    state.counters["requests"] = requests;
    state.counters["gui_cpu_ms"] = cpu * 1000.0 / static_cast<double>(state.iterations());
}

void BM_OneByOne(benchmark::State &state)
{
    constexpr int count = 300;
    sandbox::TallyStandIn tally;
    const VoucherTallyChecker checker(TallyClient(tally.start()), u"Sales"_qs);
    const QList<std::shared_ptr<Voucher>> list = juneSales(count);
    double cpu = 0;
    for (auto _ : state) {
        const double started = threadCpuSeconds();
        QCoro::waitFor([&]() -> Task<> {
            for (const std::shared_ptr<Voucher> &voucher : list) {
                auto checking = checker.check(voucher, true);
                co_await checking;
            }
        }());
        cpu += threadCpuSeconds() - started;
    }
    state.counters["ms_per_voucher"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["gui_cpu_ms_per_voucher"] =
        cpu * 1000.0 / (static_cast<double>(state.iterations()) * count);
}

BENCHMARK(BM_MonthOf10000)
    ->ArgName("references")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_OneByOne)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
