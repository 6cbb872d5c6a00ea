#include "app/services/store/json_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcStore, "corvane.store")

namespace {

constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Where a save writes its text before renaming it over the file: a name of this writer's own (process and
// save), never one another process may be writing or removing at the same moment.
QString savingPath(const QString &path)
{
    static std::atomic<quint64> saves{0};
    return path + QStringLiteral(".saving-%1-%2").arg(QCoreApplication::applicationPid()).arg(++saves);
}

// The pattern of every writer's text files beside the file, and the one older versions used.
QStringList savingPatterns(const QString &fileName)
{
    return {fileName + QStringLiteral(".saving"), fileName + QStringLiteral(".saving-*")};
}

// How long a save waits for another process's save before it says so; it waits on, up to the most.
constexpr int lockStepMs = 250;
constexpr int lockReportMs = 10000;
constexpr int lockMostMs = 120000;

std::optional<ordered_json> readDocument(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    ordered_json document =
        parseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;
    return document;
}

// Writes the text beside the file, makes sure it reached the disk, then renames it over the file, so the
// file holds either the old text or the new one. Gives the reason when it fails.
QString writeAtomically(const QString &path, const std::string &text)
{
    const QString aside = savingPath(path);
    QFile file(aside);
    file.remove();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerOnly))
        return file.errorString();
    const auto size = static_cast<qint64>(text.size());
    if (file.write(text.data(), size) != size || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        file.remove();
        return reason;
    }
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0) {
        file.close();
        file.remove();
        return QStringLiteral("the disk did not take the data");
    }
#endif
    file.close();
    std::error_code error;
    // From UTF-16: a path of std::string is read in the local code page on Windows, which garbles a profile
    // folder such as "Müller".
    std::filesystem::rename(std::filesystem::path(aside.toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), error);
    if (error) {
        QFile::remove(aside);
        return QString::fromStdString(error.message());
    }
    return {};
}

} // namespace

JsonStore::JsonStore(QString path, SaveFailed onSaveFailed)
    : m_path(std::move(path))
    , m_onSaveFailed(std::move(onSaveFailed))
{
    // One writer thread keeps the saves in order; each save writes the newest document.
    m_writer.setMaxThreadCount(1);
    load();
}

JsonStore::~JsonStore()
{
    waitForSaved();
}

void JsonStore::load()
{
    const QString folder = QFileInfo(m_path).absolutePath();
    QDir().mkpath(folder);
    QFile::setPermissions(folder, ownerOnly | QFileDevice::ExeOwner);
    // A save cut short leaves its text beside the file; the file itself is whole. Only while no other
    // process saves (its lock free) are such files leftovers: one being written is never removed.
    {
        QLockFile fileLock(m_path + QStringLiteral(".lock"));
        fileLock.setStaleLockTime(0);
        if (fileLock.tryLock(0)) {
            QDir dir(folder);
            QStringList patterns = savingPatterns(QFileInfo(m_path).fileName());
            patterns += savingPatterns(QFileInfo(backupPath()).fileName());
            for (const QString &leftover : dir.entryList(patterns, QDir::Files | QDir::Hidden))
                dir.remove(leftover);
        }
    }
    if (QFileInfo::exists(m_path))
        QFile::setPermissions(m_path, ownerOnly);
    if (QFileInfo::exists(backupPath()))
        QFile::setPermissions(backupPath(), ownerOnly);

    if (std::optional<ordered_json> document = readDocument(m_path)) {
        // A save cut short between the file and its backup leaves the backup behind; were the file then
        // damaged, the backup would take the settings back further than the last save. It is brought level
        // by a save of nothing (merged with the file under the lock, as any save).
        const std::optional<ordered_json> backup = readDocument(backupPath());
        const bool behind = !backup || *backup != *document;
        adopt(std::move(*document));
        if (behind)
            scheduleSave(nullptr, false);
        return;
    }
    std::optional<ordered_json> backup = readDocument(backupPath());
    if (QFileInfo::exists(m_path)) {
        // Keep the unreadable file for whoever wants to look at it. The backup is untouched until the
        // main file has been written again, so a kill from here on still finds it.
        m_setAside = m_path + QStringLiteral(".unreadable-") +
                     QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        if (QFile::rename(m_path, m_setAside)) {
            qCWarning(lcStore) << "The store could not be read and was moved to" << m_setAside;
            removeOldSetAside();
        } else {
            qCWarning(lcStore) << "Cannot move the unreadable store aside:" << m_path;
            m_setAside.clear();
        }
    }
    if (backup) {
        adopt(std::move(*backup));
        scheduleSave(nullptr, true);
    }
}

void JsonStore::removeOldSetAside() const
{
    // Only the newest few are kept: a file that keeps breaking must not fill the folder.
    const QFileInfo main(m_path);
    QDir folder = main.absoluteDir();
    const QStringList names =
        folder.entryList({main.fileName() + QStringLiteral(".unreadable-*")}, QDir::Files,
                         QDir::Name | QDir::Reversed); // the time stamp sorts by name
    for (qsizetype i = keptSetAside; i < names.size(); ++i)
        folder.remove(names.at(i));
}

void JsonStore::adopt(ordered_json document)
{
    m_members.clear();
    m_members.reserve(document.size());
    for (auto &[key, value] : document.items())
        m_members.emplace_back(key, std::make_shared<const ordered_json>(std::move(value)));
}

