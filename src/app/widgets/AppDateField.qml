import QtQuick
import QtQuick.Controls
import Corvane

// Shows a date as "dd MMM yyyy" (or "Select date") and opens the calendar when tapped. It keeps no
// date of its own: the owner passes the picked date back in value.
FieldDecoration {
    id: root

    property date value
    property bool hasValue: false
    readonly property alias picker: dialog

    signal picked(date date)

    icon: "calendar_month"
    focused: dialog.opened || activeFocus
    activeFocusOnTab: true
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            root.openPicker()
            event.accepted = true
        }
    }

    function openPicker() {
        dialog.initialDate = root.hasValue ? root.value : new Date()
        dialog.open()
    }

    Label {
        objectName: "dateText"
        anchors.fill: parent
        verticalAlignment: Text.AlignVCenter
        text: root.hasValue ? Fmt.date(root.value) : "Select date"
        color: root.hasValue ? AppTheme.textStrong : AppTheme.placeholder
        font.pixelSize: 14
    }
    MouseArea {
        objectName: "dateArea"
        anchors.fill: parent
        anchors.leftMargin: -40
        cursorShape: Qt.PointingHandCursor
        onClicked: root.openPicker()
    }
    DatePickerDialog {
        id: dialog
        onPicked: date => root.picked(date)
        onClosed: root.forceActiveFocus()
    }
}
