#pragma once

#include <QString>

// The application's route names.
namespace Routes {
inline const QString home = QStringLiteral("/home");
inline const QString login = QStringLiteral("/login");
inline const QString details = QStringLiteral("/details");
inline const QString splash = QStringLiteral("/splash");
inline const QString master = QStringLiteral("/master");
inline const QString getFromTally = QStringLiteral("/get-from-tally");
inline const QString vouchers = QStringLiteral("/vouchers");
inline const QString settings = QStringLiteral("/settings");
inline const QString autoSyncFromTally = QStringLiteral("/auto-sync-from-tally");
inline const QString autoSyncToTally = QStringLiteral("/auto-sync-to-tally");
inline const QString masterFromTally = QStringLiteral("/master-from-tally");
inline const QString itemFromTally = QStringLiteral("/item-from-tally");
inline const QString ledgerFromTally = QStringLiteral("/ledger-from-tally");
inline const QString inventoryVouchers = QStringLiteral("/inventory-vouchers");
inline const QString reconcile = QStringLiteral("/reconcile");
} // namespace Routes
