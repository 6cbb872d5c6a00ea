#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

// A back-office operation that failed. The message is complete text for the user; the status code is
// the HTTP status when the operation had one to give.
class ApiException : public std::exception {
public:
    explicit ApiException(QString message, std::optional<int> statusCode = std::nullopt)
        : m_message(std::move(message))
        , m_statusCode(statusCode)
        , m_utf8(m_message.toUtf8())
    {
    }

    QString message() const { return m_message; }
    std::optional<int> statusCode() const { return m_statusCode; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    std::optional<int> m_statusCode;
    QByteArray m_utf8;
};
