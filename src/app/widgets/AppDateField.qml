import QtQuick
import QtQuick.Controls
import Corvane

// A date shown as "dd MMM yyyy" (or "Select date"). It can be typed as shown or as 31/12/2024 or
// 2024-12-31, and is checked when the field is left or Enter is pressed; the calendar opens from the
// icon, a tap, Alt+Down, or Enter on an unchanged field. It keeps no date of its own: the owner passes the
// picked date back in value.
FieldDecoration {
    id: root

    property date value
    property bool hasValue: false
    readonly property alias picker: dialog
    readonly property string shownText: root.hasValue ? Fmt.date(root.value) : ""

    signal picked(date date)

    icon: "calendar_month"
    focused: dialog.opened || input.activeFocus
    // The typing goes to the input: focusing the field focuses it.
    onActiveFocusChanged: if (activeFocus) input.forceActiveFocus(Qt.TabFocusReason)

    function openPicker() {
        dialog.initialDate = root.hasValue ? root.value : new Date()
        dialog.open()
    }

    // Takes what was typed: a date it can read is picked; anything else stays for correcting, with the
    // forms it takes said under the field. Gives whether the text was taken.
    function commit() {
        if (!input.edited)
            return true
        input.edited = false
        const typed = input.text.trim()
        if (typed === root.shownText || typed.length === 0) {
            // Nothing new (an emptied field keeps its date: a period always has one).
            root.errorText = ""
            input.text = root.shownText
            return true
        }
        const date = Fmt.parseDate(typed)
        if (!date) {
            root.errorText = qsTr("Type a date like %1 or 31/12/2024").arg(Fmt.date(new Date()))
            input.edited = true // still to be corrected
            return false
        }
        root.errorText = ""
        root.picked(date)
        return true
    }

    Connections {
        target: root
        // The owner's value changed (picked, typed or set): shown unless the user is typing.
        function onShownTextChanged() {
            if (!input.edited)
                input.text = root.shownText
        }
    }

    TextInput {
        id: input
        // Typed by the user since the date was last shown or taken.
        property bool edited: false
        objectName: "dateInput"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        activeFocusOnTab: true
        text: root.shownText
        color: AppTheme.textStrong
        selectionColor: AppTheme.selection
        selectedTextColor: AppTheme.textStrong
        font.pixelSize: 14
        font.family: AppTheme.fontFamily
        clip: true
        Accessible.role: Accessible.EditableText
        Accessible.name: root.label.length > 0 ? root.label : qsTr("Date")
        Accessible.description: qsTr("A date, such as 31 Dec 2024 or 31/12/2024")
        onTextEdited: edited = true
        onActiveFocusChanged: {
            if (activeFocus)
                selectAll()
            else
                root.commit()
        }
        Keys.onPressed: event => {
            const openKeys = (event.key === Qt.Key_Down && (event.modifiers & Qt.AltModifier)) || event.key === Qt.Key_F4
            if (openKeys) {
                root.openPicker()
                event.accepted = true
            } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                // Enter on what is shown opens the calendar; on a typed date it takes it.
                if (!input.edited)
                    root.openPicker()
                else
                    root.commit()
                event.accepted = true
            } else if (event.key === Qt.Key_Escape && input.edited) {
                input.edited = false
                input.text = root.shownText
                root.errorText = ""
                event.accepted = true
            }
        }
    }
    Label {
        objectName: "dateText"
        anchors.fill: parent
        verticalAlignment: Text.AlignVCenter
        visible: input.text.length === 0 && !input.activeFocus
        text: root.hasValue ? Fmt.date(root.value) : qsTr("Select date")
        color: AppTheme.placeholder
        font.pixelSize: 14
    }
    MouseArea {
        objectName: "dateArea"
        // The icon opens the calendar; a tap on the text places the cursor.
        anchors.fill: parent
        anchors.leftMargin: -40
        cursorShape: Qt.IBeamCursor
        onPressed: mouse => {
            if (mouse.x < 40) {
                root.openPicker()
            } else {
                input.forceActiveFocus(Qt.MouseFocusReason)
                mouse.accepted = false
            }
        }
    }
    DatePickerDialog {
        id: dialog
        onPicked: date => {
            root.errorText = ""
            input.edited = false
            root.picked(date)
            input.text = root.shownText
        }
        onClosed: input.forceActiveFocus(Qt.TabFocusReason)
    }
}
