/*
 * Asks the portal over D-Bus to show a save dialog and hands the outcome to the caller's callback.
 * askSaveFile returns once the call is sent; a heap-allocated Request then waits for the Response
 * signal or an error reply, whichever comes first, and deletes itself. A successful reply to the
 * call settles nothing, since the user's choice comes with the signal.
 */
#include "app/desktop_portal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QUuid>
#include <QVariantMap>

#include <memory>

namespace portal {

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");

// Receives the portal's Response for one request, then goes.
class Request : public QObject {
    Q_OBJECT

public:
    explicit Request(std::function<void(Answer)> answered)
        : m_answered(std::move(answered))
    {
    }

    void answer(Answer answer)
    {
        // Both the signal and an error reply lead here, and the object outlives its first answer
        // until the event loop runs the deferred deletion, so a second one is dropped.
        if (m_done)
            return;
        m_done = true;
        m_answered(std::move(answer));
        deleteLater();
    }

public Q_SLOTS:
    void response(uint code, const QVariantMap &results)
    {
        Answer answer;
        const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
        if (code == 0 && !uris.isEmpty() && QUrl(uris.first()).isLocalFile()) {
            answer.state = Answer::State::chosen;
            answer.file = QUrl(uris.first());
        } else if (code == 0 || code == 1) {
            answer.state = Answer::State::cancelled; // the user said no (or chose no place on this computer)
        }
        this->answer(std::move(answer));
    }

private:
    std::function<void(Answer)> m_answered;
    bool m_done = false;
};

} // namespace

bool askSaveFile(const QString &title, const QUrl &suggested, const QString &acceptLabel,
                 std::function<void(Answer)> answered)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(service).value())
        return false;
    // The Response comes on a path made of our name on the bus and a token of ours: listened to before
    // asking, so no answer can come first.
    const QString token = QStringLiteral("corvane_") + QUuid::createUuid().toString(QUuid::Id128);
    // A bus name such as :1.42 becomes 1_42, as an object path element takes only letters, digits
    // and underscores.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString requestPath =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    auto *request = new Request(std::move(answered));
    bus.connect(service, requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                QStringLiteral("Response"), request, SLOT(response(uint, QVariantMap)));

    QVariantMap options{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("modal"), true},
                        {QStringLiteral("accept_label"), acceptLabel}};
    if (suggested.isLocalFile()) {
        const QFileInfo file(suggested.toLocalFile());
        options.insert(QStringLiteral("current_name"), file.fileName());
        // The portal takes the folder as a null-terminated byte array, not as text, hence the file
        // name encoding and the explicit zero.
        options.insert(QStringLiteral("current_folder"), QFile::encodeName(file.absolutePath()) + '\0');
    }
    QDBusMessage ask = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.portal.FileChooser"), QStringLiteral("SaveFile"));
    ask << QString() << title << options;
    // The request is the watcher's parent, so deleting it also disposes of a watcher still
    // pending.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask), request);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, request,
                     [request](QDBusPendingCallWatcher *call) {
                         call->deleteLater();
                         if (call->isError()) // no FileChooser behind the portal: the kit's dialog instead
                             request->answer(Answer{});
                     });
    return true;
}

} // namespace portal

#include "desktop_portal_dbus.moc"
