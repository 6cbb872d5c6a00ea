#pragma once

#include "sandbox/backoffice_stand_in.h"
#include "sandbox/tally_stand_in.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QProcess>
#include <QUrl>

#include <functional>
#include <iostream>
#include <string>

// The stand-ins in a process of their own, so that their work never counts as the client's: the benchmark
// starts itself again with --serve, which serves this business and a Tally until its input closes.
// `prepare` may set the back office's faults before it serves.
inline int serveStandIns(sandbox::BackOffice business,
                         sandbox::TallyCompany company = sandbox::TallyCompany::demo(),
                         const std::function<void(sandbox::BackOfficeStandIn &)> &prepare = {})
{
    sandbox::BackOfficeStandIn office(std::move(business));
    sandbox::TallyStandIn tally(std::move(company));
    if (prepare)
        prepare(office);
    office.start(0);
    const int tallyPort = tally.start(0);
    std::cout << office.syncBaseUrl() << ' ' << office.erpBaseUrl() << ' ' << tallyPort << ' '
              << office.issueToken(sandbox::BackOfficeStandIn::demoEmail) << std::endl;
    std::string line;
    std::getline(std::cin, line); // until the benchmark closes our input
    return 0;
}

// Where the served stand-ins answer, and a token the back office takes.
struct StandInsAddress {
    QUrl syncBaseUrl;
    QUrl erpBaseUrl;
    int tallyPort = 0;
    QByteArray token;
};

inline StandInsAddress startStandIns(QProcess &server, int timeoutMs)
{
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve")});
    server.waitForReadyRead(timeoutMs);
    const QList<QByteArray> parts = server.readLine().trimmed().split(' ');
    return {QUrl(QString::fromLatin1(parts.value(0))), QUrl(QString::fromLatin1(parts.value(1))),
            parts.value(2).toInt(), parts.value(3)};
}
