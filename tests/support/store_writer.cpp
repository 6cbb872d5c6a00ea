// Opens the settings store at PATH (recovering it if it has to), says "go", writes ROUND and waits until
// it is saved. The store test kills it at random moments: `store_writer PATH ROUND`.
#include "app/services/json_store.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    std::puts("go");
    std::fflush(stdout);
    JsonStore store(QString::fromLocal8Bit(argv[1]));
    store.write("ROUND", std::stoi(argv[2]));
    store.waitForSaved();
    return 0;
}
