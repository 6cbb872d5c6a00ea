// corvane-sync-cli: the two automatic syncs without a window, for the operating system's scheduler. It
// uses the application's own settings store, protected token storage, back-office operations and sync
// runs; only the way it speaks is its own (lines on standard output, an exit status).

#include "app/model/companies.h"
#include "app/services/backoffice/auth_service.h"
#include "app/services/backoffice/tally_service.h"
#include "app/services/net/writes_in_flight.h"
#include "app/services/store/app_settings.h"
#include "app/services/store/local_storage_service.h"
#include "app/services/store/sync_lock.h"
#include "app/services/sync/auto_sync.h"
#include "app/services/sync/reconcile.h"
#include "app/services/tally/tally_client.h"
#include "app/utils/formatters.h"
#include "app/utils/plural_forms.h"
#include "app/utils/worker.h"

#include "app/utils/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include "app/utils/task.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// The process's exit statuses, also described in helpText: schedulers and scripts test these
// numbers, so they stay fixed. Unscoped, so that a command can co_return one as an int.
enum Exit { ok = 0, failed = 1, usage = 2, busy = 3 };

#ifdef Q_OS_UNIX
// The terminal's settings while a password is typed without echo, so a stop can give them back.
termios savedTerminal{};
// Written by readPassword() and read inside a signal handler, hence the type C++ allows for that.
// Non-zero once echo has been switched off and savedTerminal has to be put back.
volatile std::sig_atomic_t terminalChanged = 0;

// Stands in for onStopSignal() while the prompt is open. Raising the signal again under its
// default action ends the process by that signal, so a calling shell sees an interruption and not
// an ordinary exit status.
void onStopWhilePrompting(int signal)
{
    if (terminalChanged)
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#endif

// The password: one line of standard input. On a terminal it is asked for and typed without echo; a
// stop (Ctrl+C) while typing ends the program with the terminal as it was.
std::optional<QString> readPassword()
{
    // Filled by one of two branches. The bare block further down is the else of the terminal
    // branch on Unix and the whole of the reading elsewhere; on Unix it also takes over when the
    // terminal's settings cannot be read.
    QByteArray line;
#ifdef Q_OS_UNIX
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &savedTerminal) == 0) {
        // The prompt goes to standard error, so that standard output holds nothing but result
        // lines.
        std::fputs("Password: ", stderr);
        std::fflush(stderr);
        // onStopSignal() only takes note of a signal, which could leave fgets waiting after
        // Ctrl+C. The prompting handler replaces it for the time of the read, and the previous
        // ones are put back below.
        const auto previousInt = std::signal(SIGINT, onStopWhilePrompting);
        const auto previousTerm = std::signal(SIGTERM, onStopWhilePrompting);
        termios quiet = savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // With ECHO off, ECHONL still echoes the Enter key's newline, so whatever is printed next
        // starts on its own line.
        quiet.c_lflag |= ECHONL;
        // Set only when the change took effect, so neither the handler nor the code below restores
        // settings that were not changed.
        terminalChanged = tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
        char buffer[1024];
        // Null means the input ended (Ctrl+D on an empty line) or failed before anything was read.
        // A bare Enter is different: it gives "\n" and ends up as an empty password. At most 1023
        // bytes of the line are kept.
        const bool read = std::fgets(buffer, sizeof buffer, stdin) != nullptr;
        if (terminalChanged)
            tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
        // Cleared only after the terminal is restored: a signal between the two steps merely
        // restores it a second time, while the other order would end the program with echo still
        // off.
        terminalChanged = 0;
        std::signal(SIGINT, previousInt);
        std::signal(SIGTERM, previousTerm);
        // Checked only now, so that the early return too leaves the terminal and the signal
        // handlers as they were.
        if (!read)
            return std::nullopt;
        line = buffer;
    } else
#endif
    {
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly))
            return std::nullopt;
        // At the end of input this gives an empty line and not a failure; signIn() then refuses it
        // as a missing password.
        line = input.readLine();
    }
    QString secret = QString::fromUtf8(line);
    // Only the line ending goes, in either style: "abc \r\n" loses the LF, then the CR, and stays
    // "abc " since a space may belong to the password.
    while (secret.endsWith(QLatin1Char('\n')) || secret.endsWith(QLatin1Char('\r')))
        secret.chop(1);
    return secret;
}

