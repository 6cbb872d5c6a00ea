#pragma once

#include "app/services/backoffice/api_service.h"

#include <optional>

// Signing in to the back office.
class AuthService : public ApiService {
    Q_OBJECT

public:
    using ApiService::ApiService;

    // Never fails by itself: the sign-in screen reads whatever the back office answers.
    Task<ApiResponse> login(QString email, QString password);

    // What a sign-in reply comes to: the user and token are stored and nothing is returned, or the text
    // to show is. (The sign-in screen and the command-line program read replies the same way.)
    static std::optional<QString> takeSignIn(const ApiResponse &reply, LocalStorageService &storage);
};
