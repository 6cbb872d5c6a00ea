/*
 * Adds to the shared auto-sync controller a list of types that must first be fetched, with a
 * loading flag, an error text and a retry for the view.
 */
#pragma once

#include "app/model/voucher_types.h"
#include "app/modules/shared/auto_sync_controller.h"

#include "app/utils/task.h"

// Sends every back-office voucher type chosen in Settings to Tally over a period.
class AutoSyncToTallyController : public AutoSyncController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its binding")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadingChanged)

public:
    using AutoSyncController::AutoSyncController;

    void onInit() override;

    bool isLoading() const { return m_isLoading; }
    QString loadError() const { return m_loadError.value_or(QString()); }
    bool requireDataFromTally() const { return m_requireDataFromTally; }
    QList<VoucherType> voucherTypes() const { return m_voucherTypes; }
    int typeCount() const override { return static_cast<int>(m_voucherTypes.size()); }

    Task<> load();
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void loadingChanged();

protected:
    QString typesVerb() const override { return QStringLiteral("sent"); }
    QString destinationWords() const override { return tr("To Tally: %1"); }
    std::shared_ptr<SyncRun> makeRun(TallyClient tally, QDate from, QDate to) override;

private:
    bool m_requireDataFromTally = true;
    // True from the start, so the view shows loading at once and retry() does nothing until the
    // first load has ended.
    bool m_isLoading = true;
    std::optional<QString> m_loadError;
    // Holds the chosen types, not the whole list the back office gave; a failed load leaves it as
    // it was.
    QList<VoucherType> m_voucherTypes;
};
