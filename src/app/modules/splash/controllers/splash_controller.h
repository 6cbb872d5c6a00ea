#pragma once

#include "app/routes/route_controller.h"

#include <QTimer>
#include <QtQml/qqmlregistration.h>

class LocalStorageService;
class Navigator;

// Shows the splash for a moment, then sends the user on: to the companies list when a token is
// stored, to sign-in otherwise. Whether the back office still accepts the token is found out later.
class SplashController : public RouteController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its binding")

public:
    static constexpr int delayMs = 900;

    SplashController(LocalStorageService &storage, Navigator &navigator, QObject *parent = nullptr);

protected:
    void onReady() override;

private:
    void route();

    LocalStorageService &m_storage;
    Navigator &m_navigator;
    QTimer m_timer;
};
