// What comparing 50,000 Tally ledgers with 50,000 back-office ledgers costs: linking by name, comparing
// and making the table (on a worker) with the first filter (goal: 70 ms together), and on the GUI thread
// a search keystroke or a filter change (the model's share of a keystroke, whose goal of 16 ms is the
// window's whole CPU, measured for the voucher review by review_path_bench) and letting the old rows go on
// a reload.
#include "app/modules/master_sync/controllers/master_rows.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThreadPool>

namespace {

constexpr int masterCount = 50000;

// Read from an export of a real size (~2 KB a ledger) as the application reads one, so the masters lie
// in memory as they do there.
QList<TallyMasterEntry> tallyLedgers()
{
    QByteArray reply("<ENVELOPE><BODY><DATA><COLLECTION>");
    reply.reserve(masterCount * 2200);
    for (int i = 0; i < masterCount; ++i) {
        const QString name = (i % 3 == 0   ? u"Sharma Traders "_qs
                              : i % 3 == 1 ? u"राम स्टोर्स "_qs
                                           : u"Verma & Sons "_qs) +
                             QString::number(i);
        const QByteArray escaped = name.toHtmlEscaped().toUtf8();
        reply += "<LEDGER NAME=\"" + escaped + "\" RESERVEDNAME=\"\"><NAME.LIST TYPE=\"String\"><NAME>" +
                 escaped + "</NAME></NAME.LIST><GUID>" +
                 u"5f1c2a90-7d4e-4b1a-9c3e-2b7d8e6f4a11-%1"_qs.arg(i, 8, 16, QLatin1Char('0')).toUtf8() +
                 "</GUID><ALTERID> " + QByteArray::number(100 + i) + "</ALTERID><ADDRESS.LIST>" +
                 QByteArray("<ADDRESS>Shop No. 4, Main Road</ADDRESS>").repeated(50) +
                 "</ADDRESS.LIST></LEDGER>";
    }
    reply += "</COLLECTION></DATA></BODY></ENVELOPE>";
    return TallyClient::readMasters(std::move(reply), TallyMasterKind::ledger);
}

// Back-office ledgers: a third linked and current, a third linked with an older alter ID, a third not
// linked yet (each carrying a Tally ledger's name).
QList<ZelvoMaster> zelvoLedgers(const QList<TallyMasterEntry> &tally)
{
    QList<ZelvoMaster> masters;
    masters.reserve(masterCount);
    for (int i = 0; i < masterCount; ++i) {
        const TallyMasterEntry &entry = tally.at(i);
        if (i % 3 == 0)
            masters.append({entry.name().toString(), entry.guid().toString(), entry.alterId().toString()});
        else if (i % 3 == 1)
            masters.append({entry.name().toString(), entry.guid().toString(), u"1"_qs});
        else
            masters.append({entry.name().toString(), std::nullopt, std::nullopt});
    }
    return masters;
}

void BM_LinkCompareFirstFilter(benchmark::State &state)
{
    const QList<TallyMasterEntry> tally = tallyLedgers();
    const QList<ZelvoMaster> zelvo = zelvoLedgers(tally);
    MasterRows rows;
    for (auto _ : state) {
        // Each side arrives as its own list, moved in as the load moves it.
        state.PauseTiming();
        QList<ZelvoMaster> linked = zelvo;
        linked.detach();
        QList<TallyMasterEntry> own = tally;
        own.detach();
        state.ResumeTiming();
        mastercompare::NameIndex names = mastercompare::indexNames(own);
        mastercompare::linkByName(linked, own, names);
        rows.setRows(MasterRows::prepare(mastercompare::compare(linked, std::move(own)), std::move(names)));
        rows.applyFilter({u"yes"_qs, QString()});
        benchmark::DoNotOptimize(rows.shownCount());
        state.PauseTiming();
        rows.setRows(MasterRows::Table{});
        linked = {};
        state.ResumeTiming();
    }
}

void filtered(benchmark::State &state, const MasterRows::Filter &filter)
{
    const QList<TallyMasterEntry> tally = tallyLedgers();
    QList<ZelvoMaster> zelvo = zelvoLedgers(tally);
    MasterRows rows;
    rows.setRows(mastercompare::compare(zelvo, tally));
    rows.applyFilter({});
    rows.toggleAll();
    for (auto _ : state) {
        rows.applyFilter(filter);
        benchmark::DoNotOptimize(rows.shownCount());
    }
}

void BM_SearchKeystroke(benchmark::State &state)
{
    filtered(state, {u"yes"_qs, u"sharma 12"_qs});
}
void BM_FilterChange(benchmark::State &state)
{
    filtered(state, {u"no"_qs, QString()});
}

// What a reload costs the GUI thread to let the previous 50,000 rows (and their XML) go.
void BM_ReleaseRows(benchmark::State &state)
{
    const QList<ZelvoMaster> zelvo = zelvoLedgers(tallyLedgers());
    MasterRows rows;
    for (auto _ : state) {
        state.PauseTiming();
        rows.setRows(mastercompare::compare(zelvo, tallyLedgers())); // each load its own export
        QThreadPool::globalInstance()->waitForDone(); // the previous release done, off the clock
        state.ResumeTiming();
        rows.setRows(MasterRows::Table{});
    }
    QThreadPool::globalInstance()->waitForDone();
}

BENCHMARK(BM_LinkCompareFirstFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReleaseRows)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
