#include "app/services/backoffice/session.h"

#include "app/services/net/writes_in_flight.h"
#include "app/services/store/local_storage_service.h"

#include <QDir>
#include <QPointer>

#include <filesystem>
#include <system_error>

Session::Session(LocalStorageService &storage, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
{
}

void Session::removeTemporaryFolder()
{
    const std::filesystem::path folder =
        std::filesystem::path(QDir::tempPath().toStdU16String()) / "my_app_temp";
    std::error_code error;
    // remove_all never follows symbolic links: a link is removed as a link, wherever it points.
    if (std::filesystem::symlink_status(folder, error).type() != std::filesystem::file_type::not_found)
        std::filesystem::remove_all(folder, error);
}

Task<> Session::signOut()
{
    QPointer<Session> self(this);
    m_finishedWrites.clear();
    // An import posted to Tally still has its references to store, and that needs the token.
    if (WritesInFlight::instance().count() > 0) {
        Q_EMIT finishingWrites();
        WritesInFlight::instance().collect();
        auto finishing = WritesInFlight::instance().drained();
        co_await finishing;
        if (!self)
            co_return;
        m_finishedWrites = WritesInFlight::instance().takeReports();
    }
    removeTemporaryFolder();
    m_storage.clearData();
    Q_EMIT ended(Ending::signedOut);
}

void Session::expire()
{
    if (!m_storage.isLoggedIn())
        return;
    m_storage.clearData();
    Q_EMIT ended(Ending::expired);
}
