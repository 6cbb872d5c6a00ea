// The voucher review as the user meets it, in the real window (the application's own shell, its QML, its
// renderer): Enter pressed on "View vouchers" for a period of 50,000 vouchers (17 MB of JSON) to the first
// frame with rows, keystrokes in the review's search (the first after opening and the warm ones), five
// open/Back cycles, and the busy indicator while the back office takes its time, each beside the same on a
// period of two vouchers or an idle window. The stand-ins (back office and Tally) run in a process of their
// own; every CPU figure is this process's, all its threads (the GUI thread, the render thread, the
// workers), as the operating system counts it.
//
// Goals: the 50,000-voucher review opens in at most 1 s of CPU once the listing has arrived; every
// keystroke, the first after opening included, at most 16 ms of CPU more than on the 2-row list; after five
// open/Back cycles, resident memory within 50 MB of where it started; a busy indicator at most 5% of a
// core. Run it under xvfb-run (the default renderer there), and again with QT_QUICK_BACKEND=software; it
// prints each goal's figure at the end.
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
#include <QLoggingCategory>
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
#include <functional>
#include <map>
#include <memory>
#include <string>

Q_IMPORT_QML_PLUGIN(CorvanePlugin)

namespace {

constexpr int bigPeriod = 50000;
constexpr int bigMonth = 7;   // July 2024: 50,000 sales vouchers over five parties and three staff
constexpr int smallMonth = 8; // August: two
constexpr int slowMonth = 9;  // September: none, and the back office takes 12 s to say so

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
             {"voucher_date",
              QDate(2024, august ? smallMonth : bigMonth, 1 + i % 31).toString(Qt::ISODate).toStdString()},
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

void slowSeptember(sandbox::BackOfficeStandIn &office)
{
    sandbox::BackOfficeStandIn::Fault slow(0, std::string(), "application/json", 12000);
    slow.whenBodyHas = "2024-09-01";
    office.setFault("getVouchers", slow);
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

double residentMB()
{
    return statusKilobytes("VmRSS:") / 1024;
}

// The process's CPU when the transport had the listing's whole reply (its debug line for the path).
double listingArrivedCpu = -1;
QtMessageHandler shownElsewhere = nullptr;

void watchReplies(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg && context.category && std::strcmp(context.category, "corvane.api") == 0) {
        if (message.contains(QLatin1String("/getVouchers\"")))
            listingArrivedCpu = processCpuMs();
        return;
    }
    shownElsewhere(type, context, message);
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
        wait(500);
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

    void press(Qt::Key key, const QString &text = {})
    {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QGuiApplication::sendEvent(shell->window(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QGuiApplication::sendEvent(shell->window(), &up);
    }

    // The period on the form, the keyboard on "View vouchers" (nothing left to draw); Enter is then the
    // user's press.
    bool ready(int month)
    {
        form->setVoucherTypeId(QStringLiteral("1"));
        // (A first day after the last is not taken: the period is widened first.)
        form->setFrom(QDate(2024, 1, 1));
        form->setTo(QDate(2024, month, month == slowMonth ? 30 : 31));
        form->setFrom(QDate(2024, month, 1));
        QQuickItem *view = shown(QStringLiteral("viewVouchers"));
        if (!view)
            return false;
        view->forceActiveFocus(Qt::TabFocusReason);
        QElapsedTimer settle;
        settle.start();
        nextFrame(settle);
        return true;
    }

    void back()
    {
        shell->navigator().back();
        until([this] { return shell->navigator().currentRoute() == QLatin1String("/details"); },
              "the way back");
        wait(300);
    }

    // Until the next frame is on screen (told on this thread); ms since started.
    double nextFrame(const QElapsedTimer &started)
    {
        bool swapped = false;
        const QMetaObject::Connection frame = QObject::connect(shell->window(), &QQuickWindow::frameSwapped,
                                                               shell->window(), [&] { swapped = true; });
        shell->window()->update();
        until([&] { return swapped; }, "a frame", 10000);
        QObject::disconnect(frame);
        return started.nsecsElapsed() / 1e6;
    }

    struct Opened {
        double wallMs = 0;
        double cpuMs = 0;             // Enter to the first frame with rows
        double afterListingCpuMs = 0; // the listing's reply in to the first frame with rows
        double stallMs = 0;           // the longest the event loop went without running a 1 ms timer
    };

    // Enter on "View vouchers" to the first frame drawn with the list's first row in it.
    std::optional<Opened> open(int month)
    {
        if (!ready(month))
            return std::nullopt;
        Opened opened;
        QElapsedTimer started, sinceTick;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            opened.stallMs = std::max(opened.stallMs, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        bool shownRow = false;
        double frameCpu = 0;
        const QMetaObject::Connection frame =
            QObject::connect(shell->window(), &QQuickWindow::frameSwapped, shell->window(), [&] {
                if (!shownRow && firstRow()) {
                    shownRow = true;
                    frameCpu = processCpuMs();
                    opened.wallMs = started.nsecsElapsed() / 1e6;
                }
            });
        listingArrivedCpu = -1;
        started.start();
        sinceTick.start();
        tick.start();
        const double cpuBefore = processCpuMs();
        press(Qt::Key_Return);
        const bool arrived = until([&] { return shownRow; }, "the first row");
        QObject::disconnect(frame);
        tick.stop();
        if (!arrived || listingArrivedCpu < 0)
            return std::nullopt;
        opened.cpuMs = frameCpu - cpuBefore;
        opened.afterListingCpuMs = frameCpu - listingArrivedCpu;
        return opened;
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

// Figures kept for the summary at the end.
std::map<std::string, double> figures;

void opens(benchmark::State &state, int month, const std::string &name)
{
    Review &r = review();
    double cpu = 0, afterListing = 0, wall = 0, stall = 0, worstAfterListing = 0;
    for (auto _ : state) {
        const std::optional<Review::Opened> opened = r.open(month);
        if (!opened) {
            state.SkipWithError("the review did not open");
            return;
        }
        state.SetIterationTime(opened->wallMs / 1e3);
        cpu += opened->cpuMs;
        afterListing += opened->afterListingCpuMs;
        worstAfterListing = std::max(worstAfterListing, opened->afterListingCpuMs);
        wall += opened->wallMs;
        stall = std::max(stall, opened->stallMs);
        state.PauseTiming();
        r.back();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["wall_ms"] = wall / n;
    state.counters["cpu_ms"] = cpu / n;
    state.counters["after_listing_cpu_ms"] = afterListing / n;
    state.counters["worst_after_listing_cpu_ms"] = worstAfterListing;
    state.counters["gui_stall_ms"] = stall;
    figures[name + "_after_listing"] = worstAfterListing;
    figures[name + "_cpu"] = cpu / n;
}

void BM_ReviewOpens50000(benchmark::State &state)
{
    opens(state, bigMonth, "open50000");
}
void BM_ReviewOpens2(benchmark::State &state)
{
    opens(state, smallMonth, "open2");
}

// Each iteration opens the review, waits half a second as a person would, and types in its search: the
// first key after opening, then letters typed and taken back; each from the key to the frame showing it.
void keystrokes(benchmark::State &state, int month, const std::string &name)
{
    Review &r = review();
    double first = 0, warm = 0, worstFirst = 0, worstWarm = 0;
    int warmKeys = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!r.open(month)) {
            state.SkipWithError("the review did not open");
            return;
        }
        wait(500);
        QQuickItem *search = r.shown(QStringLiteral("voucherSearch"));
        if (!search) {
            state.SkipWithError("no search field");
            return;
        }
        QMetaObject::invokeMethod(search, "focusInput");
        state.ResumeTiming();
        double took = 0;
        for (int key = 0; key < 11; ++key) {
            QElapsedTimer started;
            started.start();
            r.nextFrame(started); // nothing left to draw
            started.restart();
            const double cpuBefore = processCpuMs();
            if (key % 2 == 0)
                r.press(Qt::Key_A, QStringLiteral("a"));
            else
                r.press(Qt::Key_Backspace);
            took += r.nextFrame(started);
            const double cpu = processCpuMs() - cpuBefore;
            if (key == 0) {
                first += cpu;
                worstFirst = std::max(worstFirst, cpu);
            } else {
                warm += cpu;
                worstWarm = std::max(worstWarm, cpu);
                ++warmKeys;
            }
        }
        state.SetIterationTime(took / 11e3);
        state.PauseTiming();
        r.back();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["first_key_cpu_ms"] = first / n;
    state.counters["warm_key_cpu_ms"] = warmKeys ? warm / warmKeys : 0;
    state.counters["worst_first_key_cpu_ms"] = worstFirst;
    state.counters["worst_warm_key_cpu_ms"] = worstWarm;
    figures[name + "_first"] = first / n;
    figures[name + "_warm"] = warmKeys ? warm / warmKeys : 0;
}

void BM_Keystroke50000(benchmark::State &state)
{
    keystrokes(state, bigMonth, "key50000");
}
void BM_Keystroke2(benchmark::State &state)
{
    keystrokes(state, smallMonth, "key2");
}

// Five times: the 50,000-voucher review opened and left; resident memory once each page has gone and the
// window has had a second to let go, against what it was before the first.
void BM_OpenBackFiveTimes50000(benchmark::State &state)
{
    Review &r = review();
    double start = 0, afterFirst = 0, afterLast = 0, highest = 0;
    for (auto _ : state) {
        wait(1000);
        start = residentMB();
        for (int cycle = 1; cycle <= 5; ++cycle) {
            if (!r.open(bigMonth)) {
                state.SkipWithError("the review did not open");
                return;
            }
            highest = std::max(highest, residentMB());
            r.back();
            wait(1000);
            (cycle == 1 ? afterFirst : afterLast) = residentMB();
        }
    }
    state.counters["rss_start_MB"] = start;
    state.counters["rss_after_1_MB"] = afterFirst;
    state.counters["rss_after_5_MB"] = afterLast;
    state.counters["rss_open_MB"] = highest;
    state.counters["growth_MB"] = afterLast - start;
    figures["memory_growth"] = afterLast - start;
}

// CPU of the window over four seconds, as a share of one core: idle on the form, and with "View vouchers"
// turning its busy ring while the back office takes its time.
double coreShareOver(int ms)
{
    const double before = processCpuMs();
    wait(ms);
    return (processCpuMs() - before) / ms;
}

void BM_FormIdle(benchmark::State &state)
{
    Review &r = review();
    double share = 0;
    for (auto _ : state) {
        r.ready(smallMonth);
        wait(500);
        share = coreShareOver(4000);
        state.SetIterationTime(4);
    }
    state.counters["core_percent"] = share * 100;
    figures["idle"] = share * 100;
}

void BM_BusyIndicator(benchmark::State &state)
{
    Review &r = review();
    double share = 0;
    for (auto _ : state) {
        if (!r.ready(slowMonth)) {
            state.SkipWithError("no form");
            return;
        }
        r.press(Qt::Key_Return);
        wait(500);
        if (!r.form->isFetching()) {
            state.SkipWithError("the form is not fetching");
            return;
        }
        share = coreShareOver(4000);
        state.SetIterationTime(4);
        state.PauseTiming();
        until([&] { return !r.form->isFetching(); }, "the slow listing", 30000);
        if (r.shell->navigator().currentRoute() != QLatin1String("/details"))
            r.back(); // the period's empty review
        state.ResumeTiming();
    }
    state.counters["core_percent"] = share * 100;
    figures["busy"] = share * 100;
}

BENCHMARK(BM_OpenBackFiveTimes50000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReviewOpens2)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReviewOpens50000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keystroke2)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keystroke50000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormIdle)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyIndicator)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

void printGoals()
{
    const auto has = [](std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (!figures.count(name))
                return false;
        }
        return true;
    };
    std::printf("\nGoals on the real path (this process, every thread):\n");
    if (has({"open50000_after_listing"}))
        std::printf(
            "  50,000-voucher review, listing in to rows drawn: %.0f ms CPU at worst (goal <= 1000)\n",
            figures["open50000_after_listing"]);
    if (has({"key50000_first", "key2_first", "key50000_warm", "key2_warm"}))
        std::printf("  keystroke over the 2-row list: first after opening %+.1f ms, warm %+.1f ms (goal <= "
                    "16)\n",
                    figures["key50000_first"] - figures["key2_first"],
                    figures["key50000_warm"] - figures["key2_warm"]);
    if (has({"memory_growth"}))
        std::printf("  resident memory after five open/Back cycles: %+.1f MB (goal <= 50)\n",
                    figures["memory_growth"]);
    if (has({"busy", "idle"}))
        std::printf("  busy indicator: %.1f%% of a core, %.1f%% above the idle form (goal <= 5)\n",
                    figures["busy"], figures["busy"] - figures["idle"]);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--serve") == 0) {
        QCoreApplication app(argc, argv);
        return serveStandIns(business(), sandbox::TallyCompany::demo(), slowSeptember);
    }
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.api.debug=true"));
    shownElsewhere = qInstallMessageHandler(watchReplies);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shared.reset();
    printGoals();
    return 0;
}
