#include "app/services/store/app_settings.h"
#include "app/services/store/local_storage_service.h"
#include "app/services/tally/tally_client.h"
#include "app/services/tally/tally_reply.h"
#include "app/utils/formatters.h"
#include "sandbox/backoffice_stand_in.h"
#include "sandbox/drift_demo.h"
#include "sandbox/tally_stand_in.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/utils/task.h"

#include "support/form_field.h"
#include "support/tally_edits.h"

#include <csignal>

using sandbox::TallyCompany;
using sandbox::TallyStandIn;

namespace {

const QString demoKey = u"BK-DEMO-1"_qs;

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
    // Every text line starts with the local time; JSON lines carry it as a member.
    static QString unstamped(const QString &line)
    {
        static const QRegularExpression stamp(u"^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\t"_qs);
        if (line.startsWith(u'{'))
            return line;
        const QRegularExpressionMatch found = stamp.match(line);
        return found.hasMatch() ? line.mid(found.capturedLength()) : u"(no time stamp) "_qs + line;
    }
    static QStringList unstamped(const QString &text, bool keepHeader)
    {
        QStringList lines;
        for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
            const QString bare = unstamped(line);
            if (keepHeader ||
                !(bare.startsWith(u"started\t"_qs) || bare.contains(u"\"state\":\"started\""_qs)))
                lines.append(bare);
        }
        return lines;
    }
    // The lines of standard output without their times, the run's opening line left out.
    QStringList lines() const { return unstamped(out, false); }
    QStringList allLines() const { return unstamped(out, true); }
    QString error() const { return unstamped(err, true).join(u'\n'); }
};

