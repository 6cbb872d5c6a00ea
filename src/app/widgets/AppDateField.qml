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
    focused: dialog.opened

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
        onClicked: {
            dialog.initialDate = root.hasValue ? root.value : new Date()
            dialog.open()
        }
    }
    DatePickerDialog {
        id: dialog
        onPicked: date => root.picked(date)
    }
}
