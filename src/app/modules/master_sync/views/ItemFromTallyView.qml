import QtQuick
import Corvane

// The comparison of stock items.
MasterSyncScreen {
    title: qsTr("Items from Tally")
}
