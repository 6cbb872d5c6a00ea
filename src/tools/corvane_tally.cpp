// corvane-tally: a command-line look at Tally for support people, through the application's own
// connector. With --file, the file's bytes are treated exactly like a reply body from Tally.

#include "app/services/store/app_settings.h"
#include "app/services/tally/tally_client.h"
#include "app/services/tally/tally_import_result.h"
#include "app/services/tally/tally_reply.h"
#include "app/utils/command_line.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include "app/utils/task.h"

#include <cstdio>
#include <optional>
#include <variant>

namespace {

constexpr const char *usage =
    "Usage: corvane-tally --port N ping\n"
    "       corvane-tally (--port N | --file FILE) voucher-types\n"
    "       corvane-tally (--port N | --file FILE) masters ledgers|items\n"
    "       corvane-tally --port N count --type T --from yyyy-MM-dd --to yyyy-MM-dd\n"
    "       corvane-tally --file FILE count\n"
    "       corvane-tally --file FILE import-result\n"
    "       corvane-tally --file FILE decode\n"
    "       corvane-tally -h | --help | -v | --version\n"
    "A look at Tally through the application's own connector. With --file, the file's bytes\n"
    "are read exactly like a reply from Tally.\n";

// The checked command line as run() receives it. Exactly one of port and file is given: a port
// means asking Tally live, a file means reading a saved reply. A date that was not given stays
// invalid, and an option or argument left out is an empty string.
struct Options {
    std::optional<int> port;
    QString file;
    QString command;
    QString argument;
    QString type;
    QDate from;
    QDate to;
};

// The options, or the usage error to say.
std::variant<Options, QString> parse(const QCommandLineParser &parser)
{
    Options options;
    if (parser.isSet(QStringLiteral("port"))) {
        bool ok = false;
        const int port = parser.value(QStringLiteral("port")).toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return QCoreApplication::translate("corvane-tally", "The port is a number from 1 to 65535.");
        options.port = port;
    }
    options.file = parser.value(QStringLiteral("file"));
    // Equal sides mean both or neither was given, and both cases are errors. With a port alone the
    // test is true == false, with a file alone false == true, and either goes on. An empty file
    // name counts as not given.
    if (options.port.has_value() == !options.file.isEmpty())
        return QCoreApplication::translate("corvane-tally", "Name either --port or --file.");
    options.type = parser.value(QStringLiteral("type"));
    // The pairs hold pointers into options, so one loop fills both dates and names the option at
    // fault. A date that was not given is no error here; only count with a port needs it.
    for (const auto &[name, date] :
         {std::pair{QStringLiteral("from"), &options.from}, std::pair{QStringLiteral("to"), &options.to}}) {
        if (!parser.isSet(name))
            continue;
        *date = QDate::fromString(parser.value(name), Qt::ISODate);
        if (!date->isValid())
            return QCoreApplication::translate("corvane-tally", "--%1 takes a date as yyyy-MM-dd.").arg(name);
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return QCoreApplication::translate("corvane-tally", "Name a command.");
    // A command takes one argument at most. For "masters ledgers x y" the message names x and y.
    if (positional.size() > 2)
        return QCoreApplication::translate("corvane-tally", "Too many arguments: %1.")
            .arg(positional.mid(2).join(u' '));
    options.command = positional.at(0);
    // value(1) gives an empty string when there is no second word, so commands without an argument
    // need no case of their own.
    options.argument = positional.value(1);
    return options;
}

// Gives the decoded text of a saved reply. A file that cannot be opened becomes a TallyException,
// so run() reports it in the same place and with the same status 1 as trouble with Tally itself.
QByteArray readReply(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TallyException(
            QCoreApplication::translate("corvane-tally", "Cannot read %1: %2").arg(path, file.errorString()),
            false);
    return tallyreply::decodeAndSanitize(file.readAll());
}

// Carries out one command and gives the exit status: 0 done, 1 for a TallyException, 2 for a
// command that does not fit. Where both sources are allowed, only the fetching differs and the
// printing is shared. The options are taken by value, so the coroutine has its own copy while it
// is suspended.
Task<int> run(Options options)
{
    QTextStream out(stdout);
    try {
        // With a file the 9000 merely satisfies the constructor: the branches that send a request
        // through the client all require live.
        const TallyClient client(options.port.value_or(9000));
        const bool live = options.port.has_value();
        if (options.command == u"ping" && live) {
            // Asks for the voucher type names and drops them: a reply that can be read is the
            // proof wanted. A TallyException skips the line below and ends with status 1.
            auto awaited = client.voucherTypeNames();
            co_await awaited;
            out << "Tally answers on port " << client.port() << "\n";
        } else if (options.command == u"voucher-types") {
            // No co_await inside ?: here: g++ 12 miscompiles temporaries in that form.
            QStringList names;
            if (live) {
                auto awaited = client.voucherTypeNames();
                names = co_await awaited;
            } else {
                names = TallyClient::readVoucherTypeNames(readReply(options.file));
            }
            for (const QString &name : names)
                out << name << "\n";
        } else if (options.command == u"masters" &&
                   (options.argument == u"ledgers" || options.argument == u"items")) {
            // The condition above lets only the two words through, so whatever is not ledgers is
            // items. Another word reaches the last branch and its error.
            const TallyMasterKind kind =
                options.argument == u"ledgers" ? TallyMasterKind::ledger : TallyMasterKind::stockItem;
            QList<TallyMasterEntry> masters;
            if (live) {
                auto awaited = client.exportMasters(kind);
                masters = co_await awaited;
            } else {
                masters = TallyClient::readMasters(readReply(options.file), kind);
            }
            for (const TallyMasterEntry &master : masters)
                out << master.name() << "\t" << master.guid() << "\t" << master.alterId() << "\n";
        } else if (options.command == u"count") {
            // Only a live request needs the type and the period; with a file these options play no
            // part and the whole reply is counted.
            if (live && (options.type.isEmpty() || !options.from.isValid() || !options.to.isValid())) {
                out.flush();
                std::fputs("corvane-tally: count needs --type, --from and --to. See --help.\n", stderr);
                co_return 2;
            }
            QByteArray text;
            if (live) {
                auto awaited = client.exportVouchers(options.from, options.to, options.type);
                text = co_await awaited;
            } else {
                text = readReply(options.file);
            }
            out << TallyClient::countVouchers(text) << "\n";
        } else if (options.command == u"import-result" && !live) {
            // A result that is not clean still ends with status 0, because reading it succeeded. A
            // script has to look at the printed words, not at the exit status.
            const TallyImportResult result = TallyImportResult::fromXml(readReply(options.file));
            out << result.summary() << "\n" << (result.isClean() ? "clean" : "not clean") << "\n";
            for (const QString &line : result.lineErrors)
                out << line << "\n";
        } else if (options.command == u"decode" && !live) {
            // The bytes go out through stdio, past the QTextStream, whose own buffer is emptied
            // first to keep the order. Writing by size keeps the text byte for byte, with no
            // conversion and no added newline.
            out.flush();
            const QByteArray text = readReply(options.file);
            std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
        } else {
            // A known command with the wrong source ends here too: ping with a file gives "ping is
            // not a command with --file". trimmed() takes off the space left when there is no
            // argument.
            out.flush();
            std::fprintf(stderr, "corvane-tally: %s is not a command%s. See --help.\n",
                         qPrintable((options.command + QLatin1Char(' ') + options.argument).trimmed()),
                         live ? " with --port" : " with --file");
            co_return 2;
        }
    } catch (const TallyException &e) {
        out.flush();
        std::fprintf(stderr, "%s\n", e.what());
        co_return 1;
    }
    co_return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    CommandLine commandLine("corvane-tally", usage);
    commandLine.addOption({QStringLiteral("port"),
                           QCoreApplication::translate("corvane-tally", "Tally's port."),
                           QStringLiteral("N")});
    commandLine.addOption({QStringLiteral("file"),
                           QCoreApplication::translate("corvane-tally", "A saved reply."),
                           QStringLiteral("FILE")});
    commandLine.addOption({QStringLiteral("type"),
                           QCoreApplication::translate("corvane-tally", "A voucher type."),
                           QStringLiteral("T")});
    commandLine.addOption({QStringLiteral("from"), QCoreApplication::translate("corvane-tally", "First day."),
                           QStringLiteral("DATE")});
    commandLine.addOption({QStringLiteral("to"), QCoreApplication::translate("corvane-tally", "Last day."),
                           QStringLiteral("DATE")});
    if (const std::optional<int> done = commandLine.parse(QCoreApplication::arguments()))
        return *done;
    // The parse above deals with the options one by one, this one with their values and how they
    // go together. A QString in the variant is the error to say.
    const std::variant<Options, QString> options = parse(commandLine.parser());
    if (const QString *problem = std::get_if<QString>(&options))
        return commandLine.usageFailed(*problem);
    // The limit is a default for the process, so it has to be set before run() makes its client.
    TallyClient::setDefaultMaxReplyBytes(AppSettings::load().maxTallyReplyBytes());
    // Exceptions are caught inside run(): QCoro::waitFor does not return from a task that throws.
    return QCoro::waitFor(run(std::get<Options>(options)));
}
