#include "app/services/store/keyring_lock.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QMap>

// The Secret Service's own answer: SearchItems lists the items with these attributes as unlocked and
// locked ones (QtKeychain stores an entry with "server" the service and "user" the key).
bool keyringHoldsLocked(const QString &service, const QString &key)
{
    static const QMetaType attributesType = qDBusRegisterMetaType<QMap<QString, QString>>(); // a{ss}
    Q_UNUSED(attributesType);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    const QMap<QString, QString> attributes{{QStringLiteral("server"), service},
                                            {QStringLiteral("user"), key}};
    search << QVariant::fromValue(attributes);
    const QDBusMessage reply = bus.call(search, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return false;
    const QDBusArgument locked = reply.arguments().at(1).value<QDBusArgument>();
    QList<QDBusObjectPath> paths;
    locked >> paths;
    return !paths.isEmpty();
}
