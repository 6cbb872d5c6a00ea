import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// Auto sync from Tally: every Tally voucher type chosen in Settings, imported into ZELVO over a period.
AppPage {
    id: root

    required property AutoSyncFromTallyController controller

    title: qsTr("Auto sync from Tally")
    subtitle: qsTr("Imports every voucher type chosen in Settings")
    showBack: true
    scroll: true
    maxWidth: 820

    StackView.onActivated: {
        root.controller.refreshDestination()
        screen.focusFirst()
    }

    AutoSyncScreen {
        id: screen
        width: parent.width
        controller: root.controller
    }
}
