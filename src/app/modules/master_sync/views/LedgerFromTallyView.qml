import QtQuick
import Corvane

// The comparison of ledgers.
MasterSyncScreen {
    title: "Ledgers from Tally"
}
