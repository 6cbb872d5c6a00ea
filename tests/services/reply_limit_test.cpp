// A reply larger than the limit is stopped as soon as it passes it, wherever its bytes are: against a
// server in a process of its own that writes an endless chunked reply as fast as the socket takes it,
// the process's peak memory stays within 1.5 times the limit and 100 MB more, for every kind of request of
// both connectors.
#include "app/services/backoffice/tally_service.h"
#include "app/services/store/local_storage_service.h"
#include "app/services/tally/tally_client.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include "support/await_failure.h"

#include "app/utils/task.h"

#include <functional>

namespace {

constexpr qint64 limitMiB = 64;

// The process's resident memory, now and at its peak since the peak was last reset, in bytes.
qint64 statusField(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(qstrlen(name)).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace

class ReplyLimitTest : public QObject {
    Q_OBJECT

private:
    QProcess m_server;
    int m_port = 0;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // Each reply ends by itself after 2 GiB: far past the limit, and what the program would have held
        // without one.
        m_server.start(QStringLiteral(CORVANE_ENDLESS_SERVER), {QStringLiteral("2048")});
        QVERIFY(m_server.waitForStarted());
        QVERIFY(m_server.waitForReadyRead(10000));
        m_port = m_server.readLine().trimmed().toInt();
        QVERIFY(m_port > 0);
    }

    void cleanupTestCase()
    {
        m_server.closeWriteChannel();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
    }

    void anEndlessReplyIsStoppedAtTheLimit_data()
    {
        QTest::addColumn<QString>("request");
        for (const char *request :
             {"Tally export", "Tally import", "ZELVO listing (JSON)", "ZELVO voucher XML (form)",
              "ZELVO import (streamed write)", "ZELVO references (JSON write)"})
            QTest::newRow(request) << QString::fromLatin1(request);
    }
    void anEndlessReplyIsStoppedAtTheLimit()
    {
        QFETCH(QString, request);
        LocalStorageService storage(u"1.0.9"_qs, m_dir.filePath(QUuid::createUuid().toString() + u".json"_qs),
                                    u"Corvane Sync test "_qs + QUuid::createUuid().toString());
        storage.setUser(User{u"Asha Verma"_qs, u"token-1"_qs});
        AppSettings settings = AppSettings::defaults();
        settings.syncBaseUrl = QUrl(u"http://127.0.0.1:%1/api/"_qs.arg(m_port));
        settings.erpBaseUrl = QUrl(u"http://127.0.0.1:%1/api/sync-panel/"_qs.arg(m_port));
        settings.maxReplyMiB = limitMiB;
        TallyService office(settings, storage);
        TallyClient tally(m_port);
        tally.setMaxReplyBytes(limitMiB * 1024 * 1024);

        std::function<std::optional<QString>()> run;
        const auto tallyFailure = [](auto task) -> std::optional<QString> {
            const auto error = failureOf<TallyException>(std::move(task));
            return error ? std::optional<QString>(error->message()) : std::nullopt;
        };
        const auto officeFailure = [](auto task) -> std::optional<QString> {
            const auto error = failureOf<ApiException>(std::move(task));
            return error ? std::optional<QString>(error->message()) : std::nullopt;
        };
        const QString key = u"BK-DEMO-1"_qs;
        if (request == u"Tally export")
            run = [&] {
                return tallyFailure(tally.exportVoucherRegister({2024, 4, 1}, {2025, 3, 31}, u"Sales"_qs));
            };
        else if (request == u"Tally import")
            run = [&] { return tallyFailure(tally.import(u"<ENVELOPE/>"_qs)); };
        else if (request == u"ZELVO listing (JSON)")
            run = [&] { return officeFailure(office.getVoucherTypes(key)); };
        else if (request == u"ZELVO voucher XML (form)")
            run = [&] {
                return officeFailure(office.getVoucherXml(u"1"_qs, u"2024-06-01"_qs, u"2024-06-30"_qs, key));
            };
        else if (request == u"ZELVO import (streamed write)")
            run = [&] {
                return officeFailure(office.importVouchers(key, u"Sales"_qs, QByteArray(4096, 'x')));
            };
        else
            run = [&] {
                auto voucher = std::make_shared<Voucher>();
                voucher->id = 1;
                voucher->tallyGuid = u"guid-1"_qs;
                return officeFailure(office.sendGuidToZelvo(key, {voucher}));
            };

        QTest::qWait(50); // what earlier rows let go is gone
        const qint64 before = statusField("VmRSS:");
        resetPeak();
        QElapsedTimer clock;
        clock.start();
        const std::optional<QString> failure = run();
        const qint64 peak = statusField("VmHWM:");
        QVERIFY(failure);
        QVERIFY2(failure->contains(u"larger than %1 MiB"_qs.arg(limitMiB)), qPrintable(*failure));
        const qint64 bound = limitMiB * 1024 * 1024 * 3 / 2 + 100LL * 1024 * 1024;
        qInfo("%s: peak %lld MB over the %lld MB held before, stopped after %lld ms", qPrintable(request),
              (peak - before) / (1024 * 1024), before / (1024 * 1024), clock.elapsed());
        QVERIFY2(peak - before <= bound,
                 qPrintable(u"peak %1 MB over what was held before"_qs.arg((peak - before) / (1024 * 1024))));
        QCoro::waitFor(storage.tokenSettled());
    }
};

QTEST_GUILESS_MAIN(ReplyLimitTest)
#include "reply_limit_test.moc"
