/*
 * Fills in what the shared auto-sync controller leaves open when Tally is the source: the wording,
 * the count of types and the run itself.
 */
#pragma once

#include "app/modules/shared/auto_sync_controller.h"

#include <QStringList>

// Imports every Tally voucher type chosen in Settings into the back office over a period.
class AutoSyncFromTallyController : public AutoSyncController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its binding")

public:
    using AutoSyncController::AutoSyncController;

    void onInit() override;

    QStringList voucherTypes() const { return m_voucherTypes; }
    int typeCount() const override { return static_cast<int>(m_voucherTypes.size()); }

protected:
    QString typesVerb() const override { return QStringLiteral("synced"); }
    QString destinationWords() const override { return tr("From Tally: %1"); }
    std::shared_ptr<SyncRun> makeRun(TallyClient tally, QDate from, QDate to) override;

private:
    // Empty until onInit() has read the storage, so typeCount() gives 0 before that.
    QStringList m_voucherTypes;
};
