/*
 * Checks which base addresses the settings accept, how an ini file is laid over the built-in
 * defaults, and how the token entry name follows the sync address. The address test runs once per
 * data row, and each slot makes its own settings, so no state passes between tests.
 */
#include "app/services/store/app_settings.h"

#include <QTemporaryDir>
#include <QTest>

class AppSettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void baseUrlProblem_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://erp.example.com/api/sync-panel/" << true;
        QTest::newRow("loopback v4") << "http://127.0.0.1:8080/api/" << true;
        QTest::newRow("loopback range") << "http://127.0.0.2/api/" << true;
        QTest::newRow("loopback v6") << "http://[::1]:9/api/" << true;
        QTest::newRow("localhost") << "http://LOCALHOST:9/api/" << true;
        QTest::newRow("plain http elsewhere") << "http://erp.example.com/api/" << false;
        QTest::newRow("private network") << "http://192.168.1.5/api/" << false;
        // The host only begins with localhost, so matching a prefix instead of the whole host
        // would let this row through.
        QTest::newRow("looks local") << "http://localhost.example.com/api/" << false;
        QTest::newRow("other scheme") << "ftp://erp.example.com/api/" << false;
        QTest::newRow("no host") << "https:///api/" << false;
    }
    void baseUrlProblem()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        // An empty result means the address is accepted; for a refused one any text will do, as
        // its wording is not compared.
        QCOMPARE(AppSettings::baseUrlProblem(QUrl(url)).isEmpty(), accepted);
    }

    void iniOverridesTheDefaults()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(u"corvane-sync.ini"_qs);
        {
            // This scope closes the file, which flushes the write, before load opens it by path.
            QFile file(ini);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[backoffice]\nsyncBaseUrl=http://127.0.0.1:4100/api/\n[maker]\nwebsite=https://"
                       "maker.test/\n");
        }
        const AppSettings settings = AppSettings::load(ini);
        QCOMPARE(settings.syncBaseUrl, QUrl(u"http://127.0.0.1:4100/api/"_qs));
        // The ini leaves this key out, so the default must survive.
        QCOMPARE(settings.erpBaseUrl, AppSettings::defaults().erpBaseUrl);
        QCOMPARE(settings.websiteUrl, QUrl(u"https://maker.test/"_qs));
        QVERIFY(AppSettings::baseUrlProblem(AppSettings::defaults().syncBaseUrl).isEmpty());
    }

    void tokenEntryNamesTheBackOffice()
    {
        AppSettings a = AppSettings::defaults();
        AppSettings b = a;
        b.syncBaseUrl = QUrl(u"http://127.0.0.1:4100/api/"_qs);
        QVERIFY(a.tokenEntryName().contains(a.syncBaseUrl.host()));
        // The port has to be in the name too, not just the host.
        QVERIFY(b.tokenEntryName().contains(u"127.0.0.1:4100"_qs));
        QVERIFY(a.tokenEntryName() != b.tokenEntryName());
    }
};

QTEST_APPLESS_MAIN(AppSettingsTest)
#include "app_settings_test.moc"
