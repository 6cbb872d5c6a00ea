/*
 * Builds the JSON sign-in fields, posts them to the login path and returns the reply unjudged.
 */
#include "auth_service.h"

QCoro::Task<ApiResponse> AuthService::login(QString email, QString password)
{
    ordered_json fields = ordered_json::object();
    fields["email"] = email.toStdString();
    fields["password"] = password.toStdString();
    QString path = QStringLiteral("login");
    co_return co_await postData(std::move(path), std::move(fields));
}
