import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// The import result in a modal dialog with a Close button; closing it any way answers the caller.
Dialog {
    id: dialog

    property int requestId: 0
    property var importResult

    signal done(int requestId)

    objectName: "importResultDialog"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(560, (parent ? parent.width : 560) - 32)
    padding: 16
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle { radius: 20; color: AppTheme.page }
    onClosed: done(requestId)

    contentItem: ColumnLayout {
        spacing: 14
        ImportResultCard {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            result: dialog.importResult
        }
        AppButton {
            objectName: "closeResult"
            Layout.alignment: Qt.AlignRight
            label: "Close"
            pressAction: () => dialog.close()
        }
    }
}
