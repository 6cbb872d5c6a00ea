import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// Auto sync to Tally: every ZELVO voucher type chosen in Settings, sent to Tally over a period.
AppPage {
    id: root

    required property AutoSyncToTallyController controller

    title: qsTr("Auto sync to Tally")
    subtitle: qsTr("Sends every voucher type chosen in Settings")
    showBack: true
    scroll: true
    maxWidth: 820

    function focusForm() {
        if (!controller.isLoading && controller.loadError.length === 0)
            screen.focusFirst()
        else if (!controller.isLoading)
            root.focusFirst() // Try again
    }
    StackView.onActivated: {
        root.controller.refreshDestination()
        focusForm()
    }
    Connections {
        target: root.controller
        function onLoadingChanged() { root.focusForm() }
    }

    ColumnLayout {
        width: parent.width
        spacing: 16

        LoadingView {
            objectName: "loadingTypes"
            visible: root.controller.isLoading
            Layout.fillWidth: true
            Layout.preferredHeight: 320
            message: qsTr("Loading voucher types…")
        }

        EmptyState {
            objectName: "loadFailed"
            failure: true
            visible: !root.controller.isLoading && root.controller.loadError.length > 0
            Layout.fillWidth: true
            icon: "cloud_off"
            title: qsTr("Could not load ZELVO data")
            message: root.controller.loadError
            action: AppButton {
                objectName: "tryAgain"
                label: qsTr("Try again")
                iconName: "refresh"
                pressAction: () => root.controller.retry()
            }
        }

        AutoSyncScreen {
            id: screen
            visible: !root.controller.isLoading && root.controller.loadError.length === 0
            Layout.fillWidth: true
            controller: root.controller
        }
    }
}
