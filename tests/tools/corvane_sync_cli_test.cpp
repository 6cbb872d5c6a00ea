#include "app/config/app_settings.h"
#include "app/services/local_storage_service.h"
#include "app/utils/formatters.h"
#include "sandbox/backoffice_stand_in.h"
#include "sandbox/tally_stand_in.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include <csignal>

using sandbox::TallyCompany;
using sandbox::TallyStandIn;

namespace {

const QString demoKey = u"BK-DEMO-1"_qs;

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
    QStringList lines() const { return out.split(u'\n', Qt::SkipEmptyParts); }
};

} // namespace

// The command-line program run for real against both stand-ins, with a profile of its own.
class CorvaneSyncCliTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    std::unique_ptr<sandbox::BackOfficeStandIn> m_office;
    std::unique_ptr<TallyStandIn> m_tally;

    QString dataFolder() const { return m_home.filePath(u"data/Corvane/Corvane Sync"_qs); }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_qs, m_home.path());
        env.insert(u"XDG_CONFIG_HOME"_qs, m_home.filePath(u"config"_qs));
        env.insert(u"XDG_DATA_HOME"_qs, m_home.filePath(u"data"_qs));
        return env;
    }
    void start(QProcess &process, const QStringList &args) const
    {
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(CORVANE_SYNC_CLI_PATH), args);
        QVERIFY(process.waitForStarted());
    }
    static Run finish(QProcess &process)
    {
        process.waitForFinished(30000);
        return Run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                   QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }
    Run cli(const QStringList &args, const QByteArray &input = {}) const
    {
        QProcess process;
        start(process, args);
        process.write(input);
        process.closeWriteChannel();
        return finish(process);
    }
    void signIn()
    {
        const Run run = cli({u"sign-in"_qs, u"--email"_qs, QString::fromLatin1(sandbox::BackOfficeStandIn::demoEmail)},
                            QByteArray(sandbox::BackOfficeStandIn::demoPassword) + '\n');
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines(), QStringList{u"Signed in as Asha Verma"_qs});
    }
    // The company's settings, written through the application's own store.
    void choose(const QStringList &zelvoTypes, const QStringList &tallyTypes, int port = 0)
    {
        AppSettings settings = AppSettings::defaults();
        settings.syncBaseUrl = QUrl(QString::fromStdString(m_office->syncBaseUrl()));
        LocalStorageService storage(Fmt::currentVersion, dataFolder() + u"/settings.json"_qs, settings.tokenEntryName());
        QCoro::waitFor(storage.init());
        storage.setTallyPort(demoKey, port != 0 ? port : m_tally->port());
        storage.setZelvoVoucherTypes(demoKey, zelvoTypes);
        storage.setTallyVoucherTypes(demoKey, tallyTypes);
    }
    QStringList juneToTally() const
    {
        return {u"to-tally"_qs, u"--company"_qs, demoKey, u"--from"_qs, u"2024-06-01"_qs, u"--to"_qs, u"2024-06-30"_qs};
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_home.isValid());
        QDir(m_home.path()).removeRecursively();
        QDir().mkpath(m_home.path());
        m_office = std::make_unique<sandbox::BackOfficeStandIn>();
        QVERIFY(m_office->start() > 0);
        TallyCompany company = TallyCompany::demo();
        company.addMaster("VOUCHERTYPE", "Stock Transfer", "Stock Journal");
        m_tally = std::make_unique<TallyStandIn>(company);
        QVERIFY(m_tally->start() > 0);
        QSettings ini(m_home.filePath(u"config/Corvane/Corvane Sync/corvane-sync.ini"_qs), QSettings::IniFormat);
        ini.setValue(u"backoffice/syncBaseUrl"_qs, QString::fromStdString(m_office->syncBaseUrl()));
        ini.setValue(u"backoffice/erpBaseUrl"_qs, QString::fromStdString(m_office->erpBaseUrl()));
    }
    void cleanup()
    {
        m_tally.reset();
        m_office.reset();
    }

    void usageAndSigningIn()
    {
        QCOMPARE(cli({u"--help"_qs}).exitCode, 0);
        QVERIFY(cli({u"--help"_qs}).out.contains(u"corvane-sync-cli to-tally --company KEY"_qs));
        for (const QStringList &args : {QStringList{}, QStringList{u"sync"_qs}, QStringList{u"to-tally"_qs},
                                        QStringList{u"to-tally"_qs, u"--company"_qs, demoKey, u"--from"_qs, u"30-06-2024"_qs}}) {
            const Run run = cli(args);
            QVERIFY2(run.exitCode == 2, qPrintable(args.join(u' ')));
            QVERIFY(!run.err.isEmpty());
        }
        const Run nobody = cli(juneToTally());
        QCOMPARE(nobody.exitCode, 2);
        QCOMPARE(nobody.err.trimmed(), u"Not signed in: run corvane-sync-cli sign-in"_qs);

        const Run wrong = cli({u"sign-in"_qs, u"--email"_qs, QString::fromLatin1(sandbox::BackOfficeStandIn::demoEmail)}, "not it\n");
        QCOMPARE(wrong.exitCode, 1);
        QVERIFY(wrong.err.startsWith(u"Sign-in failed:"_qs));
        signIn();
        const Run companies = cli({u"companies"_qs});
        QCOMPARE(companies.exitCode, 0);
        QCOMPARE(companies.lines().first(), u"BK-DEMO-1\tDemo Traders"_qs);
        const Run json = cli({u"companies"_qs, u"--json"_qs});
        for (const QString &line : json.lines()) {
            const QJsonDocument parsed = QJsonDocument::fromJson(line.toUtf8());
            QVERIFY2(parsed.isObject() && parsed.object().contains(u"business_key"_qs), qPrintable(line));
        }
    }

    // To Tally: the vouchers are created in Tally and their references stored in the back office; one line a
    // type as it ends. From Tally: the export is posted to the back office.
    void bothSyncs()
    {
        signIn();
        choose({u"1"_qs, u"3"_qs}, {u"Sales"_qs});
        const int before = int(m_tally->company().vouchers.size());
        const Run toTally = cli(juneToTally());
        QCOMPARE(toTally.exitCode, 0);
        QCOMPARE(toTally.lines(), (QStringList{u"done\tSales\tCreated 2 · Altered 0"_qs, u"empty\tPayment\tNo vouchers in this period"_qs}));
        QCOMPARE(int(m_tally->company().vouchers.size()), before + 2);
        QCOMPARE(m_office->count("storeGuid"), 1);

        const Run fromTally = cli({u"from-tally"_qs, u"--company"_qs, demoKey, u"--from"_qs, u"2024-03-01"_qs, u"--to"_qs,
                                   u"2024-04-30"_qs, u"--json"_qs});
        QCOMPARE(fromTally.exitCode, 0);
        const QJsonObject line = QJsonDocument::fromJson(fromTally.lines().value(0).toUtf8()).object();
        QCOMPARE(line.value(u"state"_qs).toString(), u"done"_qs);
        QCOMPARE(line.value(u"label"_qs).toString(), u"Sales"_qs);
        QCOMPARE(line.value(u"detail"_qs).toString(), u"2 imported"_qs);
        QCOMPARE(m_office->count("importVouchers"), 1);
    }

    void aFailedTypeExitsWithOne()
    {
        signIn();
        m_tally->stop();
        choose({u"1"_qs, u"2"_qs}, {});
        const Run run = cli(juneToTally());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.lines().size(), 2);
        QVERIFY(run.lines().at(0).startsWith(u"failed\tSales\tCannot reach Tally"_qs));
        QCOMPARE(run.lines().at(1), u"failed\tReceipt\tSkipped – Tally is not reachable"_qs);
    }

    // Broken answers end the run with exit 1 and say what to do, and nothing half-read is passed on: an
    // export cut short is never posted to the back office; an import Tally answered in a way nobody can read
    // asks to check Tally; an endless Tally reply is refused at the configured limit. Each twice.
    void brokenTallyRepliesFailTheRun()
    {
        signIn();
        choose({u"1"_qs}, {u"Sales"_qs});
        QSettings ini(m_home.filePath(u"config/Corvane/Corvane Sync/corvane-sync.ini"_qs), QSettings::IniFormat);
        ini.setValue(u"tally/maxReplyMiB"_qs, 4);
        ini.sync();
        const QStringList fromTally{u"from-tally"_qs, u"--company"_qs, demoKey, u"--from"_qs, u"2024-03-01"_qs,
                                    u"--to"_qs, u"2024-04-30"_qs};
        TallyStandIn::Faults faults;
        faults.closeAfterShare = 0.55;
        m_tally->setFaults(faults);
        for (int round = 0; round < 2; ++round) {
            const Run run = cli(fromTally);
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(run.lines(), QStringList{u"failed\tSales\tTally's reply was cut short. Check that Tally is open and not busy, then try again."_qs});
        }
        QCOMPARE(m_office->count("importVouchers"), 0);

        faults = {};
        faults.endless = true;
        m_tally->setFaults(faults);
        const Run endless = cli(fromTally);
        QCOMPARE(endless.exitCode, 1);
        QVERIFY2(endless.out.contains(u"Tally's reply is larger than 4 MB"_qs), qPrintable(endless.out));

        faults = {};
        faults.unreadableXml = true;
        m_tally->setFaults(faults);
        for (int round = 0; round < 2; ++round) {
            const Run run = cli(juneToTally());
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(run.lines(), QStringList{u"failed\tSales\tTally sent an unexpected reply, so the result could not be confirmed. Check Tally before sending again."_qs});
        }
    }

    // The back office's session refusal: signed out, exit 2.
    void signedOutByTheBackOffice()
    {
        signIn();
        choose({u"1"_qs}, {});
        m_office->expireTokens();
        const Run run = cli(juneToTally());
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err.trimmed(), u"Signed out by the back office: sign in again"_qs);
        QCOMPARE(cli(juneToTally()).exitCode, 2); // nobody is signed in now
    }

    // A second run for the company is refused at once while one runs; a lock its killed owner left is not.
    void oneRunAtATime()
    {
        signIn();
        choose({u"1"_qs}, {});
        TallyStandIn::Faults slow;
        slow.delayMs = 1500;
        m_tally->setFaults(slow);
        QProcess first;
        start(first, juneToTally());
        QTRY_VERIFY_WITH_TIMEOUT(m_tally->requestCount() > 0, 10000);
        const Run second = cli(juneToTally());
        QCOMPARE(second.exitCode, 3);
        QVERIFY(second.err.contains(u"already running"_qs));
        QCOMPARE(finish(first).exitCode, 0);

        // A lock left by a process that has ended.
        QProcess gone;
        gone.start(u"true"_qs, {});
        QVERIFY(gone.waitForFinished());
        const qint64 deadPid = gone.processId() > 0 ? gone.processId() : 999999;
        const QString lockPath = dataFolder() + u"/locks/sync-%1.lock"_qs.arg(QString::fromLatin1(demoKey.toUtf8().toHex()));
        QFile stale(lockPath);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray::number(deadPid) + "\ncorvane-sync-cli\n" + QSysInfo::machineHostName().toUtf8() + '\n');
        stale.close();
        m_tally->setFaults({});
        QCOMPARE(cli(juneToTally()).exitCode, 0);
    }

    // SIGTERM while Tally imports: the import completes with its references, the rest is said as not done.
    void stoppedDuringAnImport()
    {
        signIn();
        choose({u"1"_qs, u"2"_qs}, {});
        TallyStandIn::Faults slow;
        slow.delayMs = 800;
        m_tally->setFaults(slow);
        QProcess run;
        start(run, juneToTally());
        QTRY_VERIFY_WITH_TIMEOUT(m_tally->requestCount() > 0, 10000); // the import is posted
        ::kill(static_cast<pid_t>(run.processId()), SIGTERM);
        const Run ended = finish(run);
        QCOMPARE(ended.exitCode, 1);
        QCOMPARE(m_office->count("storeGuid"), 1);
        QCOMPARE(m_office->count("getVouchers"), 1);
        QCOMPARE(ended.lines(), (QStringList{u"done\tSales\tCreated 2 · Altered 0"_qs,
                                             u"failed\tReceipt\tNot synced – the sync was stopped"_qs}));
    }
};

QTEST_GUILESS_MAIN(CorvaneSyncCliTest)
#include "corvane_sync_cli_test.moc"
