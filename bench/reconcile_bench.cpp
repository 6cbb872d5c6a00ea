// A quarter's reconciliation as a user meets it: the real command line, `corvane-sync-cli reconcile`, as a
// process of its own, for 50,000 Sales vouchers that the back office holds with their Tally references and
// Tally holds too, a few hundred of them drifted (amounts changed on one side or the other, vouchers only on
// one side). The stand-ins serve from another process. Interleaved with it, the same command over an
// empty period: what the program costs before it reads any voucher.
// Counters: the command line's CPU over all its threads, from the operating system (goal: at most 3,000 ms),
// its wall time, its peak memory and what the period's two replies (Tally's exports, the back office's XML)
// weigh; goal: the memory the reconciliation adds at most three times the replies.
#include "app/services/backoffice/tally_service.h"
#include "app/services/store/app_settings.h"
#include "app/services/store/local_storage_service.h"
#include "app/services/tally/tally_client.h"
#include "app/utils/formatters.h"
#include "sandbox/backoffice_stand_in.h"
#include "sandbox/tally_stand_in.h"

#include "cli_process.h"
#include "stand_ins_process.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include "app/utils/task.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr int vouchers = 50000;
const QString businessKey = QStringLiteral("BK-DEMO-1");
const QDate first(2024, 4, 1);
const QDate last(2024, 6, 30);

int serve()
{
    sandbox::TallyCompany company = sandbox::TallyCompany::demo();
    sandbox::BackOffice business = sandbox::BackOffice::demo();
    sandbox::ordered_json held = sandbox::ordered_json::array();
    const int days = static_cast<int>(first.daysTo(last)) + 1;
    for (int i = 1; i <= vouchers; ++i) {
        const QDate day = first.addDays(i % days);
        const std::string number = "R" + std::to_string(i);
        const std::string amount = std::to_string(100 + i % 900) + ".50";
        sandbox::ordered_json record{
            {"id", 100000 + i},         {"voucher_type_id", 1},
            {"voucher_number", number}, {"voucher_date", day.toString(Qt::ISODate).toStdString()},
            {"debit_ledger_id", 3},     {"credit_ledger_id", 2},
            {"amount", amount},         {"user_id", 1},
            {"tally_guid", nullptr},    {"tally_alter_id", nullptr}};
        if (i % 500 != 7) { // the rest never reached Tally
            sandbox::TallyVoucher &voucher = company.addVoucher(
                day.toString(QStringLiteral("yyyyMMdd")).toStdString(), "Sales", number, "Sales-" + number,
                {{"Sales & Services", amount}, {"Sharma Traders", "-" + amount}});
            if (i % 3 != 0) { // referenced; the others are matched by their narration
                record["tally_guid"] = voucher.guid;
                record["tally_alter_id"] = std::to_string(voucher.alterId);
            }
            if (i % 250 == 3) { // changed in Tally since
                voucher.entries = {{"Sales & Services", "1.00"}, {"Sharma Traders", "-1.00"}};
                voucher.alterId = company.nextAlterId();
            }
        }
        if (i % 400 == 11)
            record["amount"] = "2.00"; // changed in the back office since
        held.push_back(std::move(record));
    }
    for (int i = 1; i <= 100; ++i) // entered in Tally by hand
        company.addVoucher(first.addDays(i).toString(QStringLiteral("yyyyMMdd")).toStdString(), "Sales",
                           "H" + std::to_string(i), "Sales-H" + std::to_string(i),
                           {{"Cash", "-5.00"}, {"Sales & Services", "5.00"}});
    business.companies.front().vouchers = std::move(held);
    return serveStandIns(std::move(business), std::move(company));
}

// What the period's two replies weigh (the back office's XML, Tally's exports), read as the command line
// reads them, in a process of its own (--weigh): a spawned child's peak memory counts the peak of the
// process that started it, so the benchmark itself never holds them.
int weigh(const QStringList &arguments)
{
    const StandInsAddress stand{QUrl(arguments.value(0)), QUrl(arguments.value(1)),
                                arguments.value(2).toInt(), arguments.value(3).toLatin1()};
    AppSettings settings = AppSettings::defaults();
    settings.syncBaseUrl = stand.syncBaseUrl;
    settings.erpBaseUrl = stand.erpBaseUrl;
    QTemporaryDir dir;
    LocalStorageService storage(Fmt::currentVersion, dir.filePath(QStringLiteral("s.json")),
                                QStringLiteral("Corvane bench ") + QUuid::createUuid().toString());
    storage.setUser(User{QStringLiteral("Asha Verma"), QString::fromLatin1(stand.token)});
    TallyService service(settings, storage);
    const QString from = first.toString(Qt::ISODate);
    const QString to = last.toString(Qt::ISODate);
    double bytes = 0;
    bytes += static_cast<double>(
        QCoro::waitFor(service.getVoucherXml(QStringLiteral("1"), from, to, businessKey)).toUtf8().size());
    const TallyClient tally(stand.tallyPort);
    for (QDate start = first; start <= last; start = start.addMonths(1)) {
        const QDate end(start.year(), start.month(), start.daysInMonth());
        bytes += static_cast<double>(
            QCoro::waitFor(tally.exportVoucherRegister(start, end, QStringLiteral("Sales"))).text.size());
    }
    std::cout << bytes / (1024.0 * 1024.0) << std::endl;
    return 0;
}

double repliesMB(const StandInsAddress &stand)
{
    QProcess weighing;
    weighing.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--weigh"), stand.syncBaseUrl.toString(), stand.erpBaseUrl.toString(),
                    QString::number(stand.tallyPort), QString::fromLatin1(stand.token)});
    weighing.waitForFinished(300000);
    return weighing.readAllStandardOutput().trimmed().toDouble();
}

void BM_ReconcileQuarterOf50000(benchmark::State &state)
{
    Measured run, empty;
    double replies = 0;
    QString failure;
    for (auto _ : state) {
        state.PauseTiming();
        QProcess server;
        const StandInsAddress stand = startStandIns(server, 300000);
        const CliHome home(stand.syncBaseUrl, stand.erpBaseUrl, businessKey, stand.tallyPort,
                           [](LocalStorageService &storage) {
                               storage.setZelvoVoucherTypes(businessKey, {QStringLiteral("1")});
                           });
        if (!home.failure.isEmpty())
            failure = home.failure;
        const QStringList quarter =
            periodRun("reconcile", businessKey, first.toString(Qt::ISODate), last.toString(Qt::ISODate));
        const QStringList none =
            periodRun("reconcile", businessKey, QStringLiteral("2023-01-01"), QStringLiteral("2023-01-01"));
        state.ResumeTiming();

        run = measure(quarter, home.path());
        empty = measure(none, home.path());

        state.PauseTiming();
        replies = repliesMB(stand);
        if (run.exitCode != 1 || !run.out.contains(QStringLiteral("vouchers reconciled")))
            failure = QStringLiteral("the run said: ") + run.out.right(400);
        server.closeWriteChannel();
        server.waitForFinished(30000);
        state.ResumeTiming();
    }
    if (!failure.isEmpty())
        state.SkipWithError(qPrintable(failure));
    countRun(state, "cli_", run);
    countRun(state, "empty_period_", empty);
    state.counters["replies_MB"] = replies;
    state.counters["added_per_reply_MB"] = replies > 0 ? (run.peakMB - empty.peakMB) / replies : 0;
}
BENCHMARK(BM_ReconcileQuarterOf50000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--serve") == 0)
        return serve();
    if (argc == 6 && std::strcmp(argv[1], "--weigh") == 0)
        return weigh(app.arguments().mid(2));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
