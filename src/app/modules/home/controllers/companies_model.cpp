/*
 * Offers the loaded companies to the view as a flat list with named roles; each new list replaces
 * the old one in a full model reset.
 */
#include "companies_model.h"

void CompaniesModel::setCompanies(QList<Company> companies)
{
    beginResetModel();
    m_companies = std::move(companies);
    endResetModel();
}

int CompaniesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_companies.size());
}

QVariant CompaniesModel::data(const QModelIndex &index, int role) const
{
    // Turns away indexes outside the list, so the at() below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Company &company = m_companies.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        // A missing name and an empty one both get the placeholder; NamedRole lets the view tell
        // it from a real name.
        return company.companyName.value_or(QString()).isEmpty() ? tr("Unnamed company")
                                                                 : *company.companyName;
    case BusinessKeyRole:
        return company.businessKey.value_or(QString());
    case NamedRole:
        return !company.companyName.value_or(QString()).isEmpty();
    default:
        return {};
    }
}

QHash<int, QByteArray> CompaniesModel::roleNames() const
{
    return {{NameRole, "name"}, {BusinessKeyRole, "businessKey"}, {NamedRole, "named"}};
}
