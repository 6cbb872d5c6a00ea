/*
 * Holds the state of the sign-in form and runs one sign-in at a time as a coroutine. The setters
 * emit only when a value really changes, so a field bound both ways does not loop. A sign-in
 * checks both fields, waits for the back office, and then either opens the home route or leaves an
 * error on the form.
 */
#include "login_controller.h"

#include "app/utils/detached.h"

#include "app/routes/app_routes.h"
#include "app/routes/navigator.h"
#include "app/services/backoffice/auth_service.h"
#include "app/services/store/local_storage_service.h"
#include "app/utils/formatters.h"
#include "app/utils/snack_bar.h"

LoginController::LoginController(AuthService &auth, LocalStorageService &storage, Navigator &navigator,
                                 UserFeedback *feedback, QObject *parent)
    : RouteController(parent)
    , m_auth(auth)
    , m_storage(storage)
    , m_navigator(navigator)
    , m_feedback(feedback)
{
}

QString LoginController::validateEmail(const QString &text)
{
    return text.trimmed().isEmpty() ? tr("Enter your email") : QString();
}

QString LoginController::validatePassword(const QString &text)
{
    // Not trimmed: a password of spaces is a password.
    return text.isEmpty() ? tr("Enter your password") : QString();
}

void LoginController::setEmail(const QString &email)
{
    if (m_email == email)
        return;
    m_email = email;
    Q_EMIT emailChanged();
}

void LoginController::setPassword(const QString &password)
{
    if (m_password == password)
        return;
    m_password = password;
    Q_EMIT passwordChanged();
}

void LoginController::togglePassword()
{
    m_obscurePassword = !m_obscurePassword;
    Q_EMIT obscurePasswordChanged();
}

void LoginController::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void LoginController::setError(const QString &error)
{
    if (m_error == error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void LoginController::login()
{
    detach(signIn(), m_feedback);
}

Task<> LoginController::signIn()
{
    // A second press while a request is running ends here, before the first one's errors are
    // touched.
    if (m_isLoading)
        co_return;
    // The validators run only here, not while typing.
    m_emailError = validateEmail(m_email);
    m_passwordError = validatePassword(m_password);
    // Emitted on every checked attempt, valid or not, so messages of an earlier attempt disappear.
    Q_EMIT validationChanged();
    if (!m_emailError.isEmpty() || !m_passwordError.isEmpty())
        co_return;

    setError(QString());
    setLoading(true);
    QString failure;
    try {
        auto signingIn = scope()(m_auth.login(m_email.trimmed(), m_password));
        const ApiResponse reply = co_await signingIn;
        // A refused reply comes back as a text for the form; no value means signed in.
        if (const std::optional<QString> problem = AuthService::takeSignIn(reply, m_storage)) {
            setError(*problem);
        } else {
            // Both setters have to run before the route is replaced, while the controller still
            // exists.
            setPassword(QString());
            setLoading(false);
            // The controller goes with its route here; nothing of it is touched after this.
            m_navigator.replaceAll(Routes::home);
            co_return;
        }
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // Tests for null, not empty: an exception whose text is empty still gives a non-null string
    // and is reported.
    if (!failure.isNull()) {
        setError(tr("Login failed. Please try again."));
        if (m_feedback)
            CustomSnackBar(*m_feedback).error(failure, tr("Login failed"));
    }
    setLoading(false);
}