// Scripts are written against this text. The exit statuses repeat Exit, and the order of the
// TAB-separated fields is the one sync() and reconcile() pass to Output::record(), so a change on
// either side needs the other.
const char *const helpText =
    "Usage:\n"
    "  corvane-sync-cli sign-in --email E        (the password is read from standard input)\n"
    "  corvane-sync-cli companies\n"
    "  corvane-sync-cli to-tally --company KEY [--days N | --from yyyy-MM-dd --to yyyy-MM-dd]\n"
    "  corvane-sync-cli from-tally --company KEY [--days N | --from yyyy-MM-dd --to yyyy-MM-dd]\n"
    "  corvane-sync-cli reconcile --company KEY [--days N | --from yyyy-MM-dd --to yyyy-MM-dd] [--csv]\n"
    "\n"
    "to-tally sends the company's back-office voucher types chosen in Settings to Tally, leaving out what\n"
    "Tally already holds; from-tally imports its chosen Tally voucher types into the back office, leaving\n"
    "out what the back office already holds as Tally has it (by Tally's GUID and alter ID). The period\n"
    "is the N days up to and including today with --days, else --from to --to (each defaults to today).\n"
    "A run begins with a line naming the company, the direction and the period, then one line per voucher\n"
    "type as it ends: local time, TAB, state, TAB, voucher type, TAB, detail. The state is done, empty\n"
    "(nothing in the period), attention (the back office refused to list it: nothing was synced) or failed.\n"
    "With --json, a from-tally line that imported also carries \"imported\" and \"already_in_zelvo\".\n"
    "\n"
    "reconcile only reads: it compares the period's vouchers of the types chosen for to-tally in the back\n"
    "office with Tally's (date, type, number, each ledger's amount, each inventory line) and prints a line\n"
    "per voucher that is not in step: time, TAB, state, TAB, voucher type, TAB, number, TAB, date, TAB,\n"
    "what differs; then a summary line. The state is differs, changed-in-tally, gone-from-tally,\n"
    "not-in-tally or only-in-tally. With --csv, standard output is a CSV table instead (UTF-8 with a\n"
    "byte-order mark, one line per differing field) and the summary goes to standard error.\n"
    "\n"
    "Options:\n"
    "  --json          one JSON object per line instead\n"
    "  --csv           (reconcile) a CSV table on standard output\n"
    "  -h, --help      this text\n"
    "  -v, --version   the version\n"
    "\n"
    "Exit status: 0 every voucher type done or with nothing to sync (reconcile: every voucher in step); 1\n"
    "something failed, the run was stopped, or (reconcile) a voucher is not in step; 2 a usage error,\n"
    "nobody signed in, or signed out by the back office; 3 a sync for the company is already running.\n";

// On a desktop without a D-Bus session (a cron job, a shell over SSH) no keyring can be reached, whatever
// is installed: said in the user's words, not the libraries'.
bool noDBusSession()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // A variable that is set but empty counts as no session. macOS is left out with Windows, since
    // their protected stores do not go through D-Bus.
    return qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
#else
    return false;
#endif
}

// Shared by the message handler and by the errors of signIn() and notSignedIn(), so one cause is
// always told in the same words.
const char *const noKeyringWords =
    "No desktop keyring is reachable (no D-Bus session): see README, Running it unattended.";

// The handler that was in place before sayMessages(), stored by main(); what sayMessages() lets
// through is printed by it, with the message pattern set there.
QtMessageHandler libraryHandler = nullptr;

// The libraries' complaints about a missing D-Bus session become one line of ours.
void sayMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Atomic because Qt calls the handler on whichever thread logs. exchange() returns false to
    // the first caller alone, so the line appears once however many warnings arrive.
    static std::atomic<bool> said{false};
    // Warnings are folded only when the session is really absent. With a session present, a D-Bus
    // warning tells of some other trouble and passes through unchanged.
    if (type == QtWarningMsg && noDBusSession() &&
        (message.contains(QLatin1String("D-Bus"), Qt::CaseInsensitive) ||
         message.contains(QLatin1String("DBus"), Qt::CaseInsensitive))) {
        if (!said.exchange(true))
            libraryHandler(type, context, QString::fromLatin1(noKeyringWords));
        return;
    }
    libraryHandler(type, context, message);
}

// Zero means no stop was asked for, as no signal has that number. Written by the handler and
// polled by drive().
std::atomic<int> stopSignal{0};
std::atomic<int> stopSignals{0}; // how many came: a second one ends the program at once

// Only stores and counts, because little else is permitted inside a signal handler. Printing,
// abandoning reads and stopping the run happen in drive(), from the event loop.
void onStopSignal(int signal)
{
    stopSignal = signal;
    ++stopSignals;
}

// Speaks in text lines or JSON lines. Every text line starts with the local time, every JSON object
// carries it (with the offset from UTC), and once a run is named its lines carry its company and period.
class Output {
public:
    explicit Output(bool json)
        : m_json(json)
    {
    }

    // From this call on, stamped() adds these three members to each JSON object, errors included;
    // text lines stay as they are. A second call replaces the first.
    void setRun(const QString &company, QDate from, QDate to)
    {
        m_run = ordered_json{{"company", company.toStdString()},
                             {"from", from.toString(Qt::ISODate).toStdString()},
                             {"to", to.toString(Qt::ISODate).toStdString()}};
    }

    // Callers pass both forms of the same fact and one of them is used: the object with --json,
    // otherwise the fields joined by tabs after the time, such as "2024-06-30 09:15:00", TAB,
    // "done", TAB, the label.
    void record(const ordered_json &object, const QStringList &fields) const
    {
        if (m_json)
            write(stdout, QString::fromStdString(stamped(object).dump()));
        else
            write(stdout, stamp() + QLatin1Char('\t') + fields.join(QLatin1Char('\t')));
    }
    // With --json an error is one more object on standard output, so a reader has a single stream
    // to parse. In text form it goes to standard error and leaves the result lines unmixed.
    void error(const QString &message) const
    {
        if (m_json)
            write(stdout,
                  QString::fromStdString(stamped(ordered_json{{"error", message.toStdString()}}).dump()));
        else
            write(stderr, stamp() + QLatin1Char('\t') + message);
    }
    // For remarks a program reading JSON can do without: in that mode they are dropped. Anything
    // such a reader must learn belongs in record() or error().
    void note(const QString &message) const
    {
        if (!m_json)
            write(stderr, stamp() + QLatin1Char('\t') + message);
    }

private:
    static QString stamp()
    {
        return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    ordered_json stamped(const ordered_json &object) const
    {
        const QDateTime now = QDateTime::currentDateTime();
        // A local QDateTime prints in ISO form without its zone. Converted to a fixed offset it
        // carries one, as in 2024-06-30T09:15:00+05:30, and stays unambiguous when the clocks
        // change.
        ordered_json line{
            {"time", now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate).toStdString()}};
        // Null until setRun() is called, as for sign-in and companies. The order gives time first,
        // then the run, then the line's own members; update() overwrites, so a member of the same
        // name in the object wins.
        if (m_run.is_object())
            line.update(m_run);
        line.update(object);
        return line;
    }
    static void write(FILE *stream, const QString &line)
    {
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
        // Standard output to a file or pipe is buffered in blocks. Without the flush a log would
        // lag behind the run, and the std::_Exit in drive() would lose what is still in the
        // buffer.
        std::fflush(stream);
    }

