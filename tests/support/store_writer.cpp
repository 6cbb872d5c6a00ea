// Opens the settings store at PATH (recovering it if it has to), says "go", writes ROUND and waits until
// it is saved. The store test kills it at random moments: `store_writer PATH ROUND`.
// `store_writer PATH keys PREFIX COUNT` saves COUNT keys PREFIX-1 … one save each, and fails (exit 1)
// when any save fails: one of several processes writing at once.
#include "app/services/store/json_store.h"

#include <QByteArray>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    std::puts("go");
    std::fflush(stdout);
    if (std::strcmp(argv[2], "keys") == 0 && argc >= 5) {
        std::atomic<int> failures{0};
        JsonStore store(QString::fromLocal8Bit(argv[1]), [&failures](const QString &reason) {
            std::fprintf(stderr, "save failed: %s\n", reason.toLocal8Bit().constData());
            ++failures;
        });
        for (int i = 1; i <= std::stoi(argv[4]); ++i) {
            store.write(std::string(argv[3]) + "-" + std::to_string(i), i);
            store.waitForSaved();
        }
        return failures == 0 ? 0 : 1;
    }
    JsonStore store(QString::fromLocal8Bit(argv[1]));
    store.write("ROUND", std::stoi(argv[2]));
    store.waitForSaved();
    return 0;
}
