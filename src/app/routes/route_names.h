#pragma once

#include "app_routes.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The route names for the views, so QML never spells one a second time (`RouteNames.settings`).
class RouteNames : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString home MEMBER m_home CONSTANT)
    Q_PROPERTY(QString login MEMBER m_login CONSTANT)
    Q_PROPERTY(QString details MEMBER m_details CONSTANT)
    Q_PROPERTY(QString splash MEMBER m_splash CONSTANT)
    Q_PROPERTY(QString master MEMBER m_master CONSTANT)
    Q_PROPERTY(QString getFromTally MEMBER m_getFromTally CONSTANT)
    Q_PROPERTY(QString vouchers MEMBER m_vouchers CONSTANT)
    Q_PROPERTY(QString settings MEMBER m_settings CONSTANT)
    Q_PROPERTY(QString autoSyncFromTally MEMBER m_autoSyncFromTally CONSTANT)
    Q_PROPERTY(QString autoSyncToTally MEMBER m_autoSyncToTally CONSTANT)
    Q_PROPERTY(QString masterFromTally MEMBER m_masterFromTally CONSTANT)
    Q_PROPERTY(QString itemFromTally MEMBER m_itemFromTally CONSTANT)
    Q_PROPERTY(QString ledgerFromTally MEMBER m_ledgerFromTally CONSTANT)
    Q_PROPERTY(QString inventoryVouchers MEMBER m_inventoryVouchers CONSTANT)
    Q_PROPERTY(QString reconcile MEMBER m_reconcile CONSTANT)

public:
    using QObject::QObject;

private:
    const QString m_home = Routes::home;
    const QString m_login = Routes::login;
    const QString m_details = Routes::details;
    const QString m_splash = Routes::splash;
    const QString m_master = Routes::master;
    const QString m_getFromTally = Routes::getFromTally;
    const QString m_vouchers = Routes::vouchers;
    const QString m_settings = Routes::settings;
    const QString m_autoSyncFromTally = Routes::autoSyncFromTally;
    const QString m_autoSyncToTally = Routes::autoSyncToTally;
    const QString m_masterFromTally = Routes::masterFromTally;
    const QString m_itemFromTally = Routes::itemFromTally;
    const QString m_ledgerFromTally = Routes::ledgerFromTally;
    const QString m_inventoryVouchers = Routes::inventoryVouchers;
    const QString m_reconcile = Routes::reconcile;
};