    bool m_json;
    ordered_json m_run;
};

// Takes the name from a throwaway row's own conversion, so the output uses SyncRow's words for the
// states and no second list has to be kept in step here.
QString stateName(SyncState state)
{
    return SyncRow{QString(), state, QString(), std::nullopt}
        .toVariant()
        .value(QStringLiteral("state"))
        .toString();
}

// Rows also report changes while they are still in progress; only these four states produce a
// line. A new closing state has to be added here, or its rows would end without being printed.
bool isFinal(SyncState state)
{
    return state == SyncState::done || state == SyncState::failed || state == SyncState::empty ||
           state == SyncState::attention;
}

std::optional<QDate> dateOption(const QString &text)
{
    // Holds the text to the exact form before Qt reads it, so 2024-6-3 is refused here. 2024-02-30
    // has the right shape and is refused below, where it gives an invalid date.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// The commands, one method each, returning the exit status after saying any error themselves. They
// share the storage, two back-office services and m_run, through which an expired session reaches
// the run in progress. The storage and the output are held by reference and must outlive this
// object.
class Cli {
public:
    Cli(const AppSettings &settings, LocalStorageService &storage, Output &out)
        : m_storage(storage)
        , m_auth(settings, storage)
        , m_tally(settings, storage)
        , m_out(out)
    {
        // Kept and not printed on the spot: signIn() looks at it once the save has ended, and
        // turns it into the command's failure.
        QObject::connect(&storage, &LocalStorageService::saveFailed, &storage,
                         [this](const QString &message) { m_saveFailure = message; });
        // Either service can be the one that learns the session has ended. The casts give the list
        // a single element type, without which it could not be looped over.
        for (ApiService *service :
             {static_cast<ApiService *>(&m_auth), static_cast<ApiService *>(&m_tally)}) {
            QObject::connect(service, &ApiService::sessionExpired, service, [this] {
                // Several requests may be refused for the same expired session; the first one does
                // the work and the others find the flag set.
                if (m_expired)
                    return;
                m_expired = true;
                // The refused sign-in is dropped so that the next run does not start with it.
                // runCommand() waits for the token's removal before the process ends.
                m_storage.clearData();
                // Null when no run is being driven, for example while companies are listed or
                // voucher types are loaded; the failed request then ends the command by itself.
                if (m_run)
                    m_run->stop();
            });
        }
    }

    // Asks, signs in, then makes sure the sign-in was really kept: later runs are separate
    // processes and can use only what was stored. Success is announced after the last of these
    // checks.
    Task<int> signIn(QString email)
    {
        // Checked before the prompt, so that nobody types a password for a command that cannot go
        // on.
        if (email.trimmed().isEmpty()) {
            m_out.error(QCoreApplication::translate("corvane-sync-cli",
                                                    "Give --email and the password on standard input."));
            co_return usage;
        }
        std::optional<QString> typed = readPassword();
        if (!typed) {
            m_out.error(QCoreApplication::translate("corvane-sync-cli",
                                                    "The password could not be read from standard input."));
            co_return usage;
        }
        QString secret = std::move(*typed);
        while (secret.endsWith(QLatin1Char('\n')) || secret.endsWith(QLatin1Char('\r')))
            secret.chop(1);
        // An empty password is a usage error and is not sent to the back office.
        if (email.trimmed().isEmpty() || secret.isEmpty()) {
            m_out.error(QCoreApplication::translate("corvane-sync-cli",
                                                    "Give --email and the password on standard input."));
            co_return usage;
        }
        try {
            auto signingIn = m_auth.login(email.trimmed(), secret);
            const ApiResponse reply = co_await signingIn;
            // A reply can arrive and still not be a sign-in: takeSignIn() then returns the problem
            // as text. Requests that throw are caught below and reported in the same form.
            if (const std::optional<QString> problem = AuthService::takeSignIn(reply, m_storage)) {
                m_out.error(
                    QCoreApplication::translate("corvane-sync-cli", "Sign-in failed: %1").arg(*problem));
                co_return failed;
            }
        } catch (const std::exception &e) {
            m_out.error(QCoreApplication::translate("corvane-sync-cli", "Sign-in failed: %1")
                            .arg(QString::fromUtf8(e.what())));
            co_return failed;
        }
        // The checks below mean something only once the writing is over, so the token is awaited
        // first and then the settings file. Asked earlier, they could report success for a save
        // that fails a moment later.
        auto settling = m_storage.tokenSettled();
        co_await settling;
        m_storage.box().waitForSaved();
        // Kept only in memory, the sign-in would be gone for the next run: that is a failure, said here.
        if (!m_storage.protectedStorageAvailable()) {
            m_out.error(
                noDBusSession()
                    ? QStringLiteral("Signed in, but the sign-in could not be kept. ") +
                          QString::fromLatin1(noKeyringWords)
                    : QStringLiteral(
                          "Signed in, but the sign-in could not be kept: protected storage (the desktop "
                          "keyring) cannot be reached. Run this in the desktop session with the keyring "
                          "unlocked, then sign in again."));
            co_return failed;
        }
        // Set by the connection made in the constructor. The session is valid at this point but
        // would be missing from the next run, so the command fails and does not merely warn.
        if (m_saveFailure) {
            m_out.error(
                QStringLiteral("Signed in, but the settings could not be saved (%1). Free some disk space, "
                               "then sign in again.")
                    .arg(*m_saveFailure));
            co_return failed;
        }
        const QString name = m_storage.user() ? m_storage.user()->name.value_or(QString()) : QString();
        m_out.record(ordered_json{{"signed_in", name.toStdString()}},
                     {QCoreApplication::translate("corvane-sync-cli", "Signed in as %1").arg(name)});
        co_return ok;
    }

    // Prints one line per company, the business key first, since that is what --company takes. A
    // missing key or name is printed as empty text, so the fields keep their places.
    Task<int> companies()
    {
        // A status here means the reason has been printed already; it is only passed on. The other
        // commands that need a sign-in do the same.
        if (const std::optional<int> status = notSignedIn())
            co_return *status;
        try {
            auto listing = m_tally.getCompanies();
            const QList<Company> list = co_await listing;
            for (const Company &company : list) {
                const QString key = company.businessKey.value_or(QString());
                const QString name = company.companyName.value_or(QString());
                m_out.record(ordered_json{{"business_key", key.toStdString()}, {"name", name.toStdString()}},
                             {key, name});
            }
        } catch (const std::exception &e) {
            // Through failure(), so that a session that expired during the listing exits with 2
            // and the advice to sign in again, instead of 1 and the request's own message.
            co_return failure(QString::fromUtf8(e.what()));
        }
        co_return ok;
    }

    // Announces the run, checks the sign-in, takes the company's lock, builds the run for the
    // direction and drives it, printing a line as each voucher type ends. Both directions share
    // everything except how the types are found and which run is made.
    Task<int> sync(bool toTally, QString businessKey, QDate from, QDate to)
    {
        m_out.setRun(businessKey, from, to);
        const QString direction = toTally ? QCoreApplication::translate("corvane-sync-cli", "to Tally")
                                          : QCoreApplication::translate("corvane-sync-cli", "from Tally");
        // Said before any check, so that a log shows which company, direction and period a
        // following error belongs to.
        m_out.record(ordered_json{{"state", "started"}, {"direction", toTally ? "to-tally" : "from-tally"}},
                     {QStringLiteral("started"), businessKey,
                      QCoreApplication::translate("corvane-sync-cli", "%1, %2 to %3")
                          .arg(direction, from.toString(Qt::ISODate), to.toString(Qt::ISODate))});
        if (const std::optional<int> status = notSignedIn())
            co_return *status;
        // Taken before the voucher types are loaded, so a second sync for the company is turned
        // away before it sends requests. Until the run receives it, each early return releases the
        // lock by destroying the pointer.
        std::unique_ptr<QLockFile> lock = synclock::take(m_storage.lockFolder(), businessKey);
        if (!lock) {
            m_out.error(synclock::busyMessage(businessKey));
            co_return busy;
        }
        const TallyClient tally = m_storage.tallyClient(businessKey);
        std::shared_ptr<SyncRun> run;
        if (toTally) {
            auto choosing = typesToTally(businessKey);
            const ChosenTypes chosen = co_await choosing;
            // The reason was said by typesToTally(), so nothing is printed here.
            if (chosen.status)
                co_return *chosen.status;
            run = std::make_shared<SyncToTallyRun>(&m_tally, businessKey, tally, chosen.types, from, to,
                                                   m_storage.getRequireDataFromTally());
        } else {
            // This direction reads the chosen names straight from the settings; no listing has to
            // be loaded first.
            const QStringList types = m_storage.getTallyVoucherTypes(businessKey);
            if (types.isEmpty())
                co_return nothingChosen(businessKey);
            run = std::make_shared<SyncFromTallyRun>(&m_tally, businessKey, tally, types, from, to);
        }
        // The run owns the lock from here on, and the local pointer is empty.
        run->holdLock(std::move(lock));
        // Lets the sessionExpired handler stop this run. It is a plain pointer, so it is cleared
        // as soon as drive() has ended and before the run is destroyed.
        m_run = run.get();

        // One flag per row: a row may report more changes after its closing state, and each
        // voucher type is to give a single line. Connected before the run starts, so its first
        // rowsReset sizes the list: three rows give three times false.
        QList<bool> said;
        QObject::connect(run.get(), &SyncRun::rowsReset, run.get(),
                         [&said, &run] { said = QList<bool>(run->rows().size(), false); });
        // The run is captured by reference: a copy of the shared pointer, kept in the run's own
        // connection, would hold the run alive for ever. The reference is good because this
        // coroutine's frame outlasts the driving.
        QObject::connect(run.get(), &SyncRun::rowChanged, run.get(), [this, &said, &run](int index) {
            const SyncRow &row = run->rows().at(index);
            // An index beyond the list counts as said already, so a change reported for an unknown
            // row prints nothing and the write to said below stays within bounds.
            if (!isFinal(row.state) || said.value(index, true))
                return;
            said[index] = true;
            ordered_json line{{"state", stateName(row.state).toStdString()},
                              {"label", row.label.toStdString()},
                              {"detail", row.detail.toStdString()}};
            if (row.counts) { // from Tally: what was posted, and what the back office held already
                line["imported"] = row.counts->imported;
                line["already_in_zelvo"] = row.counts->alreadyThere;
            }
            // The counts appear in the JSON form alone; a text line keeps to the fields the help
            // describes.
            m_out.record(line, {stateName(row.state), row.label, row.detail});
        });
        auto driving = drive(run, toTally ? Writes::toTally : Writes::toZelvo);
        const std::optional<bool> stopped = co_await driving;
        m_run = nullptr;
        // Nothing means the stop came before the run began, and drive() has already said so.
        if (!stopped)
            co_return failed;

        // Looked at before the result, because an expired session stops the run and would
        // otherwise exit with 1 instead of 2. The text is empty since failure() uses its own words
        // in this case.
        if (m_expired)
            co_return failure(QString());
        // The conditional binds more loosely than ||, so any one of the three gives 1: a stop, a
        // failed type or a type the back office refused to list.
        co_return *stopped || run->failedCount() > 0 || run->refusedCount() > 0 ? failed : ok;
    }

    // Reads both sides and writes to neither. Vouchers that are not in step are printed type by
    // type while the run goes on, the summary comes last, and the exit status is 0 only when the
    // comparison was complete and found no difference.
    Task<int> reconcile(QString businessKey, QDate from, QDate to, bool csv)
    {
        m_out.setRun(businessKey, from, to);
        if (const std::optional<int> status = notSignedIn())
            co_return *status;
        // A sync running for the company would move the books under the comparison.
        std::unique_ptr<QLockFile> lock = synclock::take(m_storage.lockFolder(), businessKey);
        if (!lock) {
            m_out.error(synclock::busyMessage(businessKey));
            co_return busy;
        }
        auto choosing = typesToTally(businessKey);
        const ChosenTypes chosen = co_await choosing;
        if (chosen.status)
            co_return *chosen.status;
        auto run = std::make_shared<ReconcileRun>(&m_tally, businessKey, m_storage.tallyClient(businessKey),
                                                  chosen.types, from, to);
        run->holdLock(std::move(lock));
        m_run = run.get();
        // Written after the sign-in, the lock and the types are settled, so a command refused
        // earlier leaves standard output without a table.
        if (csv)
            writeOut(reconciliationCsvHeader());

        // Each type's vouchers as its line ends; a line that could not reconcile says why.
        QObject::connect(run.get(), &SyncRun::rowChanged, run.get(), [this, csv, &run](int index) {
            const SyncRow &row = run->rows().at(index);
            if (!isFinal(row.state))
                return;
            // value() gives an empty optional for an index that has no result, and binding it to a
            // const reference keeps the returned temporary alive to the end of the lambda.
            const std::optional<TypeReconciliation> &result = run->results().value(index);
            if (!result) {
                // A type that ends without a result for a harmless reason, such as nothing in the
                // period, prints nothing.
                if (row.state == SyncState::failed || row.state == SyncState::attention)
                    m_out.error(QStringLiteral("%1: %2").arg(row.label, row.detail));
                return;
            }
            // Vouchers that agree are not listed one by one; they are found only in the counts of
            // the summary.
            for (const ReconciledVoucher &voucher : result->notInStep) {
                if (csv) {
                    writeOut(reconciliationCsvLines(voucher));
                    continue;
                }
                // Made an array from the start, so that a voucher without field differences, for
                // instance one held by one side only, prints [] and not null.
                ordered_json differences = ordered_json::array();
                for (const FieldDifference &d : voucher.differences)
                    differences.push_back({{"field", d.field.toStdString()},
                                           {"zelvo", d.zelvo.toStdString()},
                                           {"tally", d.tally.toStdString()}});
                // The id is JSON null when the voucher has none, so each line has the same members
                // and a reader need not test for a missing one.
                ordered_json line{
                    {"state", bookStateKey(voucher.state).toStdString()},
                    {"voucher_type", voucher.type.toStdString()},
                    {"number", voucher.number.toStdString()},
                    {"date", voucher.date.toString(Qt::ISODate).toStdString()},
                    {"zelvo_id", voucher.zelvoId ? ordered_json(*voucher.zelvoId) : ordered_json()},
                    {"tally_guid", voucher.tallyGuid.toStdString()},
                    {"differences", differences},
                    {"detail", voucher.detail().toStdString()}};
                m_out.record(line, {bookStateKey(voucher.state), voucher.type, voucher.number,
                                    voucher.date.toString(Qt::ISODate), voucher.detail()});
            }
        });
        auto driving = drive(run, Writes::none);
        const std::optional<bool> stopped = co_await driving;
        m_run = nullptr;
        if (!stopped)
            co_return failed;
        // Before the summary, so that a run cut short by an expired session does not print totals
        // that look like a result.
        if (m_expired)
            co_return failure(QString());

        std::array<int, bookStateCount> counts{};
        for (const std::optional<TypeReconciliation> &result : run->results()) {
            // A type without a result adds nothing: the test stands in the loop's condition, so
            // such a type is passed over without touching the counts.
            for (int s = 0; result && s < bookStateCount; ++s)
                counts[s] += result->counts[s];
        }
        ordered_json summary = ordered_json::object();
        QStringList words;
        int total = 0;
        for (int s = 0; s < bookStateCount; ++s) {
            // The JSON summary names each state, zeros included, while the words take only those
            // that occur. With 8 in step and 2 differing, the text has two parts and the total is
            // 10.
            summary[bookStateKey(BookState(s)).toStdString()] = counts[s];
            total += counts[s];
            if (counts[s] > 0)
                words.append(QStringLiteral("%1 %2").arg(counts[s]).arg(bookStateWords(BookState(s))));
        }
        const bool incomplete = *stopped || run->failedCount() > 0 || run->refusedCount() > 0;
        const QString said =
            QCoreApplication::translate("corvane-sync-cli", "%n voucher(s) reconciled", "", total) +
            (words.isEmpty() ? QString() : QStringLiteral(": ") + words.join(QStringLiteral(", "))) +
            (incomplete
                 ? QCoreApplication::translate("corvane-sync-cli", " (not every type could be reconciled)")
                 : QString());
        // Standard output must stay a pure table. note() is silent under --json, but runCommand()
        // refuses --csv together with --json, so the summary does reach standard error.
        if (csv)
            m_out.note(said);
        else
            m_out.record(ordered_json{{"summary", summary}, {"complete", !incomplete}},
                         {QStringLiteral("summary"), said});
        // With 8 of 10 in step, 8 != 10 gives 1. With no vouchers at all, 0 equals 0 and a
        // complete run gives 0.
        co_return incomplete || counts[static_cast<int>(BookState::inStep)] != total ? failed : ok;
    }

private:
    // What a run may be writing when it is stopped. drive() chooses its words by it: after an
    // import cut off halfway, the user is told which side to check.
    enum class Writes { none, toTally, toZelvo };

    // The back-office voucher types chosen for to-tally, as the back office lists them now; else the exit
    // status, said (they could not be listed, or none is chosen).
    struct ChosenTypes {
        QList<VoucherType> types;
        // When set, the error has been said, and the caller returns this status without using the
        // types.
        std::optional<int> status;
    };
    // The key is taken by value because a coroutine keeps a reference parameter as a reference,
    // and the text it refers to could be gone after the first wait.
    Task<ChosenTypes> typesToTally(QString businessKey)
    {
        QList<VoucherType> listed;
        try {
            auto loading = m_tally.getVoucherTypes(businessKey);
            listed = co_await loading;
        } catch (const std::exception &e) {
            // failure() is evaluated here, so the message is printed at this point; if the session
            // expired, its own message replaces this one and the status becomes 2.
            co_return ChosenTypes{{},
                                  failure(QCoreApplication::translate("corvane-sync-cli",
                                                                      "Could not load the voucher types: %1")
                                              .arg(QString::fromUtf8(e.what())))};
        }
        ChosenTypes chosen{SyncToTallyRun::chosenTypes(listed, m_storage.getZelvoVoucherTypes(businessKey)),
                           std::nullopt};
        // Having nothing to send because nothing was chosen is an error in the setup. Taken as
        // success, a scheduled run would exit with 0 day after day without syncing anything.
        if (chosen.types.isEmpty())
            chosen.status = nothingChosen(businessKey);
        co_return chosen;
    }

    // Writes the table's bytes as they come, without the time and newline that Output adds. The
    // flush matters as it does there: a second stop ends the process without emptying the buffers.
    static void writeOut(const QByteArray &bytes)
    {
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        std::fflush(stdout);
    }

    // Runs the run to its end, stopping it when the process is asked to (a second ask ends the process at
    // once). Whether it was stopped; nothing when it was stopped before it began.
    Task<std::optional<bool>> drive(std::shared_ptr<SyncRun> run, Writes writes)
    {
        // The handlers are in place from main() on, so a stop may have arrived while the sign-in
        // was read or the types were loaded, before there was a run to stop.
        if (stopSignal != 0) {
            // Stopped before anything was sent: nothing is.
            m_out.note(writes == Writes::none
                           ? QCoreApplication::translate("corvane-sync-cli", "Stopped before it began.")
                           : QCoreApplication::translate("corvane-sync-cli",
                                                         "Stopped before the sync began: nothing was sent."));
            co_return std::nullopt;
        }
        QTimer watch;
        bool stopped = false;
        // The callback refers to locals of this coroutine. That holds because the timer is one of
        // them too, and goes when they go.
        QObject::connect(&watch, &QTimer::timeout, run.get(), [&] {
            // Tested first: two signals within the same 100 ms tick end the process at once,
            // without the gentler stop below being tried.
            if (stopSignals >= 2) {
                // Asked twice: the user will not wait for the write in flight. What it did is unknown.
                const bool writing = writes != Writes::none && WritesInFlight::instance().count() > 0;
                m_out.error(!writing ? QCoreApplication::translate("corvane-sync-cli", "Stopped.")
                            : writes == Writes::toTally
                                ? QCoreApplication::translate(
                                      "corvane-sync-cli", "Stopped while Tally was still importing: check "
                                                          "Tally before sending again.")
                                : QCoreApplication::translate(
                                      "corvane-sync-cli", "Stopped while ZELVO was still importing: check "
                                                          "ZELVO before sending again."));
                // At once: lock files left behind name a process that is gone, and are taken over; the
                // settings store survives a stop at any moment.
                std::_Exit(failed);
            }
            // The flag lets this happen once, while the timer keeps ticking to notice a second
            // signal.
            if (stopSignal != 0 && !stopped) {
                stopped = true;
                // What is only being read ends now; an import or reference write in flight runs to its end.
                m_out.note(WritesInFlight::instance().count() > 0
                               ? QCoreApplication::translate("corvane-sync-cli",
                                                             "Stopping after the write in flight…")
                               : QStringLiteral("Stopping…"));
                WritesInFlight::instance().abandonReads();
                run->stop();
            }
        });
        // Signals are noticed by polling, since a handler cannot safely call into Qt. A tenth of a
        // second is short for someone pressing Ctrl+C and costs next to nothing. Started before
        // the run, so that it is watched from its first wait.
        watch.start(100);
        auto running = SyncRun::start(run);
        co_await running;
        watch.stop();
        // Tells only of a stop by signal. A run stopped by an expired session also comes back as
        // false, which is why the callers test m_expired.
        co_return stopped;
    }

    // Nothing when someone is signed in; else the exit status, said.
    std::optional<int> notSignedIn()
    {
        if (m_storage.isLoggedIn())
            return std::nullopt;
        // The locked keyring comes first because its remedy is the more precise one. Trouble with
        // the keyring gives 1, as a sign-in may well exist; only a readable store without a
        // sign-in falls through to 2.
        if (m_storage.protectedStorageLocked()) {
            m_out.error(QCoreApplication::translate(
                "corvane-sync-cli",
                "The sign-in cannot be read: the desktop keyring is locked. Unlock it (log in to the "
                "desktop, "
                "or unlock the keyring in Passwords and Keys) and run this again; a scheduled run needs you "
                "logged in with the keyring unlocked (see README, Running it unattended)."));
            return failed;
        }
        if (!m_storage.protectedStorageAvailable()) {
            m_out.error(
                noDBusSession()
                    ? QStringLiteral("The sign-in cannot be read. ") + QString::fromLatin1(noKeyringWords)
                    : QStringLiteral(
                          "The sign-in cannot be read: protected storage (the desktop keyring) cannot be "
                          "reached. Run this in the desktop session with the keyring unlocked (a cron job "
                          "needs DBUS_SESSION_BUS_ADDRESS; see the README)."));
            return failed;
        }
        m_out.error(
            QCoreApplication::translate("corvane-sync-cli", "Not signed in: run corvane-sync-cli sign-in"));
        return usage;
    }
    // Says why a command ends and chooses its status. Once the session has expired, any later
    // error is most likely its consequence, so the message passed in is replaced.
    int failure(const QString &message)
    {
        if (m_expired) {
            m_out.error(QCoreApplication::translate("corvane-sync-cli",
                                                    "Signed out by the back office: sign in again"));
            return usage;
        }
        m_out.error(message);
        return failed;
    }
    int nothingChosen(const QString &businessKey)
    {
        m_out.error(QCoreApplication::translate(
                        "corvane-sync-cli",
                        "No voucher types are chosen for %1: choose them in the application's Settings.")
                        .arg(businessKey));
        return usage;
    }

    LocalStorageService &m_storage;
    AuthService m_auth;
    TallyService m_tally;
    Output &m_out;
    // Not owned: sync() and reconcile() hold the run and set this only while it is being driven.
    SyncRun *m_run = nullptr;
    // Once set, it stays set for the life of the object, which serves a single command.
    bool m_expired = false;
    std::optional<QString> m_saveFailure;
};

// Checks the whole command line first, and only then opens the settings and the storage, so a
// mistyped command ends with a usage error before either is touched. Then it runs the one command
// and waits for the token's storage to settle.
Task<int> runCommand(const QCommandLineParser &parser, Output &out)
{
    const QStringList positional = parser.positionalArguments();
    const QString command = positional.value(0);
    // Exactly one word is accepted. Extra words are reported together, so "to-tally now" is named
    // in full as the unknown command.
    if (positional.size() != 1 ||
        !QStringList{u"sign-in"_qs, u"companies"_qs, u"to-tally"_qs, u"from-tally"_qs, u"reconcile"_qs}
             .contains(command)) {
        out.error(positional.isEmpty()
                      ? QCoreApplication::translate("corvane-sync-cli", "Name a command. See --help.")
                      : QCoreApplication::translate("corvane-sync-cli", "Unknown command: %1. See --help.")
                            .arg(positional.join(u' ')));
        co_return usage;
    }
    // Today is the default for each end on its own: --from 2024-06-01 alone runs from that day up
    // to today. Optional, because dateOption() replaces them with nothing for unreadable text.
    std::optional<QDate> from = QDate::currentDate();
    std::optional<QDate> to = QDate::currentDate();
    if (parser.isSet(QStringLiteral("csv")) &&
        (command != u"reconcile"_qs || parser.isSet(QStringLiteral("json")))) {
        out.error(QCoreApplication::translate("corvane-sync-cli",
                                              "--csv is for reconcile, and not together with --json."));
        co_return usage;
    }
    if (command == u"to-tally"_qs || command == u"from-tally"_qs || command == u"reconcile"_qs) {
        if (parser.value(QStringLiteral("company")).trimmed().isEmpty()) {
            out.error(QCoreApplication::translate(
                "corvane-sync-cli", "Name the company: --company KEY (see the companies command)."));
            co_return usage;
        }
        if (parser.isSet(QStringLiteral("days"))) {
            if (parser.isSet(QStringLiteral("from")) || parser.isSet(QStringLiteral("to"))) {
                out.error(QCoreApplication::translate("corvane-sync-cli",
                                                      "Give either --days or --from and --to."));
                co_return usage;
            }
            // toInt() clears the flag for text that is not a whole number, an empty one included;
            // testing the value alone would not tell "abc" from 0.
            bool number = false;
            const int days = parser.value(QStringLiteral("days")).toInt(&number);
            if (!number || days < 1 || days > 3660) {
                out.error(QCoreApplication::translate("corvane-sync-cli",
                                                      "--days takes a number of days from 1 to 3660."));
                co_return usage;
            }
            // Today is one of the N days, hence 1 - days: --days 1 adds 0 and gives today alone;
            // --days 7 on 10 June adds -6 and gives 4 to 10 June. The other end keeps its default,
            // today.
            from = QDate::currentDate().addDays(1 - days);
        }
        if (parser.isSet(QStringLiteral("from")))
            from = dateOption(parser.value(QStringLiteral("from")));
        if (parser.isSet(QStringLiteral("to")))
            to = dateOption(parser.value(QStringLiteral("to")));
        // Catches a badly written date at either end, and has to come before the comparison, which
        // reads both values.
        if (!from || !to) {
            out.error(QCoreApplication::translate("corvane-sync-cli",
                                                  "Dates are written yyyy-MM-dd, such as 2024-06-30."));
            co_return usage;
        }
        if (*from > *to) {
            out.error(QCoreApplication::translate("corvane-sync-cli", "--from is after --to."));
            co_return usage;
        }
    }

    const AppSettings settings = AppSettings::load();
    // Set before the Cli makes a TallyClient, so that the limit from the settings is the default
    // in force by then.
    TallyClient::setDefaultMaxReplyBytes(settings.maxTallyReplyBytes());
    LocalStorageService storage(Fmt::currentVersion,
                                QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                    QStringLiteral("/settings.json"),
                                settings.tokenEntryName());
    auto opening = storage.init();
    // Whether somebody is signed in is asked of the storage by the commands, so it has to be open
    // before one of them runs. The Cli is made after the storage and is therefore destroyed before
    // it.
    co_await opening;
    Cli cli(settings, storage, out);
    int status = usage;
    if (command == u"sign-in"_qs) {
        auto signingIn = cli.signIn(parser.value(QStringLiteral("email")));
        status = co_await signingIn;
    } else if (command == u"companies"_qs) {
        auto listing = cli.companies();
        status = co_await listing;
    } else if (command == u"reconcile"_qs) {
        auto reconciling = cli.reconcile(parser.value(QStringLiteral("company")).trimmed(), *from, *to,
                                         parser.isSet(QStringLiteral("csv")));
        status = co_await reconciling;
    } else {
        // Only to-tally and from-tally are left here, as other names were refused at the top; the
        // comparison yields the direction.
        auto syncing = cli.sync(command == u"to-tally"_qs, parser.value(QStringLiteral("company")).trimmed(),
                                *from, *to);
        status = co_await syncing;
    }
    // A token cleared by the back office's refusal leaves the protected storage before the process ends.
    auto settling = storage.tokenSettled();
    co_await settling;
    co_return status;
}

// Turns an exception that escaped a command, such as one from opening the storage, into a message
// and status 1, so that main()'s wait comes to an end.
Task<int> runGuarded(const QCommandLineParser &parser, Output &out)
{
    try {
        auto running = runCommand(parser, out);
        co_return co_await running;
    } catch (const std::exception &e) {
        out.error(QString::fromUtf8(e.what()));
        co_return failed;
    }
}

} // namespace

