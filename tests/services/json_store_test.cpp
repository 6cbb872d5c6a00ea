#include "app/services/store/json_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <mutex>
#include <vector>

namespace {

// Returns empty bytes when the file can't be opened, so a missing file and an empty one look the
// same to the caller.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole file. The QFile closes on return, so the bytes can be read by a store opened
// next. A failing QVERIFY leaves only this helper: the failure is recorded, but the calling test
// goes on.
void overwrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Callers use the files as soon as this returns, so they count on the store's destructor having
// finished the save. They also count on the backup holding all four values by then, as several
// tests destroy the main file next.
void writeSettings(const QString &path)
{
    JsonStore store(path);
    store.write("TALLY_PORT_A", 9100);
    store.write("LIST", ordered_json::parse(R"([12, "15", true])"));
    store.write("FLAG", false);
    store.write("OBJECT", ordered_json::parse(R"({"name": "Ravi"})"));
}

// Checks kinds as well as values. The dump of LIST tells the number 12 from the string "15", and
// it is compact, so the expected text has no spaces although the text parsed in writeSettings had
// some.
void verifySettings(const JsonStore &store)
{
    QVERIFY(store.read("TALLY_PORT_A").is_number_integer());
    QCOMPARE(store.read("TALLY_PORT_A").get<int>(), 9100);
    QCOMPARE(store.read("LIST").dump(), std::string(R"([12,"15",true])"));
    QVERIFY(store.read("FLAG").is_boolean());
    QCOMPARE(store.read("OBJECT").dump(), std::string(R"({"name":"Ravi"})"));
}

} // namespace

class JsonStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valuesComeBackWithTheirKinds_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << u"nested"_qs;
        QTest::newRow("a user named Müller, in Cyrillic and CJK") << u"Müller/Пользователь/用户"_qs;
    }
    void valuesComeBackWithTheirKinds()
    {
        QFETCH(QString, folder);
        QTemporaryDir dir;
        // Only the temporary folder itself exists here. The store has to create what lies between,
        // which is three levels of non-ASCII names in the second row.
        const QString path = dir.filePath(folder + u"/settings.json"_qs);
        writeSettings(path);
        QVERIFY(QFileInfo::exists(path));
        JsonStore reopened(path);
        verifySettings(reopened);
        // Reading a key that isn't there gives null instead of failing.
        QVERIFY(reopened.read("ABSENT").is_null());
        QVERIFY(reopened.setAsidePath().isEmpty());
    }

    void writesAreVisibleAtOnceAndTheLastOneWins()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_qs);
        {
            JsonStore store(path);
            for (int i = 0; i < 500; ++i) {
                store.write("COUNTER", i);
                // No waitForSaved comes before the read, so the new value must be visible whether
                // or not it has reached the disk.
                QCOMPARE(store.read("COUNTER").get<int>(), i);
            }
            // The removal must also win over the 500 writes before it: a late save of an older
            // value would bring COUNTER back in the reopened store.
            store.remove("COUNTER");
            store.write("LAST", "yes");
        }
        JsonStore reopened(path);
        QVERIFY(!reopened.contains("COUNTER"));
        QCOMPARE(reopened.read("LAST").get<std::string>(), std::string("yes"));
    }

    // What saves cut short by a crash leave behind: half-written text beside the store and beside its
    // backup. The store opens with the saved settings and removes both.
    void theLeftoversOfACutSaveAreIgnoredAndRemoved()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_qs);
        writeSettings(path);
        const QStringList leftovers{path + u".saving"_qs, path + u".bak.saving"_qs,
                                    path + u".saving-4242-7"_qs, path + u".bak.saving-4242-8"_qs};
        // The text lacks its closing brace, and its port is 1 instead of 9100, so verifySettings
        // would notice if a leftover were taken for the settings.
        for (const QString &leftover : leftovers)
            overwrite(leftover, QByteArray("{\"TALLY_PORT_A\": 1"));
        {
            JsonStore reopened(path);
            verifySettings(reopened);
            // Checked while the store is still open: the removal belongs to opening, not to
            // closing.
            for (const QString &leftover : leftovers)
                QVERIFY2(!QFileInfo::exists(leftover), qPrintable(leftover));
        }
        // The whole folder is compared, hidden files included, so a stray file under some other
        // name fails the test too.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 QStringList({u"settings.json"_qs, u"settings.json.bak"_qs}));
    }

    void aTruncatedStoreIsSetAsideAndTheBackupUsed()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_qs);
        writeSettings(path);
        const QByteArray saved = contents(path);
        overwrite(path, saved.left(saved.size() / 2));

        {
            JsonStore reopened(path);
            verifySettings(reopened);
            QVERIFY(!reopened.setAsidePath().isEmpty());
            // The damaged bytes must survive unchanged in the file set aside, so that nothing in
            // them is lost by the recovery.
            QCOMPARE(contents(reopened.setAsidePath()), saved.left(saved.size() / 2));
        }
        // The store was written again from the backup.
        JsonStore again(path);
        verifySettings(again);
        QVERIFY(again.setAsidePath().isEmpty());
    }

    void aMissingStoreWithAGoodBackupUsesTheBackup()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_qs);
        writeSettings(path);
        QVERIFY(QFile::remove(path));
        {
            JsonStore reopened(path);
            verifySettings(reopened);
            reopened.write("MORE", 1); // the first save must not cost the backup anything
        }
        JsonStore again(path);
        verifySettings(again);
        QVERIFY(QFileInfo::exists(path));
    }

    void nestingBeyondTheLimitIsUnreadable()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_qs);
        writeSettings(path);
        const int depth = 100000;
        // The brackets balance, so this is well-formed JSON and only its depth can make the store
        // refuse it.
        overwrite(path, "{\"DEEP\": " + QByteArray(depth, '[') + QByteArray(depth, ']') + "}");
        JsonStore reopened(path);
        verifySettings(reopened); // from the backup
        QVERIFY(!reopened.contains("DEEP"));
        QVERIFY(!reopened.setAsidePath().isEmpty());
    }

    void onlyTheUserMayReadTheStore()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"folder/settings.json"_qs);
        writeSettings(path);
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // Qt reports the current user's rights next to the owner's. The user's read and write
        // flags are masked out before comparing, and any other extra flag still fails.
        QCOMPARE(QFile::permissions(path) &
                     ~QFileDevice::Permissions(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 ownerOnly);
        QCOMPARE(QFile::permissions(path + u".bak"_qs) &
                     ~QFileDevice::Permissions(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 ownerOnly);
        const QFileDevice::Permissions folder = QFile::permissions(dir.filePath(u"folder"_qs));
        QVERIFY(!(folder & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeGroup |
                            QFileDevice::ExeOther)));
        // Leftovers of a save cut short are removed at start.
        overwrite(path + u".saving"_qs, QByteArray("{\"TALLY_PORT_A\": 1"));
        JsonStore reopened(path);
        verifySettings(reopened);
        QVERIFY(!QFileInfo::exists(path + u".saving"_qs));
    }

    void aSaveThatFailsIsReported()
    {
        QTemporaryDir dir;
        // A plain file stands where the store needs a folder, so the folder can't be created and
        // the save has to fail.
        overwrite(dir.filePath(u"not-a-folder"_qs), QByteArray("x"));
        QStringList reasons;
        std::mutex lock;
        {
            // The callback locks because it may run on another thread. The list and the mutex are
            // declared before the store, so they outlive it.
            JsonStore store(dir.filePath(u"not-a-folder/settings.json"_qs), [&](const QString &reason) {
                std::lock_guard guard(lock);
                reasons.append(reason);
            });
            store.write("A", 1);
            // Has to return after a failed save as well, or the test would hang here.
            store.waitForSaved();
            QCOMPARE(store.read("A").get<int>(), 1); // kept in memory meanwhile
        }
        // Read after the store is gone, when no more calls can come. Exactly one reason means that
        // closing didn't report the failure again.
        QCOMPARE(reasons.size(), 1);
        QVERIFY(!reasons.first().isEmpty());
    }

    // The store is killed at random moments while it recovers from a damaged or missing file and saves:
    // whatever the moment, opening it again finds the settings of the round before or of this round.
    void aKillAtAnyMomentLosesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_qs);
        writeSettings(path);
        {
            JsonStore store(path);
            // Gives ROUND a value to fall back on, matching lastRound, in case the first writer is
            // killed before it saves.
            store.write("ROUND", 0);
        }
        QRandomGenerator random(20261215);
        int lastRound = 0;
        int killed = 0;
        for (int round = 1; round <= 60; ++round) {
            // Round 1 cuts the file short, round 2 leaves it alone, round 3 removes it, and so on:
            // 20 rounds of each.
            switch (round % 3) {
            case 0:
                QFile::remove(path);
                break; // main file gone
            case 1:
                overwrite(path, contents(path).left(10));
                break; // main file cut short
            default:
                break; // main file fine
            }
            QProcess writer;
            writer.start(QStringLiteral(CORVANE_STORE_WRITER), {path, QString::number(round)});
            // Waits for the writer's first output, so that the random delay of 0 to 3999
            // microseconds starts when it is running and not while it is being loaded.
            QVERIFY(writer.waitForReadyRead(20000));
            QThread::usleep(random.bounded(4000));
            if (writer.state() == QProcess::Running) {
                ++killed;
                writer.kill();
            }
            QVERIFY(writer.waitForFinished(20000));
            JsonStore reopened(path);
            verifySettings(reopened);
            const int found = reopened.read("ROUND").get<int>();
            QVERIFY2(found == lastRound || found == round,
                     qPrintable(u"round %1 found %2"_qs.arg(round).arg(found)));
            // Keeps what was found, not the round number. If round 6 is killed before its save, 5
            // is found, and round 7 may then find 5 or 7 but not 6.
            lastRound = found;
            for (const QString &aside : QDir(dir.path()).entryList({u"settings.json.unreadable-*"_qs}))
                QFile::remove(dir.filePath(aside));
        }
        // Without a single kill the rounds would pass without having tested anything.
        QVERIFY(killed > 0);
    }

    // A save cut short after the file and before its backup leaves the backup a save behind: opening the
    // store brings it level, so damage to the file later takes the settings back no further than the last
    // save.
    void aBackupLeftBehindIsBroughtLevel()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_qs);
        writeSettings(path);
        const QByteArray older = contents(path + u".bak"_qs);
        {
            JsonStore store(path);
            store.write("ROUND", 3);
        }
        overwrite(path + u".bak"_qs, older); // as if killed between the two files
        {
            JsonStore opened(path);
            QCOMPARE(opened.read("ROUND").get<int>(), 3);
        }
        overwrite(path, contents(path).left(10));
        JsonStore recovered(path);
        verifySettings(recovered);
        QCOMPARE(recovered.read("ROUND").get<int>(), 3);
    }

    void anUnreadableStoreIsNeverOverwrittenSilently()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_qs);
        // There is no backup here, so the store has nothing to recover from and starts without
        // settings.
        overwrite(path, QByteArray("not json at all"));
        {
            JsonStore store(path);
            QVERIFY(!store.contains("TALLY_PORT_A"));
            QVERIFY(!store.setAsidePath().isEmpty());
            store.write("NEW", 1);
            QCOMPARE(contents(store.setAsidePath()), QByteArray("not json at all"));
        }
        QCOMPARE(QDir(dir.path()).entryList({u"settings.json.unreadable-*"_qs}).size(), 1);
    }

    // Two processes with the file open at once (the window and the command-line program): each save
    // writes only its own changes into what is on disk, so neither erases the other's.
    void twoWritersKeepEachOthersChanges()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_qs);
        {
            JsonStore first(path);
            first.write("TALLY_PORT_A", 9000);
            first.write("GONE", true);
            first.waitForSaved();
        }
        JsonStore window(path); // opened before the other process writes
        for (int round = 1; round <= 2; ++round) {
            QProcess writer;
            writer.start(QStringLiteral(CORVANE_STORE_WRITER), {path, QString::number(round)});
            QVERIFY(writer.waitForFinished(20000));
            QCOMPARE(writer.exitCode(), 0);
            // The window read the file before this round's writer changed ROUND. Saving its whole
            // copy would put the old state back, so only its own changes may go to disk.
            window.write("TALLY_PORT_B", 9100 + round);
            // In the second round GONE is already absent, so removing a missing key must do no
            // harm.
            window.remove("GONE");
            window.waitForSaved();
            // The backup is opened as a store of its own, which shows that it holds the same
            // changes as the main file.
            for (const QString &file : {path, path + u".bak"_qs}) {
                JsonStore reopened(file);
                QCOMPARE(reopened.read("ROUND").get<int>(), round); // the other process's
                QCOMPARE(reopened.read("TALLY_PORT_B").get<int>(), 9100 + round);
                QCOMPARE(reopened.read("TALLY_PORT_A").get<int>(), 9000); // untouched by either
                QVERIFY(!reopened.contains("GONE"));
            }
        }
    }

    // Three processes saving at once, each its own keys, one save a key: none fails, none loses another's
    // key, and every file a save writes aside is its own (one process opening the store never removes the
    // file another is writing).
    void severalWritersAtOnceLoseNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_qs);
        constexpr int keys = 50;
        std::vector<std::unique_ptr<QProcess>> writers;
        for (const char *prefix : {"WINDOW", "CLI-1", "CLI-2"}) {
            auto writer = std::make_unique<QProcess>();
            writer->start(QStringLiteral(CORVANE_STORE_WRITER),
                          {path, u"keys"_qs, QString::fromLatin1(prefix), QString::number(keys)});
            writers.push_back(std::move(writer));
        }
        // Meanwhile stores keep being opened, as each command-line run does.
        for (int i = 0; i < 20 && writers.front()->state() != QProcess::NotRunning; ++i) {
            JsonStore opened(path);
            QTest::qWait(20);
        }
        for (auto &writer : writers) {
            // (One that ended while the stores were opened is no longer running: waiting for it says false.)
            QVERIFY(writer->state() == QProcess::NotRunning || writer->waitForFinished(120000));
            QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
            QVERIFY2(writer->exitCode() == 0, writer->readAllStandardError().constData());
        }
        for (const QString &file : {path, path + u".bak"_qs}) {
            JsonStore reopened(file);
            for (const char *prefix : {"WINDOW", "CLI-1", "CLI-2"}) {
                for (int i = 1; i <= keys; ++i) {
                    const std::string key = std::string(prefix) + "-" + std::to_string(i);
                    QVERIFY2(reopened.read(key) == ordered_json(i), key.c_str());
                }
            }
        }
    }

    void onlyTheNewestUnreadableFilesAreKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_qs);
        QStringList setAside;
        for (int round = 0; round < 6; ++round) {
            overwrite(path, QByteArray("broken ") + QByteArray::number(round));
            JsonStore store(path);
            setAside.append(QFileInfo(store.setAsidePath()).fileName());
            QThread::msleep(2); // a new time stamp
        }
        const QStringList kept =
            QDir(dir.path()).entryList({u"settings.json.unreadable-*"_qs}, QDir::Files, QDir::Name);
        // The folder is listed by name and setAside is in order of creation, so this also requires
        // the names to sort from oldest to newest.
        QCOMPARE(kept, setAside.mid(setAside.size() - JsonStore::keptSetAside));
        QCOMPARE(contents(dir.filePath(kept.last())), QByteArray("broken 5"));
    }
};

// Creates an application object without a GUI, so the tests run without a display and still have
// the event loop that qWait needs.
QTEST_GUILESS_MAIN(JsonStoreTest)
#include "json_store_test.moc"
