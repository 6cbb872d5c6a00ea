#pragma once

// The real command line run as a process of its own, its resource use taken from the operating system.
// CORVANE_SYNC_CLI_PATH names the program (each benchmark that runs it defines it); the environment's
// CORVANE_SYNC_CLI, when set, names another build of it (a before-and-after on one machine).

#include "app/services/store/app_settings.h"
#include "app/services/store/local_storage_service.h"
#include "app/utils/formatters.h"
#include "sandbox/backoffice_stand_in.h"

#include "app/utils/task.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

struct Measured {
    int exitCode = -1;
    double cpuMs = 0; // user and system
    double userMs = 0;
    double systemMs = 0;
    double minorFaults = 0; // pages first touched (each one system time)
    double wallMs = 0;
    double peakMB = 0;
    QString out;
};

// Runs the command line as a child of its own and takes its resource use from the operating system when it
// ends (every thread's CPU time, its peak resident memory).
inline Measured measure(const QStringList &arguments, const QString &home, const QByteArray &input = {})
{
    QTemporaryDir io;
    const QString outPath = io.filePath(QStringLiteral("out"));
    const QString inPath = io.filePath(QStringLiteral("in"));
    QFile in(inPath);
    in.open(QIODevice::WriteOnly);
    in.write(input);
    in.close();

    // CORVANE_BENCH_WRAP runs it under a profiler ("perf record -g -o cli.data"); the counters then
    // include the profiler.
    std::vector<std::string> args;
    if (arguments.value(0) != QStringLiteral("sign-in")) {
        for (const QString &word : qEnvironmentVariable("CORVANE_BENCH_WRAP").split(u' ', Qt::SkipEmptyParts))
            args.push_back(word.toStdString());
    }
    const QString program = qEnvironmentVariable("CORVANE_SYNC_CLI", QStringLiteral(CORVANE_SYNC_CLI_PATH));
    args.push_back(program.toStdString());
    for (const QString &argument : arguments)
        args.push_back(argument.toStdString());
    std::vector<char *> argv;
    for (std::string &argument : args)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    std::vector<std::string> vars;
    for (const QString &entry : env.toStringList())
        vars.push_back(entry.toStdString());
    std::vector<char *> envp;
    for (std::string &entry : vars)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string outFile = outPath.toStdString();
    const std::string inFile = inPath.toStdString();
    posix_spawn_file_actions_addopen(&actions, 0, inFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    Measured measured;
    if (posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return measured;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    measured.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    measured.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    measured.userMs = usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3;
    measured.systemMs = usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
    measured.cpuMs = measured.userMs + measured.systemMs;
    measured.minorFaults = static_cast<double>(usage.ru_minflt);
    measured.peakMB = usage.ru_maxrss / 1024.0;
    QFile out(outPath);
    out.open(QIODevice::ReadOnly);
    measured.out = QString::fromUtf8(out.readAll());
    return measured;
}

// A run's figures as a benchmark's counters, each name after the prefix ("cli_", "empty_period_").
template <typename State> void countRun(State &state, const std::string &prefix, const Measured &run)
{
    state.counters[prefix + "cpu_ms"] = run.cpuMs;
    state.counters[prefix + "user_ms"] = run.userMs;
    state.counters[prefix + "system_ms"] = run.systemMs;
    state.counters[prefix + "minor_faults"] = run.minorFaults;
    state.counters[prefix + "wall_ms"] = run.wallMs;
    state.counters[prefix + "peak_MB"] = run.peakMB;
}

// A home of its own for the command line: the settings file naming the stand-ins, the store with the
// company's Tally port and whatever `prepare` adds, and the user signed in through the command line
// itself (its token in the keyring of the session: run under scripts/with-keyring). Empty `failure`: ready.
struct CliHome {
    QTemporaryDir dir;
    QString failure;

    CliHome(const QUrl &syncBaseUrl, const QUrl &erpBaseUrl, const QString &businessKey, int tallyPort,
            const std::function<void(LocalStorageService &)> &prepare)
    {
        QSettings ini(dir.filePath(QStringLiteral("config/Corvane/Corvane Sync/corvane-sync.ini")),
                      QSettings::IniFormat);
        ini.setValue(QStringLiteral("backoffice/syncBaseUrl"), syncBaseUrl.toString());
        ini.setValue(QStringLiteral("backoffice/erpBaseUrl"), erpBaseUrl.toString());
        ini.sync();
        {
            AppSettings settings = AppSettings::defaults();
            LocalStorageService storage(
                Fmt::currentVersion, dir.filePath(QStringLiteral("data/Corvane/Corvane Sync/settings.json")),
                settings.tokenEntryName());
            QCoro::waitFor(storage.init());
            storage.setTallyPort(businessKey, tallyPort);
            prepare(storage);
        }
        const Measured signIn = measure({QStringLiteral("sign-in"), QStringLiteral("--email"),
                                         QString::fromLatin1(sandbox::BackOfficeStandIn::demoEmail)},
                                        path(), QByteArray(sandbox::BackOfficeStandIn::demoPassword) + '\n');
        if (signIn.exitCode != 0)
            failure = QStringLiteral("sign-in failed (run under scripts/with-keyring)");
    }

    QString path() const { return dir.path(); }
};

// The command line's arguments for a run over a period.
inline QStringList periodRun(const char *command, const QString &businessKey, const QString &from,
                             const QString &to)
{
    return {QString::fromLatin1(command),
            QStringLiteral("--company"),
            businessKey,
            QStringLiteral("--from"),
            from,
            QStringLiteral("--to"),
            to};
}
