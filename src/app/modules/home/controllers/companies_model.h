/*
 * Declares the list model between HomeController, which replaces the rows and looks companies up
 * by row, and the view, which reads them through roles.
 */
#pragma once

#include "app/model/companies.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The companies shown in the list, in the back office's order.
class CompaniesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the companies screen")

public:
    enum Role { NameRole = Qt::UserRole + 1, BusinessKeyRole, NamedRole };

    using QAbstractListModel::QAbstractListModel;

    void setCompanies(QList<Company> companies);
    // The row must be in range, and the reference holds only until the next setCompanies().
    const Company &at(int row) const { return m_companies.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Company> m_companies;
};
