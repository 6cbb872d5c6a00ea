#include <QProcess>
#include <QTest>

// The leak check runs with the project's suppressions and must still report leaks of ours: one made
// in main and one made from the event loop (where every screen and service of ours runs).
class LeakCheckTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void leaksOfOursAreReported()
    {
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"ASAN_OPTIONS"_qs, u"detect_leaks=1:abort_on_error=0:detect_odr_violation=0"_qs);
        environment.insert(u"LSAN_OPTIONS"_qs,
                           u"suppressions=" CORVANE_LSAN_SUPPRESSIONS u":print_suppressions=0"_qs);
        probe.setProcessEnvironment(environment);
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(QStringLiteral(CORVANE_LEAK_PROBE), {});
        QVERIFY(probe.waitForFinished(60000));
        const QByteArray output = probe.readAll();
        QVERIFY2(probe.exitCode() != 0, output.constData());
        QVERIFY2(output.contains("leakFromMain"), output.constData());
        QVERIFY2(output.contains("leakFromTheEventLoop"), output.constData());
        QVERIFY2(output.contains("72 byte(s) leaked in 2 allocation(s)"), output.constData());
    }
};

QTEST_GUILESS_MAIN(LeakCheckTest)
#include "leak_check_test.moc"
