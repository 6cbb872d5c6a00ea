#pragma once

#include <QHash>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include "app/utils/task.h"

#include <memory>
#include <optional>

class TallyService;

// Imports of Tally's vouchers into the back office posted from the window, as writes in flight: each holds
// its company's sync lock until its answer comes (so no second import of the same vouchers starts, here or
// from the command line), counts among the writes a sign-out waits for, and runs to its end whatever screen
// started it. A screen opened meanwhile sees it running and hears how it ended; one that ended with nobody
// there to hear it is kept for the next screen of that company. GUI thread only.
class ZelvoImports : public QObject {
    Q_OBJECT

public:
    struct Outcome {
        bool done = false;
        QString title;
        QString message;
    };

    static ZelvoImports &instance();

    bool running(const QString &businessKey) const { return m_running.contains(businessKey); }

    // Posts xml once and completes with how it went (never throws for the back office's refusal or a lost
    // answer: those are the outcome). doneText is what a clean import says; what says why the vouchers
    // went names them for a sign-out's notice.
    static Task<Outcome> post(QPointer<TallyService> service, QString businessKey, QString zelvoTypeId,
                              QByteArray xml, std::unique_ptr<QLockFile> lock, QString doneText,
                              QString what);
    // Completes when the company's import under way ends (at once, with nothing, when none is).
    Task<std::optional<Outcome>> ended(QString businessKey);
    // How the company's last import ended, when nobody has been told yet; told from now on.
    std::optional<Outcome> takeUntold(const QString &businessKey);

Q_SIGNALS:
    void importEnded(const QString &businessKey);

private:
    QHash<QString, int> m_running;
    QHash<QString, Outcome> m_untold;
};
