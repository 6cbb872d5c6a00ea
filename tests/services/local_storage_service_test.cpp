/*
 * Checks LocalStorageService through a real JSON file and a protected-storage entry, both freshly
 * named for each test. Most tests follow one path: open a service, change it through its setters
 * or by writing raw JSON to its box, settle it, then read the file or open a second service on the
 * same path and entry. Values written straight to the box show how the getters treat content of
 * the wrong type or range. Settling must come before the file is read or reopened, because saving
 * and the token's storage finish later than the calls that start them.
 */
#include "app/services/store/local_storage_service.h"
#include "support/protected_storage.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include "app/utils/task.h"

namespace {

// Gives a null JSON value when the file cannot be opened, and a discarded value when its text is
// not JSON, since the last argument of parse turns exceptions off. Either way a caller's check
// fails instead of the test ending on an exception.
ordered_json fileContents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = file.readAll();
    return ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
}

// A failed QVERIFY here returns from this helper only; the calling test is marked as failed but
// runs on. The bytes are on disk once the function returns, because the QFile closes as it goes
// out of scope.
void writeFile(const QString &path, const char *json)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
}

} // namespace

class LocalStorageServiceTest : public QObject {
    Q_OBJECT

private:
    // Shared by all tests of the run and removed with the test object; the tests keep apart by
    // file name.
    QTemporaryDir m_dir;
    QString m_path;
    QString m_entry;

    // Two calls within one test use the same path and entry, so the second service sees what the
    // first one left. Pass false where the test needs only the JSON document; the tests that
    // expect a token back from protected storage run init().
    std::unique_ptr<LocalStorageService> open(bool runInit = true)
    {
        auto storage = std::make_unique<LocalStorageService>(u"1.0.9"_qs, m_path, m_entry);
        if (runInit)
            QCoro::waitFor(storage->init());
        return storage;
    }