// The Secret Service's secret: (session, parameters, value, content type).
struct Secret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument &operator<<(QDBusArgument &argument, const Secret &secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Secret &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

// Unlocks the test session's login keyring with its password, as gnome-keyring does at a desktop login
// (no prompt: there is no screen to show one on).
bool unlockKeyring(const QByteArray &password)
{
    qDBusRegisterMetaType<Secret>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusInterface service(u"org.freedesktop.secrets"_qs, u"/org/freedesktop/secrets"_qs,
                           u"org.freedesktop.Secret.Service"_qs, bus);
    const QDBusMessage opened =
        service.call(u"OpenSession"_qs, u"plain"_qs, QVariant::fromValue(QDBusVariant(QString())));
    if (opened.type() != QDBusMessage::ReplyMessage || opened.arguments().size() < 2)
        return false;
    const Secret secret{opened.arguments().at(1).value<QDBusObjectPath>(), {}, password, u"text/plain"_qs};
    QDBusInterface keyring(u"org.freedesktop.secrets"_qs, u"/org/freedesktop/secrets"_qs,
                           u"org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"_qs, bus);
    const QDBusMessage done =
        keyring.call(u"UnlockWithMasterPassword"_qs,
                     QVariant::fromValue(QDBusObjectPath(u"/org/freedesktop/secrets/collection/login"_qs)),
                     QVariant::fromValue(secret));
    return done.type() == QDBusMessage::ReplyMessage;
}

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
                   QString::fromUtf8(process.readAllStandardOutput()),
                   QString::fromUtf8(process.readAllStandardError())};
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
        const Run run =
            cli({u"sign-in"_qs, u"--email"_qs, QString::fromLatin1(sandbox::BackOfficeStandIn::demoEmail)},
                QByteArray(sandbox::BackOfficeStandIn::demoPassword) + '\n');
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines(), QStringList{u"Signed in as Asha Verma"_qs});
    }
    // The company's settings, written through the application's own store.
    void choose(const QStringList &zelvoTypes, const QStringList &tallyTypes, int port = 0,
                const QString &tallyCompany = {})
    {
        AppSettings settings = AppSettings::defaults();
        settings.syncBaseUrl = QUrl(QString::fromStdString(m_office->syncBaseUrl()));
        LocalStorageService storage(Fmt::currentVersion, dataFolder() + u"/settings.json"_qs,
                                    settings.tokenEntryName());
        QCoro::waitFor(storage.init());
        storage.setTallyPort(demoKey, port != 0 ? port : m_tally->port());
        storage.setZelvoVoucherTypes(demoKey, zelvoTypes);
        storage.setTallyVoucherTypes(demoKey, tallyTypes);
        storage.setTallyCompany(demoKey, tallyCompany);
    }
    bool importPosted() const
    {
        return m_tally->lastRequest().find("<TALLYREQUEST>Import") != std::string::npos;
    }
    // The back office restarted with other data (the INI names its new port).
    void restartOffice(sandbox::BackOffice data)
    {
        m_office = std::make_unique<sandbox::BackOfficeStandIn>(std::move(data));
        QVERIFY(m_office->start() > 0);
        QSettings ini(m_home.filePath(u"config/Corvane/Corvane Sync/corvane-sync.ini"_qs),
                      QSettings::IniFormat);
        ini.setValue(u"backoffice/syncBaseUrl"_qs, QString::fromStdString(m_office->syncBaseUrl()));
        ini.setValue(u"backoffice/erpBaseUrl"_qs, QString::fromStdString(m_office->erpBaseUrl()));
    }
    // How many vouchers Tally holds with this narration.
    int inTally(const std::string &narration) const
    {
        int count = 0;
        const TallyCompany company = m_tally->company();
        for (const sandbox::TallyVoucher &voucher : company.vouchers)
            count += voucher.narration == narration ? 1 : 0;
        return count;
    }
    std::string storedGuid(int id) const
    {
        const sandbox::BackOffice office = m_office->data();
        for (const auto &voucher : office.companies.front().vouchers) {
            if (voucher.value("id", 0) == id)
                return voucher.value("tally_guid", ordered_json()).is_string()
                           ? voucher["tally_guid"].get<std::string>()
                           : std::string();
        }
        return {};
    }
    std::string tallyGuid(const std::string &narration) const
    {
        const TallyCompany company = m_tally->company();
        for (const sandbox::TallyVoucher &voucher : company.vouchers) {
            if (voucher.narration == narration)
                return voucher.guid;
        }
        return {};
    }
    QStringList juneToTally() const
    {
        return {u"to-tally"_qs,   u"--company"_qs, demoKey,         u"--from"_qs,
                u"2024-06-01"_qs, u"--to"_qs,      u"2024-06-30"_qs};
    }
    static QStringList fromTally(const QString &from, const QString &to)
    {
        return {u"from-tally"_qs, u"--company"_qs, demoKey, u"--from"_qs, from, u"--to"_qs, to};
    }
    // Tally's voucher register of the period as the program reads it: decoded to UTF-8, sanitised.
    QByteArray tallyExport(QDate from, QDate to, const QString &type, bool utf16) const
    {
        const std::string reply =
            m_tally->answer(TallyClient::voucherRegisterRequest(from, to, type).toStdString());
        return tallyreply::decodeAndSanitize(
            QByteArray::fromStdString(utf16 ? sandbox::toUtf16le(reply) : reply));
    }
    // The export without the TALLYMESSAGE element that holds the voucher of this GUID.
    static QByteArray without(QByteArray text, const std::string &guid)
    {
        const qsizetype at = text.indexOf(QByteArray::fromStdString(guid));
        const qsizetype begin = text.lastIndexOf("<TALLYMESSAGE", at);
        const qsizetype end = text.indexOf("</TALLYMESSAGE>", at) + qsizetype(strlen("</TALLYMESSAGE>"));
        return begin < 0 || at < 0 ? QByteArray() : text.remove(begin, end - begin);
    }
    // The back office's record kept of a Tally voucher: its alter ID, empty when it holds none.
    std::string keptAlterId(const std::string &guid) const
    {
        const sandbox::BackOffice office = m_office->data();
        for (const auto &voucher : office.companies.front().vouchers) {
            if (voucher.value("tally_guid", ordered_json()) == guid)
                return voucher.value("tally_alter_id", std::string());
        }
        return {};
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
        QSettings ini(m_home.filePath(u"config/Corvane/Corvane Sync/corvane-sync.ini"_qs),
                      QSettings::IniFormat);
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
        for (const QString &help : {u"--help"_qs, u"-h"_qs}) {
            QCOMPARE(cli({help}).exitCode, 0);
            QVERIFY(cli({help}).out.contains(u"corvane-sync-cli to-tally --company KEY"_qs));
        }
        QCOMPARE(cli({u"-v"_qs}).out, u"corvane-sync-cli "_qs + Fmt::currentVersion + u"\n"_qs);
        const Run unknown = cli({u"--bogus"_qs});
        QCOMPARE(unknown.exitCode, 2);
        QCOMPARE(unknown.error(), u"Unknown option 'bogus'. See --help."_qs);
        for (const QStringList &args :
             {QStringList{}, QStringList{u"sync"_qs}, QStringList{u"to-tally"_qs},
              QStringList{u"to-tally"_qs, u"--company"_qs, demoKey, u"--from"_qs, u"30-06-2024"_qs}}) {
            const Run run = cli(args);
            QVERIFY2(run.exitCode == 2, qPrintable(args.join(u' ')));
            QVERIFY(!run.err.isEmpty());
        }
        const Run nobody = cli(juneToTally());
        QCOMPARE(nobody.exitCode, 2);
        QCOMPARE(nobody.error(), u"Not signed in: run corvane-sync-cli sign-in"_qs);

        const Run wrong =
            cli({u"sign-in"_qs, u"--email"_qs, QString::fromLatin1(sandbox::BackOfficeStandIn::demoEmail)},
                "not it\n");
        QCOMPARE(wrong.exitCode, 1);
        QVERIFY(wrong.error().startsWith(u"Sign-in failed:"_qs));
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
        QCOMPARE(toTally.lines(), (QStringList{u"done\tSales\tCreated 2 · Altered 0"_qs,
                                               u"empty\tPayment\tNo vouchers in this period"_qs}));
        QCOMPARE(int(m_tally->company().vouchers.size()), before + 2);
        QCOMPARE(m_office->count("storeGuid"), 1);

        const Run fromTally = cli({u"from-tally"_qs, u"--company"_qs, demoKey, u"--from"_qs, u"2024-03-01"_qs,
                                   u"--to"_qs, u"2024-04-30"_qs, u"--json"_qs});
        QCOMPARE(fromTally.exitCode, 0);
        const QJsonObject line = QJsonDocument::fromJson(fromTally.lines().value(0).toUtf8()).object();
        QCOMPARE(line.value(u"state"_qs).toString(), u"done"_qs);
        QCOMPARE(line.value(u"label"_qs).toString(), u"Sales"_qs);
        QCOMPARE(line.value(u"detail"_qs).toString(), u"Imported 2"_qs);
        QCOMPARE(m_office->count("importVouchers"), 1);
    }

    // reconcile reads both sides and says which vouchers are not in step: exit 0 when all are, 1 otherwise,
    // in text, JSON and CSV alike, and writes nowhere.
    void reconcileTellsWhatDrifted()
    {
        signIn();
        choose({u"2"_qs}, {});
        QCOMPARE(cli(juneToTally()).exitCode, 0);
        const QStringList june{u"reconcile"_qs,  u"--company"_qs, demoKey,         u"--from"_qs,
                               u"2024-06-01"_qs, u"--to"_qs,      u"2024-06-30"_qs};
        const Run agreed = cli(june);
        QCOMPARE(agreed.exitCode, 0);
        QCOMPARE(agreed.lines(), QStringList{u"summary\t1 voucher reconciled: 1 in step"_qs});

        TallyCompany company = TallyCompany::demo();
        company.addMaster("VOUCHERTYPE", "Stock Transfer", "Stock Journal");
        sandbox::BackOffice books = sandbox::BackOffice::demo();
        sandbox::addDrift(company, books);
        m_tally = std::make_unique<TallyStandIn>(company);
        QVERIFY(m_tally->start() > 0);
        restartOffice(books);
        signIn();
        choose({u"1"_qs, u"2"_qs, u"4"_qs}, {});
        const Run text = cli(june);
        QCOMPARE(text.exitCode, 1);
        const QStringList lines = text.lines();
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines.at(0),
                 u"differs\tSales\t18\t2024-06-11\tAmount of Cash: -250.50 in ZELVO, -205.50 in Tally; "
                 u"Amount of Sales & Services: 250.50 in ZELVO, 205.50 in Tally"_qs);
        QVERIFY(lines.at(1).startsWith(
            u"changed-in-tally\tSales\t20\t2024-06-20\tAmount of Sales & Services: 2,360.00 "
            u"in ZELVO, 2,630.00 in Tally"_qs));
        QVERIFY(lines.at(2).startsWith(u"gone-from-tally\tSales\t21\t2024-06-22\t"_qs));
        QVERIFY(lines.at(3).startsWith(u"only-in-tally\tSales\t22\t2024-06-25\t"_qs));
        QVERIFY(lines.at(4).startsWith(u"not-in-tally\tReceipt\t5\t2024-06-12\t"_qs));
        QVERIFY(lines.at(5).startsWith(u"not-in-tally\tStock Transfer\tST-1\t2024-06-15\t"_qs));
        QCOMPARE(lines.at(6),
                 u"summary\t7 vouchers reconciled: 1 in step, 1 differs, 1 changed in Tally, 1 gone "
                 u"from Tally, 2 not in Tally, 1 only in Tally"_qs);
        // Tally answering in UTF-16 tells the same.
        TallyStandIn::Faults wide;
        wide.utf16 = true;
        m_tally->setFaults(wide);
        QCOMPARE(cli(june).lines(), lines);
        m_tally->setFaults({});

        const Run json = cli(june + QStringList{u"--json"_qs});
        QCOMPARE(json.exitCode, 1);
        const QJsonObject first = QJsonDocument::fromJson(json.lines().first().toUtf8()).object();
        QCOMPARE(first.value(u"state"_qs).toString(), u"differs"_qs);
        QCOMPARE(first.value(u"zelvo_id"_qs).toInt(), 102);
        const QJsonObject difference = first.value(u"differences"_qs).toArray().first().toObject();
        QCOMPARE(difference.value(u"field"_qs).toString(), u"Amount of Cash"_qs);
        QCOMPARE(difference.value(u"zelvo"_qs).toString(), u"-250.50"_qs);
        QCOMPARE(difference.value(u"tally"_qs).toString(), u"-205.50"_qs);
        const QJsonObject summary = QJsonDocument::fromJson(json.lines().last().toUtf8()).object();
        QCOMPARE(summary.value(u"summary"_qs).toObject().value(u"not-in-tally"_qs).toInt(), 2);

        QProcess process;
        start(process, june + QStringList{u"--csv"_qs});
        process.closeWriteChannel();
        process.waitForFinished(30000);
        QCOMPARE(process.exitCode(), 1);
        const QByteArray csv = process.readAllStandardOutput();
        QVERIFY(csv.startsWith(
            "\xEF\xBB\xBFState,Voucher type,Number,Date,Field,ZELVO,Tally,ZELVO id,Tally GUID\r\n"
            "Differs,Sales,18,2024-06-11,Amount of Cash,-250.50,-205.50,102,"));
        // The header, a line per differing field, one per voucher without any; the voucher only Tally holds
        // has a line per amount, Tally's filled in.
        QCOMPARE(csv.count("\r\n"), 10);
        int tallyOnly = 0;
        for (const QByteArray &line : csv.split('\n')) {
            if (!line.startsWith("Only in Tally,"))
                continue;
            const QList<QByteArray> cells = line.split(',');
            QVERIFY2(cells.value(4).startsWith("Amount of ") && cells.value(5).isEmpty() &&
                         !cells.value(6).isEmpty(),
                     line.constData());
            ++tallyOnly;
        }
        QCOMPARE(tallyOnly, 2);
        QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains(u"7 vouchers reconciled"_qs));

        QCOMPARE(m_tally->importCount(), 0);
        for (const char *write : {"importVouchers", "storeGuid", "storeLedgers", "storeItems"})
            QCOMPARE(m_office->count(write), 0);
        QCOMPARE(cli(june + QStringList{u"--csv"_qs, u"--json"_qs}).exitCode, 2);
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

    // Tied to a Tally company that is not loaded: every line fails with what to do, nothing is sent, exit 1.
    // Twice: a second run is no different.
    void aTallyCompanyNotLoadedSendsNothing()
    {
        signIn();
        choose({u"1"_qs, u"2"_qs}, {}, 0, u"Closed Books"_qs);
        const std::size_t held = m_tally->company().vouchers.size();
        for (int run = 0; run < 2; ++run) {
            const Run result = cli(juneToTally());
            QCOMPARE(result.exitCode, 1);
            const QString words = u"Open 'Closed Books' in Tally (it is not loaded), then try again."_qs;
            QCOMPARE(result.lines(),
                     (QStringList{u"failed\tSales\t"_qs + words, u"failed\tReceipt\t"_qs + words}));
            QVERIFY(!importPosted());
        }
        QCOMPARE(m_tally->company().vouchers.size(), held);
    }

    // Broken answers end the run with exit 1 and say what to do, and nothing half-read is passed on: an
    // export cut short is never posted to the back office; an import Tally answered in a way nobody can read
    // asks to check Tally; an endless Tally reply is refused at the configured limit. Each twice.
    void brokenTallyRepliesFailTheRun()
    {
        signIn();
        choose({u"1"_qs}, {u"Sales"_qs});
        QSettings ini(m_home.filePath(u"config/Corvane/Corvane Sync/corvane-sync.ini"_qs),
                      QSettings::IniFormat);
        ini.setValue(u"tally/maxReplyMiB"_qs, 4);
        ini.sync();
        const QStringList fromTally{u"from-tally"_qs, u"--company"_qs, demoKey,         u"--from"_qs,
                                    u"2024-03-01"_qs, u"--to"_qs,      u"2024-04-30"_qs};
        TallyStandIn::Faults faults;
        faults.closeAfterShare = 0.55;
        m_tally->setFaults(faults);
        for (int round = 0; round < 2; ++round) {
            const Run run = cli(fromTally);
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(
                run.lines(),
                QStringList{
                    u"failed\tSales\tTally's reply was cut short. Check that Tally is open and not busy, then try again."_qs});
        }
        QCOMPARE(m_office->count("importVouchers"), 0);

        faults = {};
        faults.endless = true;
        m_tally->setFaults(faults);
        const Run endless = cli(fromTally);
        QCOMPARE(endless.exitCode, 1);
        QVERIFY2(endless.out.contains(u"Tally's reply is larger than 4 MiB"_qs), qPrintable(endless.out));

        faults = {};
        faults.unrecognisedImportReply = true;
        m_tally->setFaults(faults);
        const Run unread = cli(juneToTally());
        QCOMPARE(unread.exitCode, 1);
        QCOMPARE(
            unread.lines(),
            QStringList{
                u"failed\tSales\tTally sent an unexpected reply, so the result could not be confirmed. Check Tally before sending again."_qs});
        // Tally did import them: the next run finds them there, sends nothing and stores their references.
        const Run healed = cli(juneToTally());
        QCOMPARE(healed.exitCode, 0);
        QCOMPARE(healed.lines(), QStringList{u"done\tSales\tAll 2 already in Tally"_qs});
        QCOMPARE(m_office->count("storeGuid"), 1);
    }

    // The back office's session refusal: signed out, exit 2.
    void signedOutByTheBackOffice()
    {
        signIn();
        choose({u"1"_qs}, {});
        m_office->expireTokens();
        const Run run = cli(juneToTally());
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.error(), u"Signed out by the back office: sign in again"_qs);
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
        QVERIFY(second.error().contains(u"already running"_qs));
        QCOMPARE(finish(first).exitCode, 0);

        // A lock left by a process that has ended.
        QProcess gone;
        gone.start(u"true"_qs, {});
        QVERIFY(gone.waitForFinished());
        const qint64 deadPid = gone.processId() > 0 ? gone.processId() : 999999;
        const QString lockPath =
            dataFolder() + u"/locks/sync-%1.lock"_qs.arg(QString::fromLatin1(demoKey.toUtf8().toHex()));
        QFile stale(lockPath);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray::number(deadPid) + "\ncorvane-sync-cli\n" +
                    QSysInfo::machineHostName().toUtf8() + '\n');
        stale.close();
        m_tally->setFaults({});
        QCOMPARE(cli(juneToTally()).exitCode, 0);
    }

    // Run after run over one period, with one voucher Tally refuses: each voucher is created once, every
    // voucher Tally created has its reference (the partly refused import's too), and a run with nothing
    // new posts no import.
    void runningTwiceCreatesNothingTwice()
    {
        sandbox::BackOffice data = sandbox::BackOffice::demo();
        auto &company = data.companies.front();
        company.ledgers.push_back(
            {{"id", 9}, {"name", "Unknown Party"}, {"tally_guid", nullptr}, {"tally_alter_id", nullptr}});
        company.vouchers.push_back({{"id", 105},
                                    {"voucher_type_id", 1},
                                    {"voucher_number", "20"},
                                    {"voucher_date", "2024-06-13"},
                                    {"debit_ledger_id", 9},
                                    {"credit_ledger_id", 2},
                                    {"amount", "10.00"},
                                    {"user_id", 1},
                                    {"tally_guid", nullptr},
                                    {"tally_alter_id", nullptr}});
        restartOffice(std::move(data));
        signIn();
        choose({u"1"_qs}, {});
        const Run first = cli(juneToTally());
        QCOMPARE(first.exitCode, 1);
        QCOMPARE(
            first.lines(),
            QStringList{
                u"failed\tSales\tCreated 2 · Altered 0 · Errors 1 – Ledger 'Unknown Party' does not exist!"_qs});
        QCOMPARE(inTally("Sales-17"), 1);
        QCOMPARE(inTally("Sales-20"), 0);
        QCOMPARE(storedGuid(101), tallyGuid("Sales-17"));
        QCOMPARE(storedGuid(102), tallyGuid("Sales-18"));

        for (int round = 0; round < 2; ++round) {
            const int imports = m_office->count("storeGuid");
            const Run again = cli(juneToTally());
            QCOMPARE(again.exitCode, 1);
            QCOMPARE(
                again.lines(),
                QStringList{
                    u"failed\tSales\tCreated 0 · Altered 0 · Errors 1 · 2 already in Tally – Ledger 'Unknown Party' does not exist!"_qs});
            QCOMPARE(inTally("Sales-17"), 1);
            QCOMPARE(inTally("Sales-18"), 1);
            QCOMPARE(m_office->count("storeGuid"), imports); // nothing new to store
        }

        // With the refused voucher gone, nothing is left to send: no import is posted at all.
        sandbox::BackOffice fixed = m_office->data();
        auto &vouchers = fixed.companies.front().vouchers;
        vouchers.erase(std::remove_if(vouchers.begin(), vouchers.end(),
                                      [](const auto &v) { return v.value("id", 0) == 105; }),
                       vouchers.end());
        restartOffice(std::move(fixed));
        signIn(); // a new back office knows no token of the old one
        const Run clean = cli(juneToTally());
        QCOMPARE(clean.exitCode, 0);
        QCOMPARE(clean.lines(), QStringList{u"done\tSales\tAll 2 already in Tally"_qs});
        QVERIFY(!importPosted());
        QCOMPARE(m_office->count("getVouchersXml"), 0);
    }

    // From Tally, only what the back office lacks or holds in an older version is posted, as Tally's own
    // export less whole messages. With a back office that keeps what it imports (as real ones do) and with
    // one that only notes it; both of Tally's encodings.
    void fromTallyPostsOnlyWhatZelvoLacks_data()
    {
        QTest::addColumn<bool>("keeps");
        QTest::addColumn<bool>("utf16");
        QTest::newRow("kept, UTF-8") << true << false;
        QTest::newRow("kept, UTF-16") << true << true;
        QTest::newRow("noted only, UTF-8") << false << false;
    }
    void fromTallyPostsOnlyWhatZelvoLacks()
    {
        QFETCH(bool, keeps);
        QFETCH(bool, utf16);
        sandbox::BackOffice data = sandbox::BackOffice::demo();
        data.keepsImports = keeps;
        restartOffice(std::move(data));
        TallyStandIn::Faults faults;
        faults.utf16 = utf16;
        m_tally->setFaults(faults);
        signIn();
        choose({}, {u"Sales"_qs});
        const QDate from(2024, 3, 1), to(2024, 4, 30);
        const QStringList spring = fromTally(u"2024-03-01"_qs, u"2024-04-30"_qs);

        const Run first = cli(spring + QStringList{u"--json"_qs});
        QCOMPARE(first.exitCode, 0);
        const QJsonObject line = QJsonDocument::fromJson(first.lines().value(0).toUtf8()).object();
        QCOMPARE(line.value(u"detail"_qs).toString(), u"Imported 2"_qs);
        QCOMPARE(line.value(u"imported"_qs), QJsonValue(2));
        QCOMPARE(line.value(u"already_in_zelvo"_qs), QJsonValue(0));
        QCOMPARE(formField(m_office->last("importVouchers").body, u"xml"_qs),
                 tallyExport(from, to, u"Sales"_qs, utf16));

        for (int round = 0; round < 2; ++round) { // a second run, and a third
            const Run again = cli(spring);
            QCOMPARE(again.exitCode, 0);
            QCOMPARE(again.lines(), QStringList{keeps ? u"done\tSales\tAll 2 already in ZELVO"_qs
                                                      : u"done\tSales\tImported 2"_qs});
            QCOMPARE(m_office->count("importVouchers"), keeps ? 1 : 2 + round);
        }

        // Changed in Tally after the back office took it: that voucher alone goes again.
        const std::string changed = tallyGuid("Sales-2");
        QVERIFY(alterVoucherInTally(*m_tally, "Sales-2"));
        const int posted = m_office->count("importVouchers");
        const Run altered = cli(spring + QStringList{u"--json"_qs});
        QCOMPARE(altered.exitCode, 0);
        const QJsonObject alteredLine = QJsonDocument::fromJson(altered.lines().value(0).toUtf8()).object();
        QCOMPARE(alteredLine.value(u"detail"_qs).toString(),
                 keeps ? u"Imported 1 · 1 already in ZELVO"_qs : u"Imported 2"_qs);
        QCOMPARE(alteredLine.value(u"imported"_qs), QJsonValue(keeps ? 1 : 2));
        QCOMPARE(alteredLine.value(u"already_in_zelvo"_qs), QJsonValue(keeps ? 1 : 0));
        QCOMPARE(m_office->count("importVouchers"), posted + 1);
        const QByteArray whole = tallyExport(from, to, u"Sales"_qs, utf16);
        QCOMPARE(formField(m_office->last("importVouchers").body, u"xml"_qs),
                 keeps ? without(whole, tallyGuid("Sales-1")) : whole);
        if (keeps) {
            QCOMPARE(QByteArray::fromStdString(keptAlterId(changed)).trimmed(),
                     QByteArray::number(qlonglong(m_tally->company().lastAlterId)));
            const Run settled = cli(spring);
            QCOMPARE(settled.lines(), QStringList{u"done\tSales\tAll 2 already in ZELVO"_qs});
            QCOMPARE(m_office->count("importVouchers"), posted + 1);
        }
    }

    // What went from the back office to Tally (its references stored) never comes back, whether or not the
    // back office keeps what it imports. Twice.
    void whatCameFromZelvoIsNotPostedBack_data()
    {
        QTest::addColumn<bool>("keeps");
        QTest::newRow("kept") << true;
        QTest::newRow("noted only") << false;
    }
    void whatCameFromZelvoIsNotPostedBack()
    {
        QFETCH(bool, keeps);
        sandbox::BackOffice data = sandbox::BackOffice::demo();
        data.keepsImports = keeps;
        restartOffice(std::move(data));
        signIn();
        choose({u"1"_qs}, {u"Sales"_qs});
        const Run toTally = cli(juneToTally());
        QCOMPARE(toTally.lines(), QStringList{u"done\tSales\tCreated 2 · Altered 0"_qs});
        for (int round = 0; round < 2; ++round) {
            const Run back = cli(fromTally(u"2024-06-01"_qs, u"2024-06-30"_qs));
            QCOMPARE(back.exitCode, 0);
            QCOMPARE(back.lines(), QStringList{u"done\tSales\tAll 2 already in ZELVO"_qs});
            QCOMPARE(m_office->count("importVouchers"), 0);
        }
    }

    // A back-office listing that cannot be read fails the type: nothing is posted blind.
    void anUnreadableListingPostsNothing()
    {
        signIn();
        choose({}, {u"Sales"_qs, u"Receipt"_qs});
        m_office->setFault(
            "getVouchers",
            sandbox::BackOfficeStandIn::Fault{
                200, R"({"status":false,"message":"The books are locked for audit."})", "application/json"});
        const Run run = cli(fromTally(u"2024-03-01"_qs, u"2024-04-30"_qs));
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(
            run.lines(),
            (QStringList{
                u"failed\tSales\tZELVO did not list its Sales vouchers: The books are locked for audit."_qs,
                u"failed\tReceipt\tZELVO did not list its Sales vouchers: The books are locked for audit."_qs}));
        QCOMPARE(m_office->count("importVouchers"), 0);
    }

    // Killed while Tally imports (it carries the import out all the same): the next run leaves the
    // vouchers out and stores the references the killed run never did. Twice.
    void aRetryAfterAKillCreatesNoDuplicate()
    {
        signIn();
        choose({u"1"_qs}, {});
        TallyStandIn::Faults slow;
        slow.importDelayMs = 1500;
        m_tally->setFaults(slow);
        QProcess run;
        start(run, juneToTally());
        QTRY_VERIFY_WITH_TIMEOUT(importPosted(), 10000);
        ::kill(static_cast<pid_t>(run.processId()), SIGKILL);
        run.waitForFinished(10000);
        m_tally->setFaults({});
        QTRY_COMPARE_WITH_TIMEOUT(inTally("Sales-17"), 1, 5000); // Tally finished the import
        QCOMPARE(m_office->count("storeGuid"), 0);

        for (int round = 0; round < 2; ++round) {
            const Run retry = cli(juneToTally());
            QCOMPARE(retry.exitCode, 0);
            QCOMPARE(retry.lines(), QStringList{u"done\tSales\tAll 2 already in Tally"_qs});
            QCOMPARE(inTally("Sales-17"), 1);
            QCOMPARE(inTally("Sales-18"), 1);
            QCOMPARE(storedGuid(101), tallyGuid("Sales-17"));
            QCOMPARE(storedGuid(102), tallyGuid("Sales-18"));
        }
        QCOMPARE(m_office->count("storeGuid"), 1); // stored once, by the first retry
    }

    // A nightly run names what it does and when: the opening line, times on every line, --days.
    void aRunSaysWhenWhatAndWhich()
    {
        signIn();
        choose({u"1"_qs}, {});
        const QDate today = QDate::currentDate();
        const Run week = cli({u"to-tally"_qs, u"--company"_qs, demoKey, u"--days"_qs, u"7"_qs});
        QCOMPARE(week.exitCode, 0);
        QCOMPARE(week.allLines().value(0),
                 u"started\tBK-DEMO-1\tto Tally, %1 to %2"_qs.arg(today.addDays(-6).toString(Qt::ISODate),
                                                                  today.toString(Qt::ISODate)));
        const Run json = cli({u"to-tally"_qs, u"--company"_qs, demoKey, u"--from"_qs, u"2024-06-01"_qs,
                              u"--to"_qs, u"2024-06-30"_qs, u"--json"_qs});
        const QStringList lines = json.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        for (const QString &line : lines) {
            const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
            QVERIFY2(QDateTime::fromString(object.value(u"time"_qs).toString(), Qt::ISODate).isValid(),
                     qPrintable(line));
            QCOMPARE(object.value(u"company"_qs).toString(), demoKey);
            QCOMPARE(object.value(u"from"_qs).toString(), u"2024-06-01"_qs);
            QCOMPARE(object.value(u"to"_qs).toString(), u"2024-06-30"_qs);
        }
        QCOMPARE(QJsonDocument::fromJson(lines.first().toUtf8()).object().value(u"direction"_qs).toString(),
                 u"to-tally"_qs);
        for (const QStringList &args :
             {QStringList{u"to-tally"_qs, u"--company"_qs, demoKey, u"--days"_qs, u"0"_qs},
              QStringList{u"to-tally"_qs, u"--company"_qs, demoKey, u"--days"_qs, u"7"_qs, u"--from"_qs,
                          u"2024-06-01"_qs}})
            QCOMPARE(cli(args).exitCode, 2);
    }

    // Faults of the command line: a refused sign-in keeps the session; protected storage out of reach
    // is said as such; refusals by the back office end with exit 1 in its words; a stop before the
    // first write sends nothing.
    void commandLineFaults()
    {
        signIn();
        choose({u"1"_qs}, {});
        const Run wrong =
            cli({u"sign-in"_qs, u"--email"_qs, QString::fromLatin1(sandbox::BackOfficeStandIn::demoEmail)},
                "not it\n");
        QCOMPARE(wrong.exitCode, 1);
        QCOMPARE(cli({u"companies"_qs}).exitCode, 0); // still signed in

        m_office->setFault("getVouchers", sandbox::BackOfficeStandIn::Fault{
                                              200, R"({"status":false,"message":"Sales is locked."})"});
        const Run refused = cli(juneToTally());
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(refused.lines(), QStringList{u"attention\tSales\tSales is locked."_qs});
        m_office->setFault("getVoucherTypes",
                           sandbox::BackOfficeStandIn::Fault{
                               200, R"({"status":false,"message":"The company is suspended."})"});
        const Run noTypes = cli(juneToTally());
        QCOMPARE(noTypes.exitCode, 1);
        QCOMPARE(noTypes.error(), u"Could not load the voucher types: The company is suspended."_qs);
        m_office->clearFaults();

        // A stop while Tally, then the back office, is slow to answer a read: the read is given up at
        // once and nothing is sent.
        const std::size_t before = m_tally->company().vouchers.size();
        for (const bool tallySlow : {true, false}) {
            TallyStandIn::Faults slow;
            slow.delayMs = 20000;
            if (tallySlow)
                m_tally->setFaults(slow);
            else
                m_office->setFault("getVouchers",
                                   sandbox::BackOfficeStandIn::Fault{200, R"({"status":true,"data":[]})",
                                                                     "application/json", 20000});
            const int tallyAsked = m_tally->requestCount();
            const int officeAsked = m_office->count("getVouchers");
            QProcess run;
            start(run, juneToTally());
            QTRY_VERIFY_WITH_TIMEOUT(tallySlow ? m_tally->requestCount() > tallyAsked
                                               : m_office->count("getVouchers") > officeAsked,
                                     10000);
            QTest::qWait(300);
            QElapsedTimer stopping;
            stopping.start();
            ::kill(static_cast<pid_t>(run.processId()), SIGINT);
            const Run stopped = finish(run);
            QVERIFY2(stopping.elapsed() < 5000, "a read in flight does not hold a stop up");
            QCOMPARE(stopped.exitCode, 1);
            QVERIFY2(stopped.lines() == QStringList{u"failed\tSales\tNot synced – the sync was stopped"_qs},
                     qPrintable(stopped.out + stopped.err));
            QVERIFY(!importPosted());
            QCOMPARE(m_tally->company().vouchers.size(), before);
            m_tally->setFaults({});
            m_office->clearFaults();
        }

        // Without a session bus the keyring is out of reach: said, not "Not signed in".
        QProcessEnvironment noBus = environment();
        noBus.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, u"unix:path=/nonexistent/corvane-no-bus"_qs);
        QProcess blind;
        blind.setProcessEnvironment(noBus);
        blind.start(QStringLiteral(CORVANE_SYNC_CLI_PATH), juneToTally());
        const Run unreadable = finish(blind);
        QCOMPARE(unreadable.exitCode, 1);
        QVERIFY2(unreadable.error().contains(u"The sign-in cannot be read: protected storage"_qs),
                 qPrintable(unreadable.err));
        QVERIFY2(!unreadable.error().contains(u"(no time stamp)"_qs), qPrintable(unreadable.err));
        QProcess blindSignIn;
        blindSignIn.setProcessEnvironment(noBus);
        blindSignIn.start(
            QStringLiteral(CORVANE_SYNC_CLI_PATH),
            {u"sign-in"_qs, u"--email"_qs, QString::fromLatin1(sandbox::BackOfficeStandIn::demoEmail)});
        blindSignIn.write(QByteArray(sandbox::BackOfficeStandIn::demoPassword) + '\n');
        blindSignIn.closeWriteChannel();
        const Run notKept = finish(blindSignIn);
        QCOMPARE(notKept.exitCode, 1);
        QVERIFY2(notKept.error().contains(u"Signed in, but the sign-in could not be kept"_qs),
                 qPrintable(notKept.err));

        // With no session bus at all (a cron job), the libraries' words give way to what to do.
        QProcessEnvironment noSession = environment();
        noSession.remove(u"DBUS_SESSION_BUS_ADDRESS"_qs);
        QProcess cron;
        cron.setProcessEnvironment(noSession);
        cron.start(QStringLiteral(CORVANE_SYNC_CLI_PATH), juneToTally());
        const Run unattended = finish(cron);
        QCOMPARE(unattended.exitCode, 1);
        QVERIFY2(
            unattended.error().contains(
                u"No desktop keyring is reachable (no D-Bus session): see README, Running it unattended."_qs),
            qPrintable(unattended.err));
        QVERIFY2(!unattended.err.contains(u"QDBus"_qs), qPrintable(unattended.err));
    }

    // A keyring that is there but locked is named as such, with what to do, and the run fails (exit 1): a
    // nightly job's owner is never sent to sign in again for nothing. Unlocked again, the same sign-in
    // works.
    void aLockedKeyringIsNamed()
    {
        signIn();
        choose({u"1"_qs}, {});
        const auto secrets = [](const char *method) {
            QProcess call;
            call.start(u"dbus-send"_qs, {u"--session"_qs, u"--print-reply"_qs,
                                         u"--dest=org.freedesktop.secrets"_qs, u"/org/freedesktop/secrets"_qs,
                                         u"org.freedesktop.Secret.Service."_qs + QLatin1String(method),
                                         u"array:objpath:/org/freedesktop/secrets/collection/login"_qs});
            call.waitForFinished(10000);
            return call.exitCode() == 0;
        };
        QVERIFY(secrets("Lock"));
        // The keyring is unlocked again with its password (scripts/with-keyring's), as logging in does: the
        // tests after this one need it.
        const auto unlock = [] { return unlockKeyring("corvane"); };
        auto unlocked = qScopeGuard([&unlock] { unlock(); });
        for (const QStringList &args : {juneToTally(), QStringList{u"companies"_qs}}) {
            const Run locked = cli(args);
            QVERIFY2(locked.exitCode == 1, qPrintable(locked.err));
            QVERIFY2(!locked.error().contains(u"Not signed in"_qs), qPrintable(locked.err));
            QVERIFY2(locked.error().contains(u"keyring is locked"_qs), qPrintable(locked.err));
        }
        unlocked.dismiss();
        QVERIFY(unlock());
        const Run again = cli({u"companies"_qs});
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
    }

    // SIGTERM while Tally imports: the import completes with its references, the rest is said as not done.
    void stoppedDuringAnImport()
    {
        signIn();
        choose({u"1"_qs, u"2"_qs}, {});
        TallyStandIn::Faults slow;
        slow.importDelayMs = 800;
        m_tally->setFaults(slow);
        QProcess run;
        start(run, juneToTally());
        QTRY_VERIFY_WITH_TIMEOUT(importPosted(), 10000);
        ::kill(static_cast<pid_t>(run.processId()), SIGTERM);
        const Run ended = finish(run);
        QCOMPARE(ended.exitCode, 1);
        QCOMPARE(m_office->count("storeGuid"), 1);
        QCOMPARE(m_office->count("getVouchers"), 1);
        QCOMPARE(ended.lines(), (QStringList{u"done\tSales\tCreated 2 · Altered 0"_qs,
                                             u"failed\tReceipt\tNot synced – the sync was stopped"_qs}));
    }

    // A second stop while Tally holds an import (it does not answer) ends the program at once, saying
    // what the user must check; the first alone waits for the import, as above.
    void aSecondStopEndsAtOnce_data()
    {
        QTest::addColumn<int>("second");
        QTest::newRow("SIGINT, SIGINT") << SIGINT;
        QTest::newRow("SIGINT, SIGTERM") << SIGTERM;
    }
    void aSecondStopEndsAtOnce()
    {
        QFETCH(int, second);
        signIn();
        choose({u"1"_qs}, {});
        TallyStandIn::Faults silent;
        silent.importDelayMs = 60000;
        m_tally->setFaults(silent);
        QProcess run;
        start(run, juneToTally());
        QTRY_VERIFY_WITH_TIMEOUT(importPosted(), 10000);
        ::kill(static_cast<pid_t>(run.processId()), SIGINT);
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT(
            (said += run.readAllStandardError()).contains("Stopping after the write in flight"), 5000);
        QVERIFY2(!run.waitForFinished(300), said.constData()); // the first stop waits for the import
        ::kill(static_cast<pid_t>(run.processId()), second);
        QVERIFY(run.waitForFinished(1000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 1);
        QVERIFY(
            QString::fromUtf8(run.readAllStandardError())
                .contains(u"Stopped while Tally was still importing: check Tally before sending again."_qs));
        QCOMPARE(m_office->count("storeGuid"), 0);
        m_tally->setFaults({}); // the stand-in's import in progress ends with the test
    }
};

QTEST_GUILESS_MAIN(CorvaneSyncCliTest)
#include "corvane_sync_cli_test.moc"
