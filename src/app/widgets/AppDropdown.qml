import QtQuick
import QtQuick.Controls
import Corvane

// A drop-down over an ordered list of {value, label} entries. A value that is not among the entries
// counts as none chosen and shows "Select".
FieldDecoration {
    id: root

    property var items: []          // [{ value, label }] in order
    property var value: undefined
    readonly property int currentIndex: {
        for (let i = 0; i < items.length; ++i) {
            if (items[i].value === value)
                return i
        }
        return -1
    }

    signal chosen(var value)

    contentLeft: AppTheme.fieldInsetX
    contentRight: 6
    focused: menu.opened || activeFocus
    activeFocusOnTab: true
    Accessible.role: Accessible.ComboBox
    Accessible.name: label
    Accessible.description: root.currentIndex >= 0 ? root.items[root.currentIndex].label : qsTr("Nothing chosen")
    // Space, Enter or the down arrow opens the list; the arrows and Enter work inside it.
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                || event.key === Qt.Key_Down) {
            menu.open()
            event.accepted = true
        }
    }

    Label {
        objectName: "dropdownText"
        anchors.left: parent.left
        anchors.right: chevron.left
        anchors.verticalCenter: parent.verticalCenter
        text: root.currentIndex >= 0 ? root.items[root.currentIndex].label : qsTr("Select")
        color: root.currentIndex >= 0 ? AppTheme.textStrong : AppTheme.placeholder
        font.pixelSize: 14
        elide: Text.ElideRight
    }
    MaterialIcon {
        id: chevron
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        name: "expand_more"
        color: AppTheme.placeholder
    }
    MouseArea {
        objectName: "dropdownArea"
        anchors.fill: parent
        anchors.leftMargin: -root.contentLeft
        cursorShape: Qt.PointingHandCursor
        onClicked: menu.open()
    }

    Menu {
        id: menu
        objectName: "dropdownMenu"
        // Under the whole field (its content starts right of a prefix icon).
        parent: root
        x: 0
        y: root.height
        width: root.width
        onOpened: if (root.currentIndex >= 0) currentIndex = root.currentIndex
        onClosed: root.forceActiveFocus()
        background: Rectangle { radius: AppTheme.radiusMenu; color: AppTheme.surface; border.color: AppTheme.divider }
        Repeater {
            model: root.items
            MenuItem {
                required property var modelData
                // "&" is written doubled: a single one would be taken as a shortcut mark ("Sales &
                // Services" would read "Sales _Services").
                text: String(modelData.label).replace(/&/g, "&&")
                font.pixelSize: 14
                font.capitalization: Font.MixedCase
                // No submenus and no check marks: their images would be loaded (and cached) for nothing.
                arrow: null
                indicator: null
                onTriggered: root.chosen(modelData.value)
            }
        }
    }
}
