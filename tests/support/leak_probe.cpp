// Leaks twice on purpose, once from main and once from a timer run by the event loop, so the test run
// can show that the leak check sees leaks of ours wherever they happen.
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

volatile void *sink = nullptr;

[[gnu::noinline]] void leakFromMain()
{
    sink = new char[24];
    sink = nullptr;
}

[[gnu::noinline]] void leakFromTheEventLoop()
{
    sink = new char[48];
    sink = nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    leakFromMain();
    QTimer::singleShot(0, &app, [&app] {
        leakFromTheEventLoop();
        app.quit();
    });
    return app.exec();
}
