// What narrowing and ticking a review of 50,000 vouchers costs the GUI thread, which does both on every
// keystroke and click: the filters (search, staff, presence) and ticking all shown vouchers, each run
// through the list model the screen draws from: the model's share of a keystroke, whose goal (16 ms of
// the whole process's CPU more than on a 2-row list, drawing included) review_path_bench measures in the
// real window. And what reading the back
// office's listing of them into records costs a worker: parsed whole as JSON, then read record by record
// (as the review once did), against read straight into records as it is parsed.
#include "app/model/voucher_listing.h"
#include "app/modules/vouchers/controllers/voucher_rows.h"

#include <benchmark/benchmark.h>

#include "proc_status.h"

#include <QCoreApplication>

#include <malloc.h>

namespace {

constexpr int voucherCount = 50000;

QList<std::shared_ptr<Voucher>> period()
{
    static const QString parties[] = {u"Sharma Traders"_qs, u"राम स्टोर्स"_qs, u"Verma & Sons"_qs,
                                      u"HDFC Bank"_qs, u"Cash"_qs};
    QList<std::shared_ptr<Voucher>> vouchers;
    vouchers.reserve(voucherCount);
    for (int i = 0; i < voucherCount; ++i) {
        auto v = std::make_shared<Voucher>();
        v->id = i + 1;
        v->voucherNumber = QString::number(i + 1);
        v->voucherDate = u"2024-06-10"_qs;
        v->amount = u"1180.00"_qs;
        v->debitLedger = VoucherLedger{};
        v->debitLedger->name = parties[i % 5];
        v->creditLedger = VoucherLedger{};
        v->creditLedger->name = u"Sales & Services"_qs;
        v->userId = 1 + i % 3;
        if (i % 4 != 0)
            v->inTally = i % 2 == 0;
        vouchers.append(std::move(v));
    }
    return vouchers;
}

// The listing as the back office sends it: 50,000 vouchers with their ledgers and staff nested.
const std::string &listingText()
{
    static const std::string text = [] {
        ordered_json data = ordered_json::array();
        for (int i = 0; i < voucherCount; ++i) {
            data.push_back(
                {{"id", 100000 + i},
                 {"voucher_type_id", 1},
                 {"voucher_number", "S" + std::to_string(i + 1)},
                 {"voucher_date", "2024-07-" + std::to_string(10 + i % 20)},
                 {"debit_ledger_id", 3 + i % 2},
                 {"credit_ledger_id", 2},
                 {"amount", std::to_string(100 + i % 9000) + ".50"},
                 {"user_id", 1 + i % 2},
                 {"tally_guid", nullptr},
                 {"tally_alter_id", nullptr},
                 {"debit_ledger", {{"id", 3 + i % 2}, {"name", i % 2 ? "Cash" : "Sharma Traders"}}},
                 {"credit_ledger", {{"id", 2}, {"name", "Sales & Services"}}},
                 {"user", {{"id", 1 + i % 2}, {"name", i % 2 ? "Ravi Kumar" : "Asha Verma"}}}});
        }
        return ordered_json{{"status", true}, {"is_inventory", false}, {"data", std::move(data)}}.dump();
    }();
    return text;
}

void BM_ListingAsJsonThenRecords(benchmark::State &state)
{
    listingText(); // made before the timing
    for (auto _ : state) {
        ordered_json reply = parseJson(listingText());
        QList<std::shared_ptr<Voucher>> vouchers;
        for (Voucher &voucher : Voucher::fromListJson(reply["data"]))
            vouchers.append(std::make_shared<Voucher>(std::move(voucher)));
        benchmark::DoNotOptimize(vouchers.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(listingText().size()));
}

void BM_ListingStraightToRecords(benchmark::State &state)
{
    listingText(); // made before the timing
    for (auto _ : state) {
        std::optional<VoucherListing> listing = VoucherListing::read(listingText());
        benchmark::DoNotOptimize(listing->vouchers.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(listingText().size()));
}

void filtered(benchmark::State &state, const VoucherRows::Filters &filters)
{
    VoucherRows model;
    model.setVouchers(period());
    model.toggleAll(); // every tick checked against what stays shown
    for (auto _ : state) {
        model.applyFilters(filters);
        benchmark::DoNotOptimize(model.shownCount());
        state.PauseTiming();
        model.applyFilters({});
        model.toggleAll();
        state.ResumeTiming();
    }
}

void BM_SearchTyped(benchmark::State &state)
{
    filtered(state, {QString(), u" sharma "_qs, std::nullopt});
}
void BM_StaffChosen(benchmark::State &state)
{
    filtered(state, {u"2"_qs, QString(), std::nullopt});
}
void BM_NotInTally(benchmark::State &state)
{
    filtered(state, {QString(), QString(), false});
}

// Two toggles an iteration: ticking all 50,000, then none.
void BM_TickAllThenNone(benchmark::State &state)
{
    VoucherRows model;
    model.setVouchers(period());
    for (auto _ : state) {
        model.toggleAll();
        model.toggleAll();
    }
}

// What a review of 50,000 vouchers leaves resident once its screen is gone: the records and rows are
// freed, then the allocator gives its pages back as the window has it do on leaving a screen. Counters in
// MB over what the process held before: while open, after freeing, after giving back (goal: within 50).
void BM_MemoryAfterLeaving(benchmark::State &state)
{
    for (auto _ : state) {
        malloc_trim(0);
        const double before = statusKilobytes("VmRSS:");
        double open = 0;
        {
            VoucherRows model;
            model.setVouchers(period());
            model.applyFilters({QString(), u"sharma"_qs, std::nullopt});
            model.toggleAll();
            open = statusKilobytes("VmRSS:");
        }
        const double freed = statusKilobytes("VmRSS:");
        malloc_trim(0);
        const double givenBack = statusKilobytes("VmRSS:");
        state.counters["open_MB"] = (open - before) / 1024;
        state.counters["freed_MB"] = (freed - before) / 1024;
        state.counters["given_back_MB"] = (givenBack - before) / 1024;
    }
}

BENCHMARK(BM_ListingAsJsonThenRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingStraightToRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryAfterLeaving)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchTyped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaffChosen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotInTally)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickAllThenNone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
