#pragma once

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

// One window per settings folder. The first start holds a lock file in that folder and listens on a local
// socket; a later start finds the lock held, asks the running one to come forward and ends. The lock, not
// the socket, decides who runs: QLockFile sees a lock left by a killed process as stale, so a crash never
// keeps the program from starting.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        first,   // this process runs the window (and listens for later starts)
        forward, // another process runs it and was asked to come forward: end this one
        unsure,  // another process holds the lock but did not answer: run anyway, without listening
    };

    explicit SingleInstance(QString folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Decides the role; blocks for at most about `patienceMs` while the first process starts (its window
    // loading) and answers.
    Role claim(int patienceMs = 30000);

    // Where the first process listens (a path in the folder, or a hashed name when that path is too long).
    QString serverName() const { return m_serverName; }

signals:
    // A later start asked for the window.
    void activationRequested();

private:
    bool askRunningToActivate(const QDeadlineTimer &patience);
    void listen();
    void answer();

    QString m_folder;
    QString m_serverName;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
