#include "app/services/json_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void overwrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void writeSettings(const QString &path)
{
    JsonStore store(path);
    store.write("TALLY_PORT_A", 9100);
    store.write("LIST", ordered_json::parse(R"([12, "15", true])"));
    store.write("FLAG", false);
    store.write("OBJECT", ordered_json::parse(R"({"name": "Ravi"})"));
}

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
    void valuesComeBackWithTheirKinds()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"nested/settings.json"_qs);
        writeSettings(path);
        JsonStore reopened(path);
        verifySettings(reopened);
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
                QCOMPARE(store.read("COUNTER").get<int>(), i);
            }
            store.remove("COUNTER");
            store.write("LAST", "yes");
        }
        JsonStore reopened(path);
        QVERIFY(!reopened.contains("COUNTER"));
        QCOMPARE(reopened.read("LAST").get<std::string>(), std::string("yes"));
    }

    void aLeftoverTemporaryFileIsIgnored()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_qs);
        writeSettings(path);
        // What a save cut short by a crash leaves behind: a half-written file beside the store.
        overwrite(path + u".Xa81kq"_qs, QByteArray("{\"TALLY_PORT_A\": 1"));
        JsonStore reopened(path);
        verifySettings(reopened);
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
            QCOMPARE(contents(reopened.setAsidePath()), saved.left(saved.size() / 2));
        }
        // The store was written again from the backup.
        JsonStore again(path);
        verifySettings(again);
        QVERIFY(again.setAsidePath().isEmpty());
    }

    void anUnreadableStoreIsNeverOverwrittenSilently()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_qs);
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
};

QTEST_GUILESS_MAIN(JsonStoreTest)
#include "json_store_test.moc"
