// The nightly run from Tally as a user meets it: the real command line, `corvane-sync-cli from-tally`, as a
// process of its own, for a year of 100,000 Sales vouchers in Tally of which the back office already holds
// 99,990 (with their Tally references). The stand-ins serve from another process. A fresh pair each
// iteration; in it the first run posts the 10 missing vouchers, the second (warm) run posts nothing.
// Counters: the command line's CPU over all its threads, from the operating system (goal: at most 1,000 ms
// for the first run), its wall time, its peak memory, for both runs.
#include "app/services/store/app_settings.h"
#include "app/services/store/local_storage_service.h"
#include "app/utils/formatters.h"
#include "sandbox/backoffice_stand_in.h"
#include "sandbox/tally_stand_in.h"

#include "cli_process.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app/utils/task.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr int inTally = 100000;
constexpr int missing = 10;
const QString businessKey = QStringLiteral("BK-DEMO-1");

// Tally's year of Sales vouchers, and the back office holding all but the last `missing` of them as Tally
// has them; it keeps what it imports, as a real one does.
int serve()
{
    sandbox::TallyCompany company = sandbox::TallyCompany::demo();
    sandbox::BackOffice business = sandbox::BackOffice::demo();
    business.keepsImports = true;
    sandbox::ordered_json held = sandbox::ordered_json::array();
    const QDate first(2024, 1, 1);
    for (int i = 1; i <= inTally; ++i) {
        const QDate day = first.addDays(i % 366);
        const std::string number = "T" + std::to_string(i);
        const sandbox::TallyVoucher &voucher = company.addVoucher(
            day.toString(QStringLiteral("yyyyMMdd")).toStdString(), "Sales", number, "Sales-" + number,
            {{"Sharma Traders", "-118.00"}, {"Sales & Services", "118.00"}});
        if (i > inTally - missing)
            continue;
        held.push_back({{"id", 100000 + i},
                        {"voucher_type_id", 1},
                        {"voucher_number", number},
                        {"voucher_date", day.toString(Qt::ISODate).toStdString()},
                        {"debit_ledger_id", 3},
                        {"credit_ledger_id", 2},
                        {"amount", "118.00"},
                        {"user_id", 1},
                        {"tally_guid", voucher.guid},
                        {"tally_alter_id", std::to_string(voucher.alterId)}});
    }
    business.companies.front().vouchers = std::move(held);
    sandbox::BackOfficeStandIn office(std::move(business));
    sandbox::TallyStandIn tally(std::move(company));
    office.start(0);
    const int tallyPort = tally.start(0);
    std::cout << office.syncBaseUrl() << ' ' << office.erpBaseUrl() << ' ' << tallyPort << std::endl;
    std::string line;
    std::getline(std::cin, line); // until the benchmark closes our input
    return 0;
}

void BM_FromTallyYearMostlyHeld(benchmark::State &state)
{
    Measured firstRun, secondRun;
    QString failure;
    for (auto _ : state) {
        state.PauseTiming();
        QProcess server;
        server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve")});
        server.waitForReadyRead(300000);
        const QList<QByteArray> parts = server.readLine().trimmed().split(' ');
        const CliHome home(QUrl(QString::fromLatin1(parts.value(0))),
                           QUrl(QString::fromLatin1(parts.value(1))), businessKey, parts.value(2).toInt(),
                           [](LocalStorageService &storage) {
                               storage.setTallyVoucherTypes(businessKey, {QStringLiteral("Sales")});
                           });
        if (!home.failure.isEmpty())
            failure = home.failure;
        const QStringList year{
            QStringLiteral("from-tally"), QStringLiteral("--company"),  businessKey,
            QStringLiteral("--from"),     QStringLiteral("2024-01-01"), QStringLiteral("--to"),
            QStringLiteral("2024-12-31")};
        state.ResumeTiming();

        firstRun = measure(year, home.path());
        secondRun = measure(year, home.path());

        state.PauseTiming();
        // The demo company's own Sales vouchers of the year are not in the back office either.
        int ownSales = 0;
        for (const sandbox::TallyVoucher &voucher : sandbox::TallyCompany::demo().vouchers)
            ownSales += voucher.type == "Sales" && voucher.date.rfind("2024", 0) == 0 ? 1 : 0;
        if (!firstRun.out.contains(QStringLiteral("Imported %1 \u00B7 %2 already in ZELVO")
                                       .arg(missing + ownSales)
                                       .arg(inTally - missing)))
            failure = QStringLiteral("the first run said: ") + firstRun.out;
        else if (!secondRun.out.contains(QStringLiteral("All %1 already in ZELVO").arg(inTally + ownSales)))
            failure = QStringLiteral("the second run said: ") + secondRun.out;
        server.closeWriteChannel();
        server.waitForFinished(30000);
        state.ResumeTiming();
    }
    if (!failure.isEmpty())
        state.SkipWithError(qPrintable(failure));
    countRun(state, "first_", firstRun);
    countRun(state, "second_", secondRun);
}
BENCHMARK(BM_FromTallyYearMostlyHeld)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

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
