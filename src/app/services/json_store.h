#pragma once

#include "app/utils/json.h"

#include <QString>
#include <QThreadPool>

#include <mutex>
#include <optional>
#include <string>

// The settings document on disk: a JSON object whose values keep their JSON kinds. Reads and writes
// work on the copy in memory; every change is saved in the background, atomically (written aside, then
// renamed over the old file), together with a backup copy. A store file that cannot be read is moved
// aside and the backup used instead, so a damaged file never silently costs the saved settings.
class JsonStore {
public:
    explicit JsonStore(QString path);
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

private:
    void load();
    void scheduleSave();
    void saveNow();

    QString m_path;
    QString m_setAside;
    ordered_json m_document = ordered_json::object();

    std::mutex m_mutex;
    std::optional<std::string> m_pending; // the newest text still to be written
    QThreadPool m_writer;
};
