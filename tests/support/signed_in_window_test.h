#pragma once

#include "app/routes/app_routes.h"
#include "app/routes/navigator.h"
#include "sandbox/tally_stand_in.h"
#include "support/window_against_stand_ins.h"

#include <QObject>
#include <QTest>

#include <memory>

// The fixture of the screen tests that begin signed in, at Home, with Tally's stand-in holding the demo
// company: a fresh window and profile for every test function. A test class derives from it and lists it
// beside its source (the build makes its meta-object there).
class SignedInWindowTest : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<WindowAgainstStandIns> m_app;
    sandbox::TallyStandIn *m_tally = nullptr; // the window's

private Q_SLOTS:
    void init()
    {
        m_app = std::make_unique<WindowAgainstStandIns>(true);
        m_tally = &m_app->startTally();
        QVERIFY(m_tally->port() > 0);
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::home);
    }
    void cleanup()
    {
        m_app.reset();
        m_tally = nullptr;
    }
};
