// corvane-tally: a command-line look at Tally for support people, through the application's own
// connector. With --file, the file's bytes are treated exactly like a reply body from Tally.

#include "app/config/app_settings.h"
#include "app/model/tally_import_result.h"
#include "app/services/tally_client.h"
#include "app/services/tally_reply.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <optional>

namespace {

constexpr const char *usage = "usage: corvane-tally --port N ping\n"
                              "       corvane-tally (--port N | --file FILE) voucher-types\n"
                              "       corvane-tally (--port N | --file FILE) masters ledgers|items\n"
                              "       corvane-tally --port N count --type T --from yyyyMMdd --to yyyyMMdd\n"
                              "       corvane-tally --file FILE count\n"
                              "       corvane-tally --file FILE import-result\n"
                              "       corvane-tally --file FILE decode\n";

struct Options {
    std::optional<int> port;
    QString file;
    QString command;
    QString argument;
    QString type;
    QDate from;
    QDate to;
};

std::optional<Options> parse(const QStringList &args)
{
    Options options;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args[i];
        const auto value = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (arg == u"--port") {
            bool ok = false;
            const int port = value().toInt(&ok);
            if (!ok || port < 1 || port > 65535)
                return std::nullopt;
            options.port = port;
        } else if (arg == u"--file") {
            options.file = value();
        } else if (arg == u"--type") {
            options.type = value();
        } else if (arg == u"--from") {
            options.from = QDate::fromString(value(), u"yyyyMMdd"_qs);
        } else if (arg == u"--to") {
            options.to = QDate::fromString(value(), u"yyyyMMdd"_qs);
        } else if (options.command.isEmpty()) {
            options.command = arg;
        } else if (options.argument.isEmpty()) {
            options.argument = arg;
        } else {
            return std::nullopt;
        }
    }
    if (options.port.has_value() == !options.file.isEmpty())
        return std::nullopt;
    return options;
}

QByteArray readReply(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TallyException(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()), false);
    return tallyreply::decodeAndSanitize(file.readAll());
}

QCoro::Task<int> run(Options options)
{
    QTextStream out(stdout);
    try {
        const TallyClient client(options.port.value_or(9000));
        const bool live = options.port.has_value();
        if (options.command == u"ping" && live) {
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
                out << master.name << "\t" << master.guid << "\t" << master.alterId << "\n";
        } else if (options.command == u"count") {
            if (live && (options.type.isEmpty() || !options.from.isValid() || !options.to.isValid())) {
                out.flush();
                std::fputs(usage, stderr);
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
            const TallyImportResult result = TallyImportResult::fromXml(readReply(options.file));
            out << result.summary() << "\n" << (result.isClean() ? "clean" : "not clean") << "\n";
            for (const QString &line : result.lineErrors)
                out << line << "\n";
        } else if (options.command == u"decode" && !live) {
            out.flush();
            const QByteArray text = readReply(options.file);
            std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
        } else {
            std::fputs(usage, stderr);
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
    if (QCoreApplication::arguments().contains(QStringLiteral("--help"))) {
        std::fputs(usage, stdout);
        return 0;
    }
    const std::optional<Options> options = parse(QCoreApplication::arguments());
    if (!options) {
        std::fputs(usage, stderr);
        return 2;
    }
    TallyClient::setDefaultMaxReplyBytes(AppSettings::load().maxTallyReplyBytes());
    // Exceptions are caught inside run(): QCoro::waitFor does not return from a task that throws.
    return QCoro::waitFor(run(*options));
}
