#pragma once

// The real command line run as a process of its own, its resource use taken from the operating system.
// CORVANE_SYNC_CLI_PATH names the program (each benchmark that runs it defines it).

#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

struct Measured {
    int exitCode = -1;
    double cpuMs = 0;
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
    args.push_back(CORVANE_SYNC_CLI_PATH);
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
    measured.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    measured.peakMB = usage.ru_maxrss / 1024.0;
    QFile out(outPath);
    out.open(QIODevice::ReadOnly);
    measured.out = QString::fromUtf8(out.readAll());
    return measured;
}
