/*
 * Posts the credentials and, as a separate step, turns the reply into either a stored user or a
 * text to show. login passes the reply on unjudged, so its caller hands it to takeSignIn.
 */
#include "app/services/backoffice/auth_service.h"

#include "app/model/user.h"
#include "app/services/store/local_storage_service.h"
#include "app/utils/formatters.h"
#include "app/utils/json.h"

Task<ApiResponse> AuthService::login(QString email, QString password)
{
    ordered_json fields = ordered_json::object();
    fields["email"] = email.toStdString();
    fields["password"] = password.toStdString();
    QString path = QStringLiteral("login");
    auto awaited = postData(std::move(path), std::move(fields));
    co_return co_await awaited;
}

std::optional<QString> AuthService::takeSignIn(const ApiResponse &reply, LocalStorageService &storage)
{
    const ordered_json &body = reply.body;
    // An error status with an object body passes on to the checks below, so the back office's own
    // message is preferred to the status text.
    if (reply.statusCode != 200 && !body.is_object())
        return reply.statusText.value_or(tr("Login failed."));
    if (!body.is_object())
        return tr("The server sent an unexpected reply.");
    if (member(body, "status") != ordered_json("error") && member(body, "data").is_object()) {
        storage.setUser(User::fromJson(member(body, "data")));
        // The token is read back from storage, so this check has to follow setUser.
        if (!storage.accessToken().isEmpty())
            return std::nullopt;
        return tr("The server did not return a login token.");
    }
    return asString(member(body, "message")).value_or(tr("Login failed."));
}
