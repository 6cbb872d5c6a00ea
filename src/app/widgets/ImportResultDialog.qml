import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// The import result in a modal dialog with a Close button; closing it any way answers the caller.
Dialog {
    id: dialog

    property int requestId: 0
    property var importResult

    property bool withdrawn: false

    signal done(int requestId)

    // Closes without answering (the result was taken back).
    function withdraw() {
        withdrawn = true
        close()
    }

    objectName: "importResultDialog"
    modal: true
    // The open dialog owns the keyboard: Close has the focus, Enter, Space or Escape closes.
    focus: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(560, (parent ? parent.width : 560) - 32)
    padding: 16
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle { radius: 20; color: AppTheme.page }
    // Its name for a screen reader (no header: the card inside has the same title).
    title: qsTr("Tally response")
    header: null
    onAboutToShow: { withdrawn = false; focusReturn.remember(parent) }
    onOpened: closeButton.forceActiveFocus(Qt.TabFocusReason)
    onClosed: {
        if (!withdrawn)
            done(requestId)
        focusReturn.giveBack()
    }

    FocusReturn { id: focusReturn }

    contentItem: ColumnLayout {
        spacing: 14
        ImportResultCard {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            result: dialog.importResult
        }
        AppButton {
            id: closeButton
            objectName: "closeResult"
            KeyNavigation.tab: closeButton
            KeyNavigation.backtab: closeButton
            Layout.alignment: Qt.AlignRight
            label: qsTr("Close")
            pressAction: () => dialog.close()
        }
    }
}
