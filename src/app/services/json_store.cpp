/*
 * Keeps one JSON object in memory and mirrors it to disk from a background thread. write() and
 * remove() change m_document and serialise all of it on the calling thread into m_pending, where
 * the single writer thread picks the text up. m_mutex guards m_pending alone, so calls that read
 * or change m_document must not overlap.
 */
#include "json_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcStore, "corvane.store")

namespace {

std::optional<ordered_json> readDocument(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    ordered_json document = parseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // Valid JSON whose root is an array or a number counts as unreadable too, since the store
    // looks its values up by key.
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;
    return document;
}

bool writeAtomically(const QString &path, const std::string &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcStore) << "Cannot write" << path << file.errorString();
        return false;
    }
    // The result is not checked because a failed write makes commit() fail as well; until commit()
    // succeeds the old file stays untouched.
    file.write(text.data(), static_cast<qint64>(text.size()));
    if (!file.commit()) {
        qCWarning(lcStore) << "Cannot save" << path << file.errorString();
        return false;
    }
    return true;
}

} // namespace

JsonStore::JsonStore(QString path)
    : m_path(std::move(path))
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
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // No file yet means an empty store: nothing is set aside and the backup is not consulted.
    if (!QFileInfo::exists(m_path))
        return;
    if (std::optional<ordered_json> document = readDocument(m_path)) {
        m_document = std::move(*document);
        return;
    }

    // Keep the unreadable file for whoever wants to look at it, and fall back to the last good copy.
    m_setAside = m_path + QStringLiteral(".unreadable-")
                 + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    if (!QFile::rename(m_path, m_setAside)) {
        qCWarning(lcStore) << "Cannot move the unreadable store aside:" << m_path;
        m_setAside.clear();
    } else {
        qCWarning(lcStore) << "The store could not be read and was moved to" << m_setAside;
    }
    if (std::optional<ordered_json> backup = readDocument(backupPath())) {
        m_document = std::move(*backup);
        scheduleSave();
    }
}

const ordered_json &JsonStore::read(const std::string &key) const
{
    // The result refers to this shared null or into m_document, so don't hold it across a write()
    // or remove(), which may move or destroy the value.
    static const ordered_json null;
    const auto it = m_document.find(key);
    return it == m_document.end() ? null : *it;
}

bool JsonStore::contains(const std::string &key) const
{
    return m_document.contains(key);
}

void JsonStore::write(const std::string &key, ordered_json value)
{
    m_document[key] = std::move(value);
    scheduleSave();
}

void JsonStore::remove(const std::string &key)
{
    if (m_document.erase(key) > 0)
        scheduleSave();
}

void JsonStore::scheduleSave()
{
    std::string text = m_document.dump(2);
    bool start = false;
    {
        std::lock_guard lock(m_mutex);
        // Empty means no queued save is left to take this text, even if one is writing to disk
        // right now.
        start = !m_pending.has_value();
        m_pending = std::move(text);
    }
    // A save already queued will pick up the newest text, so only one is started per burst of writes.
    if (start)
        m_writer.start([this] { saveNow(); });
}

void JsonStore::saveNow()
{
    std::string text;
    {
        std::lock_guard lock(m_mutex);
        if (!m_pending)
            return;
        text = std::move(*m_pending);
        // A moved-from optional still has a value; without the reset, scheduleSave() would never
        // start another save.
        m_pending.reset();
    }
    // The backup is replaced only once the main file is saved, so a failure there leaves the
    // previous backup intact.
    if (writeAtomically(m_path, text))
        writeAtomically(backupPath(), text);
}

void JsonStore::waitForSaved()
{
    m_writer.waitForDone();
}