// Order matters here: message handling and allocator settings come before the application object,
// names and translations after it, and the signal handlers last, once the command line has been
// accepted. Everything else happens in the coroutine the last line waits for.
int main(int argc, char *argv[])
{
    // The library's own log lines (a keyring that cannot be reached) begin with the time like the rest.
    qSetMessagePattern(
        QStringLiteral("%{time yyyy-MM-dd hh:mm:ss}\t%{if-category}%{category}: %{endif}%{message}"));
    // Returns the handler it replaces, to which sayMessages() passes on what it does not swallow.
    libraryHandler = qInstallMessageHandler(sayMessages);
    Worker::keepMemoryForReuse();
    QCoreApplication app(argc, argv);
    // Needs the application object made just above; without one it returns without installing
    // anything, and the reconcile summary would lose its plural forms.
    installPluralForms();
    // Qt builds AppDataLocation from these two names, and runCommand() looks for settings.json
    // there. With other names, or with the names set later, the program would open a different
    // settings file.
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Corvane Sync"));
    QCoreApplication::setApplicationVersion(Fmt::currentVersion);
    // Text formatted through the default locale then looks the same whatever language the machine
    // or the scheduler's environment is set to.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    CommandLine commandLine("corvane-sync-cli", helpText);
    commandLine.addOption({QStringLiteral("email"),
                           QCoreApplication::translate("corvane-sync-cli", "E-mail to sign in with."),
                           QStringLiteral("E")});
    commandLine.addOption({QStringLiteral("company"),
                           QCoreApplication::translate("corvane-sync-cli", "The company's business key."),
                           QStringLiteral("KEY")});
    commandLine.addOption({QStringLiteral("from"),
                           QCoreApplication::translate("corvane-sync-cli", "First day, yyyy-MM-dd."),
                           QStringLiteral("DATE")});
    commandLine.addOption({QStringLiteral("to"),
                           QCoreApplication::translate("corvane-sync-cli", "Last day, yyyy-MM-dd."),
                           QStringLiteral("DATE")});
    commandLine.addOption(
        {QStringLiteral("days"),
         QCoreApplication::translate("corvane-sync-cli", "The N days up to and including today."),
         QStringLiteral("N")});
    commandLine.addOption({QStringLiteral("json"),
                           QCoreApplication::translate("corvane-sync-cli", "One JSON object per line.")});
    commandLine.addOption(
        {QStringLiteral("csv"), QCoreApplication::translate("corvane-sync-cli", "reconcile: a CSV table.")});
    // Read from the raw arguments because the output is needed before parsing: an error in the
    // command line itself must already be told in the form the caller asked for.
    Output out(app.arguments().contains(QStringLiteral("--json")));
    commandLine.setSay([&out](const QString &text) { out.error(text); });
    // A value means the command line has been dealt with, and it is the exit status; the program
    // ends without starting a command.
    if (const std::optional<int> done = commandLine.parse(app.arguments()))
        return *done;
    const QCommandLineParser &parser = commandLine.parser();

    // Until here a signal ends the process in the default way, as there is nothing to wind down.
    // From now on it is only recorded, and drive() acts on it.
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    // (QCoro::waitFor never returns when its task throws: the task catches what it can meet.)
    return QCoro::waitFor(runGuarded(parser, out));
}
