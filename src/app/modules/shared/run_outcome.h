#pragma once

#include "app/utils/snack_bar.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// How a screen's last long piece of work ended (a send, a check, an import, an upload): said in a
// notification as it happens, and kept on the page, in a banner, until the next one starts, so that
// someone who walked away during a ten-minute wait still reads it.
class RunOutcome : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by a screen's controller")
    // "success", "error" or "info"; empty before the first outcome and once a new run starts.
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    explicit RunOutcome(UserFeedback &feedback, QObject *parent = nullptr)
        : QObject(parent)
        , m_feedback(feedback)
    {
    }

    QString kind() const { return m_kind; }
    QString title() const { return m_title; }
    // What the banner says: the message, or the title when there is none.
    QString message() const { return m_message; }

    void success(const QString &message, const QString &title);
    void error(const QString &message, const QString &title);
    void info(const QString &message, const QString &title);
    // Kept only: the outcome was shown otherwise (the import result's dialog).
    void keep(bool done, const QString &message, const QString &title)
    {
        keep(done ? "success" : "error", message, title);
    }
    // A new run begins: the last one's outcome goes.
    void clear();

Q_SIGNALS:
    void changed();

private:
    void keep(const char *kind, const QString &message, const QString &title);

    UserFeedback &m_feedback;
    QString m_kind;
    QString m_title;
    QString m_message;
};
