// What the presence check costs per voucher apart from Tally's own time: building the narration
// request, sending it over loopback, reading the reply and writing the status, against a Tally stand-in
// that answers at once (a small company, so its own search is negligible). Goal: at most 1 ms a voucher.
// Reported per voucher: the wall time (an upper bound: it includes the stand-in's answer) and the GUI
// thread's CPU time.
#include "app/services/voucher_checker.h"
#include "sandbox/tally_stand_in.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include <ctime>

namespace {

constexpr int voucherCount = 500;

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

QList<std::shared_ptr<Voucher>> vouchers()
{
    QList<std::shared_ptr<Voucher>> list;
    for (int i = 0; i < voucherCount; ++i) {
        auto v = std::make_shared<Voucher>();
        v->id = i + 1;
        // Half are found (the demo company holds Sales-1 and Sales-2), half are not.
        v->voucherNumber = QString::number(i % 2 == 0 ? 1 : 1000 + i);
        v->voucherDate = u"2024-03-05"_qs;
        list.append(std::move(v));
    }
    return list;
}

void check(benchmark::State &state, bool readReferences)
{
    sandbox::TallyStandIn tally;
    const int port = tally.start();
    const VoucherTallyChecker checker(TallyClient(port), u"Sales"_qs);
    const QList<std::shared_ptr<Voucher>> list = vouchers();
    double cpu = 0;
    for (auto _ : state) {
        const double before = threadCpuSeconds();
        QCoro::waitFor(checker.checkAll(list, readReferences));
        cpu += threadCpuSeconds() - before;
    }
    state.counters["ms_per_voucher"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * voucherCount / 1000.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["gui_cpu_ms_per_voucher"] = cpu * 1000.0 / (static_cast<double>(state.iterations()) * voucherCount);
}

void BM_PresenceCheck(benchmark::State &state) { check(state, false); }
void BM_ReferenceLookUp(benchmark::State &state) { check(state, true); }

BENCHMARK(BM_PresenceCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ReferenceLookUp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
