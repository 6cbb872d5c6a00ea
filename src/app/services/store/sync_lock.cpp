/*
 * Uses one lock file per business key to keep a second sync of the same company out. The returned
 * object is the claim itself: destroying it releases the lock.
 */
#include "app/services/store/sync_lock.h"

#include <QDir>

namespace synclock {

std::unique_ptr<QLockFile> take(const QString &folder, const QString &businessKey)
{
    QDir().mkpath(folder);
    // Hex works on the UTF-8 bytes, so "AB" gives sync-4142.lock.
    const QString name =
        QStringLiteral("sync-%1.lock").arg(QString::fromLatin1(businessKey.toUtf8().toHex()));
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(name));
    lock->setStaleLockTime(0); // stale only when its process has ended, however long a run takes
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

QString busyMessage(const QString &businessKey)
{
    return QStringLiteral(
               "A sync for %1 is already running (in the window or from the command line). Try again "
               "when it has finished.")
        .arg(businessKey);
}

} // namespace synclock