const ordered_json &JsonStore::read(const std::string &key) const
{
    static const ordered_json null;
    for (const auto &[name, value] : m_members) {
        if (name == key)
            return *value;
    }
    return null;
}

bool JsonStore::contains(const std::string &key) const
{
    for (const auto &member : m_members) {
        if (member.first == key)
            return true;
    }
    return false;
}

void JsonStore::write(const std::string &key, ordered_json value)
{
    auto shared = std::make_shared<const ordered_json>(std::move(value));
    bool replaced = false;
    for (auto &member : m_members) {
        if (member.first == key) {
            member.second = std::move(shared);
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_members.emplace_back(key, std::move(shared));
    scheduleSave(&key);
}

void JsonStore::remove(const std::string &key)
{
    const auto it =
        std::find_if(m_members.begin(), m_members.end(), [&key](const auto &m) { return m.first == key; });
    if (it == m_members.end())
        return;
    m_members.erase(it);
    scheduleSave(&key);
}

void JsonStore::scheduleSave(const std::string *changed, bool whole)
{
    // Only the list of members is copied here (values are shared); the text is made on the writer.
    Members snapshot = m_members;
    bool start = false;
    {
        std::lock_guard lock(m_mutex);
        start = !m_pending.has_value();
        if (!m_pending)
            m_pending.emplace(Pending{Members{}, {}, false});
        m_pending->members = std::move(snapshot);
        if (changed)
            m_pending->changed.insert(*changed);
        m_pending->changed.merge(m_unsaved);
        m_unsaved.clear();
        m_pending->whole = m_pending->whole || whole;
    }
    // A save already queued will pick up the newest document, so only one is started per burst.
    if (start)
        m_writer.start([this] { saveNow(); });
}

bool JsonStore::lockForSaving(QLockFile &fileLock) const
{
    QElapsedTimer waiting;
    waiting.start();
    qint64 reported = 0;
    while (!fileLock.tryLock(lockStepMs)) {
        if (fileLock.error() != QLockFile::LockFailedError)
            return false; // the folder cannot be written: waiting will not help
        // A process killed between creating the lock file and writing its name into it leaves an empty
        // file that names nobody; one a second old is such a file (a live one is filled at once).
        // As Qt does for a stale lock, one process at a time removes it, after looking again.
        const auto namesNobody = [this] {
            const QFileInfo lockFile(m_path + QStringLiteral(".lock"));
            return lockFile.exists() && lockFile.size() == 0 &&
                   lockFile.lastModified().msecsTo(QDateTime::currentDateTime()) > 1000;
        };
        if (namesNobody()) {
            QLockFile removing(m_path + QStringLiteral(".lock.rmlock"));
            if (removing.tryLock(0) && namesNobody())
                fileLock.removeStaleLockFile();
        }
        if (waiting.elapsed() - reported >= lockReportMs) {
            reported = waiting.elapsed();
            qCWarning(lcStore) << "Waiting for another program's save of" << m_path;
        }
        if (waiting.elapsed() >= lockMostMs)
            return false;
    }
    return true;
}

void JsonStore::saveNow()
{
    Pending pending;
    {
        std::lock_guard lock(m_mutex);
        if (!m_pending)
            return;
        pending = std::move(*m_pending);
        m_pending.reset();
    }
    // One writer at a time across processes, from reading the file to renaming the new one over it, so no
    // change of another process's is lost. A lock left by a process that died is taken over (its process
    // is gone); one held by a live process, however slow its disk, is waited for, never taken.
    QLockFile fileLock(m_path + QStringLiteral(".lock"));
    fileLock.setStaleLockTime(0);
    if (!lockForSaving(fileLock)) {
        {
            std::lock_guard lock(m_mutex);
            m_unsaved.insert(pending.changed.begin(), pending.changed.end());
        }
        if (m_onSaveFailed)
            m_onSaveFailed(fileLock.error() == QLockFile::LockFailedError
                               ? QStringLiteral("another Corvane Sync program kept the settings locked")
                               : QStringLiteral("the settings folder cannot be written"));
        return;
    }

    // The document on disk (the backup when the file is gone or unreadable), with this process's changes.
    std::optional<ordered_json> onDisk;
    if (!pending.whole) {
        onDisk = readDocument(m_path);
        if (!onDisk)
            onDisk = readDocument(backupPath());
    }
    ordered_json document = ordered_json::object();
    if (onDisk) {
        document = std::move(*onDisk);
        for (const std::string &key : pending.changed) {
            const auto member = std::find_if(pending.members.cbegin(), pending.members.cend(),
                                             [&key](const auto &m) { return m.first == key; });
            if (member != pending.members.cend())
                document[key] = *member->second;
            else
                document.erase(key);
        }
    } else {
        for (const auto &[key, value] : pending.members)
            document[key] = *value;
    }
    const std::string text = document.dump(2);
    document = ordered_json();
    std::set<std::string> changed = std::move(pending.changed);
    pending = Pending();

    // The main file first: until it is written, the backup still holds the last saved settings.
    QString failure = writeAtomically(m_path, text);
    if (failure.isEmpty())
        failure = writeAtomically(backupPath(), text);
    if (!failure.isEmpty()) {
        qCWarning(lcStore) << "Cannot save" << m_path << failure;
        {
            // The next save writes these keys too.
            std::lock_guard lock(m_mutex);
            m_unsaved.insert(changed.begin(), changed.end());
        }
        if (m_onSaveFailed)
            m_onSaveFailed(failure);
    }
}

void JsonStore::waitForSaved()
{
    m_writer.waitForDone();
}
