#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Everything that goes wrong with Tally. The message is a complete sentence for the user; offline says
// Tally could not be reached or did not answer in time. unanswered says the whole request reached Tally
// and no answer came in time: Tally may still carry it out (an import may still be applied).
class TallyException : public std::exception {
public:
    TallyException(QString message, bool offline, bool unanswered = false)
        : m_message(std::move(message))
        , m_offline(offline)
        , m_unanswered(unanswered)
        , m_utf8(m_message.toUtf8())
    {
    }

    QString message() const { return m_message; }
    bool offline() const { return m_offline; }
    bool unanswered() const { return m_unanswered; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    bool m_offline;
    bool m_unanswered;
    QByteArray m_utf8;
};
