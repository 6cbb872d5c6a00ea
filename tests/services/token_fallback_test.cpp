#include "app/services/local_storage_service.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

// Run with a session bus address that leads nowhere: there is no protected storage at all.
class TokenFallbackTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutProtectedStorageTheTokenStaysInMemoryOnly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_qs);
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
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray onDisk = file.readAll();
        QVERIFY(!onDisk.contains("token"));
        QVERIFY(onDisk.contains("Ravi"));

        LocalStorageService nextRun(u"1.0.9"_qs, path, u"Corvane Sync fallback test"_qs);
        QCoro::waitFor(nextRun.init());
        QVERIFY(!nextRun.isLoggedIn());
    }
};

QTEST_GUILESS_MAIN(TokenFallbackTest)
#include "token_fallback_test.moc"
