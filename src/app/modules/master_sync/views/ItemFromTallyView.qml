import QtQuick
import Corvane

// The comparison of stock items.
MasterSyncScreen {
    title: "Items from Tally"
}