    // Waits for the token first and the file second, so a change made to the document while the
    // token settles is covered by the second wait.
    static void settle(LocalStorageService &storage)
    {
        QCoro::waitFor(storage.tokenSettled());
        storage.box().waitForSaved();
    }

private Q_SLOTS:
    void init()
    {
        // A fresh store file and a fresh protected-storage entry for every test.
        m_path = m_dir.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + u".json"_qs);
        m_entry = u"Corvane Sync test "_qs + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    // A port counts only as a whole number from 1 to 65535, or as text holding nothing but such a
    // number: "9001" in quotes gives 9001, while "9001a" and 9001.5 fall back to 9000. An empty
    // byte array means that no value is written at all, unlike the "empty text" row, whose two
    // quote characters are a JSON string.
    void tallyPort_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("port");
        QTest::newRow("absent") << QByteArray() << 9000;
        QTest::newRow("highest") << QByteArray("65535") << 65535;
        QTest::newRow("lowest") << QByteArray("1") << 1;
        QTest::newRow("too high") << QByteArray("65536") << 9000;
        QTest::newRow("zero") << QByteArray("0") << 9000;
        QTest::newRow("negative") << QByteArray("-1") << 9000;
        QTest::newRow("text") << QByteArray("\"9001\"") << 9001;
        QTest::newRow("text and letter") << QByteArray("\"9001a\"") << 9000;
        QTest::newRow("empty text") << QByteArray("\"\"") << 9000;
        QTest::newRow("text out of range") << QByteArray("\"70000\"") << 9000;
        QTest::newRow("fraction") << QByteArray("9001.5") << 9000;
        QTest::newRow("boolean") << QByteArray("true") << 9000;
        QTest::newRow("list") << QByteArray("[9001]") << 9000;
    }
    void tallyPort()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, port);
        auto storage = open(false);
        // Written past setTallyPort, so that values the setter's integer argument could not
        // express reach the getter.
        if (!stored.isEmpty())
            storage->box().write("TALLY_PORT_BK1", ordered_json::parse(stored.toStdString()));
        QCOMPARE(storage->getTallyPort(u"BK1"_qs), port);
        // The key ends in the company's key, so what is stored for BK1 must not show for another
        // company.
        QCOMPARE(storage->getTallyPort(u"OTHER"_qs), 9000);
    }

    void companySettingsRoundTripAndSurviveSignOut()
    {
        {
            auto storage = open(false);
            storage->setTallyPort(u"BK1"_qs, 9100);
            storage->setZelvoVoucherTypes(u"BK1"_qs, {u"3"_qs, u"7"_qs});
            storage->setTallyVoucherTypes(u"BK1"_qs, {u"Sales"_qs, u"Receipt"_qs});
            storage->setRequireDataFromTally(false);
            // Called before settling, so the reopened service proves that the sign-out did not
            // remove the settings from the file either.
            storage->clearData();
            QCOMPARE(storage->getTallyPort(u"BK1"_qs), 9100);
            settle(*storage);
        }
        // The first service is gone by now, so these values can come only from the file.
        auto reopened = open(false);
        QCOMPARE(reopened->getTallyPort(u"BK1"_qs), 9100);
        // The extra parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        QCOMPARE(reopened->getZelvoVoucherTypes(u"BK1"_qs), (QStringList{u"3"_qs, u"7"_qs}));
        QCOMPARE(reopened->getTallyVoucherTypes(u"BK1"_qs), (QStringList{u"Sales"_qs, u"Receipt"_qs}));
        QCOMPARE(reopened->getZelvoVoucherTypes(u"BK2"_qs), QStringList());
        // False is the telling value here, because the getter answers true when nothing is stored.
        QCOMPARE(reopened->getRequireDataFromTally(), false);
        QVERIFY(fileContents(m_path)["TALLY_PORT_BK1"].is_number_integer());
    }

    void listsAndFlagsAreReadTolerantly()
    {
        auto storage = open(false);
        // Entries that are not text are turned into text one by one: 12 becomes "12" and true
        // becomes "true".
        storage->box().write("ZELVO_VOUCHER_TYPES_BK1", ordered_json::parse(R"([12, "15", true])"));
        // A single text is not taken as a list of one; the getter answers with an empty list.
        storage->box().write("TALLY_VOUCHER_TYPES_BK1", "Sales");
        QCOMPARE(storage->getZelvoVoucherTypes(u"BK1"_qs), (QStringList{u"12"_qs, u"15"_qs, u"true"_qs}));
        QCOMPARE(storage->getTallyVoucherTypes(u"BK1"_qs), QStringList());

        QCOMPARE(storage->getRequireDataFromTally(), true);
        // This is the text "false", not the boolean, so it is ignored and the default of true
        // stands.
        storage->box().write("REQUIRE_DATA_FROM_TALLY", "false");
        QCOMPARE(storage->getRequireDataFromTally(), true);
    }

    void aStoredUserMustBeAnObject_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("text") << QByteArray("\"Ravi\"");
        QTest::newRow("list") << QByteArray("[\"Ravi\"]");
        QTest::newRow("number") << QByteArray("42");
    }
    // Each row is valid JSON of the wrong shape. It must read as nobody signed in, with an empty
    // token, and not throw.
    void aStoredUserMustBeAnObject()
    {
        QFETCH(QByteArray, stored);
        auto storage = open(false);
        storage->box().write("CURRENT_USER", ordered_json::parse(stored.toStdString()));
        QVERIFY(!storage->user());
        QCOMPARE(storage->accessToken(), QString());
        QVERIFY(!storage->isLoggedIn());
    }

    void theTokenLivesInProtectedStorageOnly()
    {
        CORVANE_NEEDS_PROTECTED_STORAGE();
        {
            auto storage = open();
            QVERIFY(!storage->isLoggedIn());
            storage->setUser(User{u"Ravi"_qs, u"secret-token-1"_qs});
            QCOMPARE(storage->accessToken(), u"secret-token-1"_qs); // at once, before the keychain answers
            settle(*storage);
            QVERIFY(storage->protectedStorageAvailable());
        }
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The raw bytes are searched before any parsing, so the token would be noticed under
        // whatever key it was written.
        const QByteArray onDisk = file.readAll();
        QVERIFY(!onDisk.contains("secret-token-1"));
        // Comparing the whole dump also rules out a token key left behind with a null or empty
        // value.
        QCOMPARE(ordered_json::parse(onDisk.toStdString())["CURRENT_USER"].dump(),
                 std::string(R"({"name":"Ravi"})"));

        {
            // The user is put together again from two places: the name from the file and the token
            // from protected storage, which is why init() has to run.
            auto reopened = open();
            const std::optional<User> user = reopened->user();
            QVERIFY(user);
            QCOMPARE(user->name, std::optional<QString>(u"Ravi"_qs));
            QCOMPARE(user->token, std::optional<QString>(u"secret-token-1"_qs));
            // The user is gone at once for callers; settling then lets the removal finish before
            // the next service looks for the token.
            reopened->clearData();
            QVERIFY(!reopened->user());
            settle(*reopened);
        }
        auto afterSignOut = open();
        QCOMPARE(afterSignOut->accessToken(), QString());
        QVERIFY(!fileContents(m_path).contains("CURRENT_USER"));
    }

    void aLegacyTokenIsMovedIntoProtectedStorage()
    {
        CORVANE_NEEDS_PROTECTED_STORAGE();
        // Written before the service opens, so it is found as existing content. The token is a
        // number here and must come out as the text "42".
        writeFile(m_path, R"({"CURRENT_USER": {"name": "Ravi", "token": 42}, "TALLY_PORT_BK1": 9100})");
        {
            auto storage = open();
            QCOMPARE(storage->accessToken(), u"42"_qs);
            QVERIFY(storage->isLoggedIn());
            settle(*storage);
        }
        // After the move the token has left the file, while the name and the unrelated port
        // setting are still there.
        const ordered_json onDisk = fileContents(m_path);
        QCOMPARE(onDisk["CURRENT_USER"].dump(), std::string(R"({"name":"Ravi"})"));
        QCOMPARE(onDisk["TALLY_PORT_BK1"].get<int>(), 9100);

        // The file no longer holds the token, so a second service can get it only from protected
        // storage.
        auto reopened = open();
        QCOMPARE(reopened->accessToken(), u"42"_qs);
    }

    void inMemoryFieldsAreNotStored()
    {
        auto storage = open(false);
        QCOMPARE(storage->appVersion(), u"1.0.9"_qs);
        QVERIFY(!storage->latestVersion());
        storage->setLatestVersion(u"1.1.0"_qs);
        storage->setCurrentCompanyName(u"Acme Textiles"_qs);
        storage->setTallyPort(u"BK1"_qs, 9100); // a stored value, so the document is written
        settle(*storage);
        const std::string saved = fileContents(m_path).dump();
        // Without this the two checks below would also pass for a file that was never written.
        QVERIFY(saved.find("9100") != std::string::npos);
        QVERIFY2(saved.find("Acme Textiles") == std::string::npos, saved.c_str());
        QVERIFY2(saved.find("1.1.0") == std::string::npos, saved.c_str());

        // Signing out clears what is stored, not what this run knows.
        storage->clearData();
        QCOMPARE(storage->latestVersion(), std::optional<QString>(u"1.1.0"_qs));
        QCOMPARE(storage->currentCompanyName(), std::optional<QString>(u"Acme Textiles"_qs));
        // Ends the first service before a second one opens the same file.
        storage.reset();
        auto reopened = open(false);
        QVERIFY(!reopened->latestVersion());
        QVERIFY(!reopened->currentCompanyName());
    }
};

// QtTest runs the private slots as tests, calls init() before each one and each data row, and
// pairs a slot with the slot of the same name ending in _data. The .moc include is needed because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(LocalStorageServiceTest)
#include "local_storage_service_test.moc"
