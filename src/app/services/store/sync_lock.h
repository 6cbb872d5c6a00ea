#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// One automatic sync per company at a time, across processes: the window and the command-line program
// take the same lock file. A lock left by a process that has ended (killed, crashed) is taken over.
namespace synclock {

// The company's lock, held; nothing when a live process holds it. The file is named after the business
// key's bytes in hex, so no key can reach outside the folder.
std::unique_ptr<QLockFile> take(const QString &folder, const QString &businessKey);

QString busyMessage(const QString &businessKey);

} // namespace synclock
