// Keeps a sign-in the way the application does (user in the settings store, token in protected
// storage), or reads it back: `sign_in_probe STORE keep TOKEN` / `sign_in_probe STORE read`.
// Prints the token read, or "unavailable" when there is no protected storage.
#include "app/services/store/local_storage_service.h"

#include <QCoreApplication>

#include "app/utils/task.h"

#include <cstdio>

namespace {

Task<int> run(QString store, QString command, QString token)
{
    LocalStorageService storage(u"1.0.9"_qs, store, u"Corvane Sync demo probe"_qs);
    auto awaited = storage.init();
    co_await awaited;
    if (command == u"keep") {
        storage.setUser(User{u"Asha Verma"_qs, token});
        auto awaited = storage.tokenSettled();
        co_await awaited;
    }
    if (!storage.protectedStorageAvailable()) {
        std::puts("unavailable");
        co_return 1;
    }
    std::puts(qPrintable(storage.accessToken()));
    co_return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    return QCoro::waitFor(run(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                              argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString()));
}
