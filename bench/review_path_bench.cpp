// The whole path of a voucher review in the real window: from asking the back office for a period's
// listing (50,000 vouchers, 17 MB of JSON) to the list's first frame with rows, and a keystroke in the
// review's search, each beside the same on a period of two vouchers. The stand-ins (back office and Tally)
// run in a process of their own, so this process's CPU time is the application's alone.
//
// Counters: wall time to the first frame, this process's CPU over it, the longest the window went without
// drawing; per keystroke (a letter typed, then taken back), key to frame and the GUI thread's CPU.
#include "app/app_shell.h"
#include "app/modules/details/controllers/details_controller.h"
#include "app/modules/vouchers/controllers/vouchers_controller.h"
#include "app/routes/navigator.h"
#include "app/services/store/local_storage_service.h"
#include "sandbox/backoffice_stand_in.h"
#include "sandbox/tally_stand_in.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "app/utils/task.h"

#include <benchmark/benchmark.h>

#include "proc_status.h"
#include "stand_ins_process.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

Q_IMPORT_QML_PLUGIN(CorvanePlugin)

namespace {

constexpr int bigPeriod = 50000;

// July 2024: 50,000 sales vouchers over five parties and three staff; August: two.
sandbox::BackOffice business()
{
    sandbox::BackOffice office = sandbox::BackOffice::demo();
    sandbox::ordered_json vouchers = sandbox::ordered_json::array();
    for (int i = 0; i < bigPeriod + 2; ++i) {
        const bool august = i >= bigPeriod;
        vouchers.push_back(
            {{"id", 100000 + i},
             {"voucher_type_id", 1},
             {"voucher_number", "S" + std::to_string(i + 1)},
             {"voucher_date", QDate(2024, august ? 8 : 7, 1 + i % 31).toString(Qt::ISODate).toStdString()},
             {"debit_ledger_id", 3 + i % 2},
             {"credit_ledger_id", 2},
             {"amount", std::to_string(100 + i % 9000) + ".50"},
             {"user_id", 1 + i % 2},
             {"tally_guid", nullptr},
             {"tally_alter_id", nullptr}});
    }
    office.companies.front().vouchers = std::move(vouchers);
    return office;
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool until(const std::function<bool()> &condition, const char *what, int ms = 120000)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > ms) {
            std::fprintf(stderr, "gave up waiting for %s\n", what);
            return false;
        }
        wait(1); // sleeps in the event loop: waiting costs no CPU
    }
    return true;
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The stand-ins' process and a signed-in window on the demo company's voucher form.
struct Review {
    QProcess server;
    QTemporaryDir profile;
    std::unique_ptr<AppShell> shell;
    DetailsController *form = nullptr;

    Review()
    {
        const StandInsAddress address = startStandIns(server, 300000);
        ShellOptions options{AppSettings::defaults(), profile.filePath(QStringLiteral("settings.json"))};
        options.settings.syncBaseUrl = address.syncBaseUrl;
        options.settings.erpBaseUrl = address.erpBaseUrl;
        QFile store(options.storePath);
        store.open(QIODevice::WriteOnly);
        store.write("{\"CURRENT_USER\":{\"name\":\"Asha Verma\",\"token\":\"" + address.token + "\"}}");
        store.close();
        shell = std::make_unique<AppShell>(options);
        QCoro::waitFor(shell->openStore());
        shell->start();
        shell->window()->resize(1280, 800);
        until([this] { return shell->navigator().currentRoute() == QLatin1String("/home"); },
              "the companies");
        shell->registry().find<LocalStorageService>()->setTallyPort(QStringLiteral("BK-DEMO-1"),
                                                                    address.tallyPort);
        shell->navigator().push(QStringLiteral("/details"), QStringLiteral("BK-DEMO-1"));
        until([this] { return shell->navigator().currentRoute() == QLatin1String("/details"); }, "the form");
        form = qobject_cast<DetailsController *>(shell->navigator().currentController());
        until([this] { return form && !form->isLoading(); }, "the form to load");
    }

    ~Review()
    {
        shell.reset();
        server.closeWriteChannel();
        server.waitForFinished(10000);
    }

    VouchersController *vouchers() const
    {
        return qobject_cast<VouchersController *>(shell->navigator().currentController());
    }

    // A visible item of that name (a page or a row is in the visual tree, not always the object tree).
    QQuickItem *shown(const QString &name) const
    {
        const std::function<QQuickItem *(QQuickItem *)> find = [&](QQuickItem *item) -> QQuickItem * {
            for (QQuickItem *child : item->childItems()) {
                if (!child->isVisible())
                    continue;
                if (child->objectName() == name)
                    return child;
                if (QQuickItem *found = find(child))
                    return found;
            }
            return nullptr;
        };
        return find(shell->window()->contentItem());
    }
    QQuickItem *firstRow() const { return shown(QStringLiteral("voucherRow_0")); }

