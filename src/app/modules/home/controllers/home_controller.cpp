/*
 * Drives the companies screen: load() fetches the list, refilter() hands the matching part to
 * m_shown, and open() leads from a row to another screen. m_companies keeps the full list, so a
 * search can be widened again without a new load. Row numbers from the view count within m_shown,
 * and refilter() has to follow a change of either the list or the search.
 */
#include "home_controller.h"

#include "app/utils/detached.h"

#include "app/routes/navigator.h"
#include "app/services/backoffice/tally_service.h"
#include "app/services/store/local_storage_service.h"
#include "app/utils/formatters.h"

#include <QDesktopServices>

HomeController::HomeController(LocalStorageService &storage, TallyService &backOffice, Navigator &navigator,
                               QUrl website, QObject *parent)
    : RouteController(parent)
    , m_storage(storage)
    , m_backOffice(backOffice)
    , m_navigator(navigator)
    , m_website(std::move(website))
{
}

void HomeController::onInit()
{
    detach(load(), nullptr);
}

void HomeController::refresh()
{
    // One load at a time: the button is disabled meanwhile, and this guards the keyboard too.
    if (!m_isLoading)
        detach(load(), nullptr);
}

Task<> HomeController::load()
{
    m_isLoading = true;
    Q_EMIT isLoadingChanged();
    m_error.clear();
    Q_EMIT errorChanged();
    QString failure;
    try {
        auto loading = scope()(m_backOffice.getCompanies());
        QList<Company> companies = co_await loading;
        m_companies = std::move(companies);
        refilter();
        Q_EMIT companiesChanged();
        checkForUpdate();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isNull()) {
        // The list keeps what it had.
        m_error = failure;
        Q_EMIT errorChanged();
    }
    m_isLoading = false;
    Q_EMIT isLoadingChanged();
}

void HomeController::setSearch(const QString &search)
{
    if (m_search == search)
        return;
    m_search = search;
    Q_EMIT searchChanged();
    refilter();
}

QList<Company> HomeController::filtered() const
{
    // A search for " ab " finds "Cabot", while a company without a name shows up only when the
    // search is blank.
    const QString query = m_search.trimmed().toLower();
    if (query.isEmpty())
        return m_companies;
    QList<Company> matches;
    for (const Company &company : m_companies) {
        if (company.companyName.value_or(QString()).toLower().contains(query))
            matches.append(company);
    }
    return matches;
}

void HomeController::refilter()
{
    m_shown.setCompanies(filtered());
}

void HomeController::open(const QString &route, int row)
{
    // The row is checked against the filtered list, as that is what the user sees. A company
    // without a business key can't be opened, because the key is the next route's argument.
    if (row < 0 || row >= m_shown.rowCount())
        return;
    const Company &company = m_shown.at(row);
    if (company.businessKey.value_or(QString()).isEmpty())
        return;
    // Stored before the push, so the name is already in place when the next screen is built.
    m_storage.setCurrentCompanyName(company.companyName);
    m_navigator.push(route, *company.businessKey);
}

void HomeController::checkForUpdate()
{
    if (m_updatePrompted || !Fmt::isNewerVersion(m_storage.latestVersion()))
        return;
    // Stays set after dismissUpdate(), so a later refresh doesn't bring the offer back during this
    // controller's life.
    m_updatePrompted = true;
    m_updateOffered = true;
    Q_EMIT updateOfferedChanged();
}

QString HomeController::updateText() const
{
    return tr("Version %1 is available (you have %2). Please update to keep syncing reliably.")
        .arg(m_storage.latestVersion().value_or(QString()), m_storage.appVersion());
}

void HomeController::openWebsite()
{
    QDesktopServices::openUrl(m_website);
}

void HomeController::dismissUpdate()
{
    m_updateOffered = false;
    Q_EMIT updateOfferedChanged();
}
