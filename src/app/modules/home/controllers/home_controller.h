#pragma once

#include "app/model/companies.h"
#include "app/routes/route_controller.h"
#include "companies_model.h"

#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "app/utils/task.h"

class LocalStorageService;
class Navigator;
class TallyService;

// The companies of the signed-in user: loads them, filters them by name, opens a company's screens and
// offers an update once per visit when the back office reports a newer version.
class HomeController : public RouteController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its binding")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(CompaniesModel *shown READ shown CONSTANT)
    Q_PROPERTY(int total READ total NOTIFY companiesChanged)
    Q_PROPERTY(bool updateOffered READ updateOffered NOTIFY updateOfferedChanged)
    Q_PROPERTY(QString updateText READ updateText NOTIFY updateOfferedChanged)

public:
    HomeController(LocalStorageService &storage, TallyService &backOffice, Navigator &navigator, QUrl website,
                   QObject *parent = nullptr);

    void onInit() override;

    bool isLoading() const { return m_isLoading; }
    QString error() const { return m_error; }
    QString search() const { return m_search; }
    void setSearch(const QString &search);
    CompaniesModel *shown() { return &m_shown; }
    int total() const { return static_cast<int>(m_companies.size()); }
    bool updateOffered() const { return m_updateOffered; }
    QString updateText() const;

    // The companies whose name contains the search (trimmed, any case), in order.
    QList<Company> filtered() const;

    Task<> load();
    Q_INVOKABLE void refresh();
    // Opens one of a company's screens ("/get-from-tally", "/details", "/settings") for the shown row.
    Q_INVOKABLE void open(const QString &route, int row);
    Q_INVOKABLE void openWebsite();
    Q_INVOKABLE void dismissUpdate();

Q_SIGNALS:
    void isLoadingChanged();
    void errorChanged();
    void searchChanged();
    void companiesChanged();
    void updateOfferedChanged();

private:
    void checkForUpdate();
    void refilter();

    LocalStorageService &m_storage;
    TallyService &m_backOffice; // the back office (formerly m_tally)
    Navigator &m_navigator;
    QUrl m_website;
    bool m_isLoading = true;
    QString m_error;
    QString m_search;
    QList<Company> m_companies;
    CompaniesModel m_shown;
    bool m_updatePrompted = false;
    bool m_updateOffered = false;
};
