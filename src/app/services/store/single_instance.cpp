#include "app/services/store/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

#include <memory>

Q_LOGGING_CATEGORY(lcInstance, "corvane.instance", QtWarningMsg)

namespace {

constexpr QByteArrayView activate = "activate\n";
constexpr QByteArrayView activated = "ok\n";

QString serverNameFor(const QString &folder)
{
    // A socket in the (private) settings folder when its path fits a socket address; otherwise a name
    // in the temporary folder that only this user can open.
    const QString inFolder = QDir(folder).filePath(QStringLiteral("instance.socket"));
    if (inFolder.toLocal8Bit().size() < 100)
        return inFolder;
    const QByteArray hash =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(20);
    return QStringLiteral("corvane-sync-") + QString::fromLatin1(hash);
}

} // namespace

SingleInstance::SingleInstance(QString folder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_serverName(serverNameFor(m_folder))
    , m_lock(QDir(m_folder).filePath(QStringLiteral("instance.lock")))
{
    m_lock.setStaleLockTime(0); // held for the life of the process: only a dead owner makes it stale
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

SingleInstance::Role SingleInstance::claim(int patienceMs)
{
    QDir().mkpath(m_folder);
    const QDeadlineTimer patience(patienceMs);
    while (true) {
        if (m_lock.tryLock(0)) {
            listen();
            return Role::first;
        }
        if (m_lock.error() != QLockFile::LockFailedError) {
            qCWarning(lcInstance) << "The instance lock in" << m_folder << "cannot be used; starting anyway";
            return Role::unsure;
        }
        if (askRunningToActivate(patience))
            return Role::forward;
        if (patience.hasExpired()) {
            qCWarning(lcInstance) << "Another Corvane Sync holds" << m_lock.fileName()
                                  << "but did not answer; starting anyway";
            return Role::unsure;
        }
        QThread::msleep(100); // the other may be starting (it takes the lock before it listens)
    }
}

bool SingleInstance::askRunningToActivate(const QDeadlineTimer &patience)
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(int(qBound(qint64(100), patience.remainingTime(), qint64(1000)))))
        return false; // not listening yet
    socket.write(activate.data(), activate.size());
    // It answers from its event loop, which may be busy a while longer loading its window.
    QByteArray reply;
    while (reply.size() < activated.size() && !patience.hasExpired() &&
           (socket.bytesAvailable() > 0 ||
            socket.waitForReadyRead(int(qMax<qint64>(1, patience.remainingTime())))))
        reply += socket.read(activated.size() - reply.size());
    return reply == activated;
}

void SingleInstance::listen()
{
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(4);
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::answer);
    // We hold the lock, so a socket file already there is a killed process's leftover.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName))
        qCWarning(lcInstance) << "A second start will open a second window:" << m_server->errorString();
}

void SingleInstance::answer()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        socket->setReadBufferSize(activate.size());
        auto received = std::make_shared<QByteArray>(); // goes with the connection below
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
            *received += socket->read(activate.size() - received->size());
            if (received->size() < activate.size())
                return;
            if (*received == activate) {
                socket->write(activated.data(), activated.size());
                emit activationRequested();
            }
            socket->disconnectFromServer();
        });
        // A peer that says nothing is let go.
        QTimer::singleShot(2000, socket, [socket] { socket->abort(); });
    }
}
