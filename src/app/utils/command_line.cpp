/*
 * Wraps Qt's option parser so that help, version and usage errors end a run with a status, while
 * an empty result lets the program go on. Options are registered before parsing, both with the
 * parser and in a list of names, because lenient parsing filters the arguments by that list. Usage
 * errors from parsing and from callers are worded by one method.
 */
#include "command_line.h"

#include <QCoreApplication>

#include "formatters.h"

#include <cstdio>

// Both pointers are kept, not copied, so the texts must outlive this object.
CommandLine::CommandLine(const char *program, const char *usage)
    : m_program(program)
    , m_usage(usage)
    , m_help({QStringLiteral("h"), QStringLiteral("help")},
             QCoreApplication::translate("CommandLine", "This text."))
    , m_version({QStringLiteral("v"), QStringLiteral("version")},
                QCoreApplication::translate("CommandLine", "The version."))
{
    addOption(m_help);
    addOption(m_version);
}

void CommandLine::addOption(const QCommandLineOption &option)
{
    m_parser.addOption(option);
    m_names += option.names();
}

std::optional<int> CommandLine::parse(const QStringList &arguments, bool lenient)
{
    QStringList known = arguments;
    if (lenient) {
        // Only what this program knows is parsed; the toolkit takes the rest itself.
        known = arguments.mid(0, 1);
        for (qsizetype i = 1; i < arguments.size(); ++i) {
            // "--name=x" is cut at the first "=" and loses its dashes, leaving "name" to compare;
            // "-platform" becomes "platform" and is dropped unless registered.
            const QString name = arguments.at(i).section(QLatin1Char('='), 0, 0);
            QString bare = name;
            while (bare.startsWith(QLatin1Char('-')))
                bare.remove(0, 1);
            if (name.startsWith(QLatin1Char('-')) && m_names.contains(bare))
                known.append(arguments.at(i));
        }
    }
    const bool parsed = m_parser.parse(known);
    // Help and version are answered even beside a mistake elsewhere on the line.
    if (m_parser.isSet(m_help)) {
        std::fputs(m_usage, stdout);
        return 0;
    }
    if (m_parser.isSet(m_version)) {
        std::printf("%s %s\n", m_program, qPrintable(Fmt::currentVersion));
        return 0;
    }
    if (!parsed)
        return usageFailed(m_parser.errorText());
    return std::nullopt;
}

int CommandLine::usageFailed(const QString &what) const
{
    // "Bad date" comes out as "Bad date. See --help."; a full stop already there is not doubled.
    QString text = what.trimmed();
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    text += QCoreApplication::translate("CommandLine", " See --help.");
    if (m_say)
        m_say(text);
    else
        std::fprintf(stderr, "%s: %s\n", m_program, qPrintable(text));
    return usageError;
}
