#include "app/services/store/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// The window program started for real: a second start brings the first forward instead of opening another,
// and a killed first leaves nothing that keeps the next start from running.
class SingleInstanceTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;

    QString dataFolder() const { return m_home.filePath(u"data/Corvane/Corvane Sync"_qs); }
    void start(QProcess &process) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_qs, m_home.path());
        env.insert(u"XDG_CONFIG_HOME"_qs, m_home.filePath(u"config"_qs));
        env.insert(u"XDG_DATA_HOME"_qs, m_home.filePath(u"data"_qs));
        env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(CORVANE_SYNC_PATH), {});
        QVERIFY(process.waitForStarted());
    }
    // The first start is listening once it holds the lock and its socket is there (a killed one's socket
    // file stays behind).
    void waitUntilListening(QProcess &first) const
    {
        const QString socket = SingleInstance(dataFolder()).serverName();
        const auto holder = [this] {
            qint64 pid = 0;
            QString host, application;
            return QLockFile(QDir(dataFolder()).filePath(u"instance.lock"_qs))
                           .getLockInfo(&pid, &host, &application)
                       ? pid
                       : 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT((holder() == first.processId() && QFileInfo::exists(socket)) ||
                                     first.state() != QProcess::Running,
                                 60000);
        QCOMPARE(first.state(), QProcess::Running);
    }
    static void stop(QProcess &process)
    {
        process.kill();
        process.waitForFinished();
    }

private slots:
    void aSecondStartBringsTheFirstForward()
    {
        for (int round = 0; round < 2; ++round) {
            QProcess first;
            start(first);
            waitUntilListening(first);

            QProcess second;
            start(second);
            QVERIFY(second.waitForFinished(30000));
            QCOMPARE(second.exitCode(), 0);
            QVERIFY2(second.readAllStandardOutput().contains("already running"),
                     "the second start says why it ends");
            QCOMPARE(first.state(), QProcess::Running);

            // Killed, as a crash would end it: the next start runs the window itself.
            ::kill(pid_t(first.processId()), SIGKILL);
            first.waitForFinished();
        }

        QProcess next;
        start(next);
        waitUntilListening(next);
        QVERIFY2(!next.waitForFinished(2000), "a start after a crash keeps running");
        stop(next);
    }

    void theSameProcessClaimsOnlyOnce()
    {
        QTemporaryDir folder;
        SingleInstance first(folder.path());
        QCOMPARE(first.claim(), SingleInstance::Role::first);
        // A second claim while the first holds the lock and no event loop answers: after its patience,
        // it runs rather than wait forever.
        SingleInstance second(folder.path());
        QCOMPARE(second.claim(300), SingleInstance::Role::unsure);
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
