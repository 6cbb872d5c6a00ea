#pragma once

#include "app/services/api_service.h"

// Signing in to the back office.
class AuthService : public ApiService {
    Q_OBJECT

public:
    using ApiService::ApiService;

    // Never fails by itself: the sign-in screen reads whatever the back office answers.
    QCoro::Task<ApiResponse> login(QString email, QString password);
};
