import QtQuick
import Corvane

// The comparison of ledgers.
MasterSyncScreen {
    title: qsTr("Ledgers from Tally")
}
