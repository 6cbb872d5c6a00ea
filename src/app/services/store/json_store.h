#pragma once

#include "app/utils/json.h"

#include <QLockFile>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The settings document on disk: a JSON object whose values keep their JSON kinds. Reads and writes
// work on the copy in memory; every change is saved in the background, on the writer thread (the
// document is turned into text there, never on the caller's), atomically (written aside, synced, then
// renamed over the old file), then copied to a backup the same way.
//
// Two processes may share the file: a save writes only the keys its process changed into the document
// on disk, re-read under a lock file, so neither erases the other's changes.
//
// Nothing saved is ever lost, whenever the process is killed: the main file is written before the
// backup, so one of them always holds the last saved settings, and a main file that is missing or cannot
// be read gives way to a good backup (an unreadable one is kept aside for whoever wants to look at it).
// The file and its folder are readable by the user only.
class JsonStore {
public:
    // Called on the writer thread when a save fails, with the reason.
    using SaveFailed = std::function<void(const QString &reason)>;

    explicit JsonStore(QString path, SaveFailed onSaveFailed = {});
    JsonStore(const JsonStore &) = delete;
    JsonStore &operator=(const JsonStore &) = delete;
    ~JsonStore();

    // JSON null when the key is absent.
    const ordered_json &read(const std::string &key) const;
    bool contains(const std::string &key) const;
    void write(const std::string &key, ordered_json value);
    void remove(const std::string &key);

    // Blocks until every change made so far is on disk.
    void waitForSaved();

    QString path() const { return m_path; }
    QString backupPath() const { return m_path + QStringLiteral(".bak"); }
    // Where an unreadable store file was moved at opening; empty when none was.
    QString setAsidePath() const { return m_setAside; }
    // How many unreadable files set aside are kept, the newest.
    static constexpr qsizetype keptSetAside = 3;

private:
    using Value = std::shared_ptr<const ordered_json>;
    // Members in their order; values are shared with the writer, never changed in place.
    using Members = std::vector<std::pair<std::string, Value>>;

    void load();
    void removeOldSetAside() const;
    void adopt(ordered_json document);
    void scheduleSave(const std::string *changed, bool whole = false);
    void saveNow();
    // Takes the lock of the file for a save, waiting for another process's save however long it takes
    // (up to a limit). False when the folder cannot be written, or the wait was too long.
    bool lockForSaving(QLockFile &fileLock) const;

    QString m_path;
    QString m_setAside;
    SaveFailed m_onSaveFailed;
    Members m_members;

    // What a save writes: the newest document, and the keys this process changed since the last save.
    // Another process (the window and the command-line program share the file) may have written other
    // keys meanwhile: a save re-reads the file under a lock and writes only these keys into it.
    struct Pending {
        Members members;
        std::set<std::string> changed;
        bool whole; // the file could not be read at opening: the document is written as it is
    };
    std::mutex m_mutex;
    std::optional<Pending> m_pending;
    std::set<std::string> m_unsaved; // keys of a save that failed
    QThreadPool m_writer;
};
