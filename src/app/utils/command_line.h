#pragma once

#include <QCommandLineParser>
#include <QStringList>

#include <functional>
#include <optional>

// What every program of the application takes and says the same way: -h/--help prints the program's
// usage, -v/--version its name and version, and a usage error is one line on standard error, "program:
// what is wrong. See --help.", with exit status 2.
class CommandLine {
public:
    static constexpr int usageError = 2;

    // usage: the text -h prints (ends with a newline).
    CommandLine(const char *program, const char *usage);

    void addOption(const QCommandLineOption &option);
    const QCommandLineParser &parser() const { return m_parser; }

    // Parses the arguments (the first is the program). An exit status when the run ends here: 0 after
    // help or version, usageError after a usage error (said); none to go on. With lenient, options the
    // parser does not know are let through (Qt's own, such as -platform, for a program with a window).
    std::optional<int> parse(const QStringList &arguments, bool lenient = false);

    // Where a usage error is said (standard error unless set), as one line.
    void setSay(std::function<void(const QString &)> say) { m_say = std::move(say); }
    // Says a usage error the way parse() does; gives usageError.
    int usageFailed(const QString &what) const;

private:
    const char *m_program;
    const char *m_usage;
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    QStringList m_names; // of every option added
    std::function<void(const QString &)> m_say;
};