    void back()
    {
        shell->navigator().back();
        until([this] { return shell->navigator().currentRoute() == QLatin1String("/details"); },
              "the way back");
        wait(300);
    }

    // Until the next frame is on screen; ms since started.
    double nextFrame(const QElapsedTimer &started)
    {
        bool swapped = false;
        const QMetaObject::Connection frame =
            QObject::connect(shell->window(), &QQuickWindow::frameSwapped, [&] { swapped = true; });
        shell->window()->update();
        until([&] { return swapped; }, "a frame", 10000);
        QObject::disconnect(frame);
        return started.nsecsElapsed() / 1e6;
    }
};

// One window for every benchmark, closed before the application is.
std::unique_ptr<Review> shared;

Review &review()
{
    if (!shared)
        shared = std::make_unique<Review>();
    return *shared;
}

// month: 7 for the 50,000 vouchers, 8 for two.
void opens(benchmark::State &state, int month)
{
    Review &r = review();
    double cpu = 0, wall = 0, stall = 0;
    for (auto _ : state) {
        r.form->setVoucherTypeId(QStringLiteral("1"));
        r.form->setFrom(QDate(2024, month, 1));
        r.form->setTo(QDate(2024, month, 31));
        QElapsedTimer started, sinceTick;
        started.start();
        sinceTick.start();
        // The longest the event loop went without running a 1 ms timer: the window could not draw.
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            stall = std::max(stall, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        tick.start();
        const double cpuBefore = processCpuMs();
        r.form->view();
        // The first frame drawn with the list's first row in it.
        bool shown = false;
        const QMetaObject::Connection frame =
            QObject::connect(r.shell->window(), &QQuickWindow::frameSwapped, [&] {
                if (!shown && r.firstRow()) {
                    shown = true;
                    wall = started.nsecsElapsed() / 1e6;
                    cpu = processCpuMs() - cpuBefore;
                }
            });
        until([&] { return shown; }, "the first row");
        QObject::disconnect(frame);
        tick.stop();
        state.SetIterationTime(wall / 1e3);
        state.PauseTiming();
        r.back();
        state.ResumeTiming();
    }
    state.counters["wall_ms"] = wall;
    state.counters["cpu_ms"] = cpu;
    state.counters["gui_stall_ms"] = stall;
}

void BM_ReviewOpens50000(benchmark::State &state)
{
    opens(state, 7);
}
void BM_ReviewOpens2(benchmark::State &state)
{
    opens(state, 8);
}

// A letter typed in the search and taken back, each timed from the key to the frame showing it.
void keystrokes(benchmark::State &state, int month)
{
    Review &r = review();
    r.form->setVoucherTypeId(QStringLiteral("1"));
    r.form->setFrom(QDate(2024, month, 1));
    r.form->setTo(QDate(2024, month, 31));
    r.form->view();
    until([&] { return r.vouchers() && r.firstRow(); }, "the review");
    wait(500);
    QQuickItem *search = r.shown(QStringLiteral("voucherSearch"));
    if (!search) {
        state.SkipWithError("no search field");
        return;
    }
    QMetaObject::invokeMethod(search, "focusInput");
    const auto press = [&](Qt::Key key, const QString &text) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QGuiApplication::sendEvent(r.shell->window(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QGuiApplication::sendEvent(r.shell->window(), &up);
    };
    double gui = 0;
    int keys = 0;
    for (auto _ : state) {
        double took = 0;
        for (const bool typing : {true, false}) {
            QElapsedTimer started;
            started.start();
            r.nextFrame(started); // nothing left to draw
            started.restart();
            const double guiBefore = threadCpuMs();
            if (typing)
                press(Qt::Key_A, QStringLiteral("a"));
            else
                press(Qt::Key_Backspace, QString());
            took += r.nextFrame(started);
            gui += threadCpuMs() - guiBefore;
            ++keys;
        }
        state.SetIterationTime(took / 2e3);
    }
    state.counters["gui_cpu_ms_per_key"] = gui / keys;
    r.back();
}

void BM_Keystroke50000(benchmark::State &state)
{
    keystrokes(state, 7);
}
void BM_Keystroke2(benchmark::State &state)
{
    keystrokes(state, 8);
}

BENCHMARK(BM_ReviewOpens2)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReviewOpens50000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keystroke2)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keystroke50000)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--serve") == 0) {
        QCoreApplication app(argc, argv);
        return serveStandIns(business());
    }
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shared.reset();
    return 0;
}
