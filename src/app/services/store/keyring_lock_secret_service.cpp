#include "app/services/store/keyring_lock.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QMap>

#include <QCoro/QCoroDBusPendingCall>

// The Secret Service's own answer: SearchItems lists the items with these attributes as unlocked and
// locked ones (QtKeychain stores an entry with "server" the service and "user" the key).
Task<bool> keyringHoldsLocked(QString service, QString key)
{
    static const QMetaType attributesType = qDBusRegisterMetaType<QMap<QString, QString>>(); // a{ss}
    Q_UNUSED(attributesType);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    const QMap<QString, QString> attributes{{QStringLiteral("server"), service},
                                            {QStringLiteral("user"), key}};
    search << QVariant::fromValue(attributes);
    QDBusPendingCall call = bus.asyncCall(search, 1000);
    const QDBusMessage reply = co_await call;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        co_return false;
    const QDBusArgument locked = reply.arguments().at(1).value<QDBusArgument>();
    QList<QDBusObjectPath> paths;
    locked >> paths;
    co_return !paths.isEmpty();
}
