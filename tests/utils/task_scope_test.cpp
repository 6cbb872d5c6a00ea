#include "app/routes/route_controller.h"
#include "app/services/sync/auto_sync.h"
#include "app/services/tally/tally_client.h"
#include "app/utils/detached.h"
#include "app/utils/task_scope.h"
#include "app/utils/worker.h"
#include "support/await_failure.h"

#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTimer>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// What happened, kept outside the owner so it can be read after the owner is gone.
struct Record {
    bool written = false;
    bool continued = false;
    QString failure;
};

// A write that must complete whatever happens to the screen that started it.
Task<int> write(Record &record, bool fail)
{
    auto waiting = QCoro::sleepFor(30ms);
    co_await waiting;
    if (fail)
        throw std::runtime_error("write refused");
    record.written = true;
    co_return 7;
}

class Screen : public RouteController {
public:
    explicit Screen(Record &record)
        : m_record(record)
    {
    }

    Task<> save(bool fail)
    {
        try {
            auto writing = scope()(write(m_record, fail));
            const int value = co_await writing;
            m_value = value;
            m_record.continued = true;
        } catch (const std::exception &e) {
            // Touches the screen: must never run for a screen that has gone.
            m_failure = QString::fromUtf8(e.what());
            m_record.failure = m_failure;
        }
    }

    int m_value = 0;
    QString m_failure;

private:
    Record &m_record;
};

// Keeps what the user was told.
class Told : public UserFeedback {
public:
    QList<Notification> notes;
    void notify(const Notification &notification) override { notes.append(notification); }
    void dismiss() override {}
    Task<bool> confirm(Confirmation) override { co_return false; }
    Task<> showImportResult(const TallyImportResult &) override { co_return; }
};

// ended is set as the step finishes, however it finishes.
Task<> failingStep(int kind, bool &ended)
{
    const auto ending = qScopeGuard([&ended] { ended = true; });
    auto waiting = QCoro::sleepFor(10ms);
    co_await waiting;
    if (kind == 0)
        throw std::logic_error("the list was empty");
    if (kind == 1)
        throw 42; // not even an exception class
    if (kind == 2)
        throw ScopeEnded{};
}

// An automatic sync whose preparation, before any line, fails with `failure` (0: an exception, 1: something
// that is not one).
class FailingRun : public SyncRun {
public:
    explicit FailingRun(int failure)
        : SyncRun({}, u"BK-1"_qs, TallyClient(9), QDate(2024, 6, 1), QDate(2024, 6, 30))
        , m_failure(failure)
    {
    }

protected:
    QStringList labels() const override { return {u"Sales"_qs, u"Receipt"_qs}; }
    Task<> beforeLines() override
    {
        auto waiting = QCoro::sleepFor(10ms);
        co_await waiting;
        if (m_failure == 0)
            throw std::runtime_error("the company folder cannot be read");
        throw 42;
    }
    Task<> syncType(int) override { co_return; }

private:
    int m_failure;
};

} // namespace

class TaskScopeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aLiveOwnerGetsTheResultAndTheFailure()
    {
        Record record;
        Screen screen(record);
        QCoro::waitFor(screen.save(false));
        QVERIFY(record.written);
        QVERIFY(record.continued);
        QCOMPARE(screen.m_value, 7);

        Record refused;
        Screen other(refused);
        QCoro::waitFor(other.save(true));
        QCOMPARE(other.m_failure, u"write refused"_qs);
    }

    void theWriteCompletesButNothingResumesOnAClosedOrDestroyedOwner_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::addColumn<bool>("destroy");
        QTest::newRow("closed, write succeeds") << false << false;
        QTest::newRow("destroyed, write succeeds") << false << true;
        QTest::newRow("destroyed, write fails") << true << true;
    }

    void theWriteCompletesButNothingResumesOnAClosedOrDestroyedOwner()
    {
        QFETCH(bool, fail);
        QFETCH(bool, destroy);
        Record record;
        auto screen = std::make_unique<Screen>(record);
        // Started from the screen, as a press in QML would, and let go here only to show what a left
        // screen does to it.
        static_cast<void>(screen->save(fail));
        screen->close();
        QVERIFY(screen->scope().stopToken().stop_requested());
        if (destroy)
            screen.reset(); // under ASan a resumed coroutine would touch freed memory here
        QTest::qWait(100);
        QCOMPARE(record.written, !fail);
        QVERIFY(!record.continued);
        QVERIFY(record.failure.isEmpty());
    }

    // A press in QML starts a task nobody awaits: what its own handlers did not expect is still told.
    void aTaskNobodyAwaitsStillReportsItsFailure_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("told");
        QTest::newRow("an exception") << 0 << u"the list was empty"_qs;
        QTest::newRow("something else") << 1 << u"an error of an unknown kind"_qs;
        QTest::newRow("the screen was left") << 2 << QString();
        QTest::newRow("no failure") << 3 << QString();
    }
    void aTaskNobodyAwaitsStillReportsItsFailure()
    {
        QFETCH(int, kind);
        QFETCH(QString, told);
        Told feedback;
        if (!told.isEmpty())
            QTest::ignoreMessage(
                QtWarningMsg, qPrintable(u"A task ended with a failure nobody handled: \"%1\""_qs.arg(told)));
        bool ended = false;
        detach(failingStep(kind, ended), &feedback);
        // What detach does with the end happens as the step ends.
        QTRY_VERIFY(ended);
        if (told.isEmpty()) {
            QVERIFY(feedback.notes.isEmpty());
            return;
        }
        QCOMPARE(feedback.notes.size(), 1);
        QCOMPARE(feedback.notes.first().title, u"Something went wrong"_qs);
        QCOMPARE(feedback.notes.first().message, told);
        QCOMPARE(feedback.notes.first().kind, Notification::Kind::error);
    }

    // A sync started as its screen starts it: a failure before its first line reaches the user (on every
    // line when it is an error the run can word, from detach otherwise), and the run ends either way.
    void aSyncThatFailsBeforeItsFirstLineEnds_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("onLines");
        QTest::addColumn<QString>("told");
        QTest::newRow("an exception") << 0 << u"the company folder cannot be read"_qs << QString();
        QTest::newRow("something else") << 1 << SyncRun::stoppedText() << u"an error of an unknown kind"_qs;
    }
    void aSyncThatFailsBeforeItsFirstLineEnds()
    {
        QFETCH(int, failure);
        QFETCH(QString, onLines);
        QFETCH(QString, told);
        Told feedback;
        auto run = std::make_shared<FailingRun>(failure);
        QSignalSpy running(run.get(), &SyncRun::runningChanged);
        if (!told.isEmpty())
            QTest::ignoreMessage(
                QtWarningMsg, qPrintable(u"A task ended with a failure nobody handled: \"%1\""_qs.arg(told)));
        detach(SyncRun::start(run), &feedback);
        QVERIFY(run->isRunning());
        QTRY_COMPARE(running.size(), 2);
        QVERIFY(!run->isRunning());
        QCOMPARE(run->rows().size(), 2);
        for (const SyncRow &row : run->rows()) {
            QCOMPARE(row.state, SyncState::failed);
            QCOMPARE(row.detail, onLines);
        }
        QCOMPARE(feedback.notes.size(), told.isEmpty() ? 0 : 1);
        if (!told.isEmpty())
            QCOMPARE(feedback.notes.first().message, told);
    }

    void theWorkerHandsOnFailuresUnchanged()
    {
        auto failing = Worker::run([]() -> int { throw std::out_of_range("no such row"); });
        const auto error = failureOf<std::out_of_range>(std::move(failing));
        QVERIFY(error);
        QCOMPARE(QByteArray(error->what()), QByteArray("no such row"));
        QCOMPARE(QCoro::waitFor(Worker::run([] { return 6 * 7; })), 42);

        // Tally's helper keeps its own mapping on top.
        auto reading = TallyClient::offThread([]() -> int { throw std::out_of_range("no such row"); });
        const auto tally = failureOf<TallyException>(std::move(reading));
        QVERIFY(tally);
        QCOMPARE(tally->message(), TallyClient::unexpected(u"no such row"_qs).message());
    }
};

QTEST_GUILESS_MAIN(TaskScopeTest)
#include "task_scope_test.moc"
