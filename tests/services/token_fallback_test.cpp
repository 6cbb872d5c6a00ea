#include "app/services/store/local_storage_service.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/utils/task.h"

// Run with a session bus address that leads nowhere: there is no protected storage at all.
class TokenFallbackTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutProtectedStorageTheTokenStaysInMemoryOnly()
    {
        // The whole profile in one folder: the settings document and whatever else the application might
        // write under the user's home, config, data or cache folders.
        QTemporaryDir dir;
        for (const char *variable :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const QString folder = dir.filePath(QString::fromLatin1(variable));
            QVERIFY(QDir().mkpath(folder));
            qputenv(variable, folder.toUtf8());
        }
        const QString path = dir.filePath(u"XDG_DATA_HOME/corvane/settings.json"_qs);
        {
            LocalStorageService storage(u"1.0.9"_qs, path, u"Corvane Sync fallback test"_qs);
            QSignalSpy told(&storage, &LocalStorageService::protectedStorageUnavailable);
            QCoro::waitFor(storage.init());

            storage.setUser(User{u"Ravi"_qs, u"memory-only-token"_qs});
            QCoro::waitFor(storage.tokenSettled());
            QVERIFY(!storage.protectedStorageAvailable());
            QCOMPARE(storage.accessToken(), u"memory-only-token"_qs);

            storage.setUser(User{u"Ravi"_qs, u"second-token"_qs});
            QCoro::waitFor(storage.tokenSettled());
            QCOMPARE(told.count(), 1);
            QVERIFY(!told.first().first().toString().isEmpty());
            storage.box().waitForSaved();
        }
        // No file anywhere in the profile holds either token, in UTF-8 or in UTF-16.
        int files = 0;
        QDirIterator all(dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (all.hasNext()) {
            QFile file(all.next());
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            const QByteArray bytes = file.readAll();
            for (const QString &token : {u"memory-only-token"_qs, u"second-token"_qs}) {
                const QByteArray utf16(reinterpret_cast<const char *>(token.utf16()), token.size() * 2);
                QVERIFY2(!bytes.contains(token.toUtf8()) && !bytes.contains(utf16),
                         qPrintable(file.fileName()));
            }
            ++files;
        }
        QVERIFY(files > 0);
        QFile settings(path);
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("Ravi"));

        LocalStorageService nextRun(u"1.0.9"_qs, path, u"Corvane Sync fallback test"_qs);
        QCoro::waitFor(nextRun.init());
        QVERIFY(!nextRun.isLoggedIn());
    }
};

QTEST_GUILESS_MAIN(TokenFallbackTest)
#include "token_fallback_test.moc"
