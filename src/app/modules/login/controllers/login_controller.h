#pragma once

#include "app/routes/route_controller.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/utils/task.h"

class AuthService;
class LocalStorageService;
class Navigator;
class UserFeedback;

// Signs the user in: validates the two fields when asked to, calls the back office, keeps the signed-in
// user and opens the companies list in place of everything.
class LoginController : public RouteController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its binding")
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool obscurePassword READ obscurePassword NOTIFY obscurePasswordChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY validationChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY validationChanged)

public:
    LoginController(AuthService &auth, LocalStorageService &storage, Navigator &navigator,
                    UserFeedback *feedback, QObject *parent = nullptr);

    static QString validateEmail(const QString &text);
    static QString validatePassword(const QString &text);

    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    bool obscurePassword() const { return m_obscurePassword; }
    bool isLoading() const { return m_isLoading; }
    QString error() const { return m_error; }
    QString emailError() const { return m_emailError; }
    QString passwordError() const { return m_passwordError; }

    Q_INVOKABLE void togglePassword();
    // Starts signing in (the button, or Enter in the password field).
    Q_INVOKABLE void login();
    // The whole sign-in; completes when it has succeeded or failed.
    Task<> signIn();

Q_SIGNALS:
    void emailChanged();
    void passwordChanged();
    void obscurePasswordChanged();
    void isLoadingChanged();
    void errorChanged();
    void validationChanged();

private:
    void setLoading(bool loading);
    void setError(const QString &error);

    AuthService &m_auth;
    LocalStorageService &m_storage;
    Navigator &m_navigator;
    UserFeedback *m_feedback;
    QString m_email;
    QString m_password;
    bool m_obscurePassword = true;
    bool m_isLoading = false;
    QString m_error;
    QString m_emailError;
    QString m_passwordError;
};
