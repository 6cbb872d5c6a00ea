import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// The modal yes/no question, maybe with a second way to go on (otherLabel). Only a button answers
// (1 the confirming one, 2 the other); Cancel, Escape and a click outside answer 0.
Dialog {
    id: dialog

    property int requestId: 0
    property string message
    property string confirmLabel
    property string icon
    property bool danger: false
    property string otherLabel
    property int choice: 0

    property bool withdrawn: false

    signal answered(int requestId, int choice)

    // Closes without answering (the question was taken back).
    function withdraw() {
        withdrawn = true
        close()
    }

    objectName: "confirmDialog"
    modal: true
    // The open dialog owns the keyboard: nothing behind it reacts, Tab goes round its buttons.
    focus: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(420, (parent ? parent.width : 420) - 32)
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle { radius: 12; color: AppTheme.surface }
    header: null // the title is drawn in the content, under the badge

    onAboutToShow: { choice = 0; withdrawn = false; focusReturn.remember(parent) }
    // A question with consequences (danger) starts on Cancel, so Enter or Space alone never confirms it.
    onOpened: (danger ? cancelButton : confirmButton).forceActiveFocus(Qt.TabFocusReason)
    onClosed: {
        // Back to the control that asked first: the answer may move it on (a send starting).
        focusReturn.giveBack()
        if (!withdrawn)
            answered(requestId, choice)
    }

    FocusReturn { id: focusReturn }

    contentItem: ColumnLayout {
        spacing: 0
        IconBadge {
            objectName: "confirmBadge"
            Layout.alignment: Qt.AlignHCenter
            icon: dialog.icon
            iconColor: dialog.danger ? AppTheme.danger : AppTheme.accent
            background: dialog.danger ? AppTheme.dangerSoft : AppTheme.accentSoft
            size: 56
        }
        Item { Layout.preferredHeight: 16 }
        Label {
            objectName: "confirmTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: dialog.title
            color: AppTheme.textStrong
            font.pixelSize: 18
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
        Item { Layout.preferredHeight: 8 }
        Label {
            objectName: "confirmMessage"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: dialog.message
            color: AppTheme.textSecondary
            wrapMode: Text.Wrap
        }
        Item { Layout.preferredHeight: 20 }
        // Side by side while both labels fit whole; one above the other when not (a label is never cut).
        GridLayout {
            id: buttons
            Layout.fillWidth: true
            readonly property real half: (dialog.availableWidth - columnSpacing) / 2
            columns: cancelButton.implicitWidth <= half && confirmButton.implicitWidth <= half ? 2 : 1
            columnSpacing: 12
            rowSpacing: 10
            AppButton {
                id: cancelButton
                objectName: "cancelButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: qsTr("Cancel")
                outlined: true
                pressAction: () => dialog.close()
                KeyNavigation.tab: confirmButton
                KeyNavigation.backtab: otherButton.visible ? otherButton : confirmButton
            }
            AppButton {
                id: confirmButton
                objectName: "confirmButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: dialog.confirmLabel
                danger: dialog.danger
                pressAction: () => { dialog.choice = 1; dialog.close() }
                KeyNavigation.tab: otherButton.visible ? otherButton : cancelButton
                KeyNavigation.backtab: cancelButton
            }
        }
        // The other way on, under the two: its words are often longer.
        Item { Layout.preferredHeight: 10; visible: otherButton.visible }
        AppButton {
            id: otherButton
            objectName: "otherButton"
            Layout.fillWidth: true
            visible: dialog.otherLabel !== ""
            label: dialog.otherLabel
            outlined: true
            pressAction: () => { dialog.choice = 2; dialog.close() }
            KeyNavigation.tab: cancelButton
            KeyNavigation.backtab: confirmButton
        }
    }
}
