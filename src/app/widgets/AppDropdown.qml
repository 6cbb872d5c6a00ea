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

    // Tab or Shift+Tab in the open list: closed, then on to the next control (or the one before).
    property int tabAway: 0

    // In the open list: a letter goes to the next entry starting with it, Tab closes the list and moves on.
    function menuKey(event) {
        if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
            tabAway = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier) ? 1 : -1
            menu.close()
            event.accepted = true
            return
        }
        const typed = event.text.toLowerCase()
        if (typed.trim().length === 1 && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier))) {
            const count = items.length
            for (let step = 1; step <= count; ++step) {
                const i = (Math.max(menu.currentIndex, -1) + step) % count
                if (String(items[i].label).toLowerCase().startsWith(typed)) {
                    menu.currentIndex = i
                    const entry = menu.itemAt(i)
                    if (entry)
                        entry.forceActiveFocus(Qt.TabFocusReason) // Enter and Space choose it
                    event.accepted = true
                    return
                }
            }
        }
        event.accepted = false
    }

    Menu {
        id: menu
        objectName: "dropdownMenu"
        // Under the whole field (its content starts right of a prefix icon).
        parent: root
        x: 0
        y: root.height
        width: root.width
        onOpened: {
            if (root.currentIndex >= 0)
                currentIndex = root.currentIndex
            else
                list.forceActiveFocus() // the keys reach the list before an entry is highlighted
        }
        onClosed: {
            root.forceActiveFocus()
            const away = root.tabAway
            root.tabAway = 0
            const next = away !== 0 ? root.nextItemInFocusChain(away > 0) : null
            if (next)
                next.forceActiveFocus(away > 0 ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        }
        background: Rectangle { radius: AppTheme.radiusMenu; color: AppTheme.surface; border.color: AppTheme.divider }
        contentItem: ListView {
            id: list
            implicitHeight: contentHeight
            model: menu.contentModel
            interactive: Window.window ? contentHeight + menu.topPadding + menu.bottomPadding > Window.window.height : false
            clip: true
            currentIndex: menu.currentIndex
            // Up and Down are the menu's own.
            keyNavigationEnabled: false
            Accessible.role: Accessible.List
            Accessible.name: root.label
            Keys.onPressed: event => root.menuKey(event)
            ScrollIndicator.vertical: ScrollIndicator {}
        }
        Repeater {
            model: root.items
            MenuItem {
                id: entry
                required property var modelData
                // "&" is written doubled: a single one would be taken as a shortcut mark ("Sales &
                // Services" would read "Sales _Services").
                text: String(modelData.label).replace(/&/g, "&&")
                font.pixelSize: 14
                font.capitalization: Font.MixedCase
                // No submenus and no check marks: their images would be loaded (and cached) for nothing.
                arrow: null
                indicator: null
                Accessible.name: String(modelData.label)
                // The highlighted entry in the accent with white text (over 6:1 against the white ones).
                background: Rectangle { color: entry.highlighted ? AppTheme.accent : "transparent" }
                contentItem: Label {
                    objectName: "dropdownEntry"
                    text: String(entry.modelData.label)
                    font: entry.font
                    color: entry.highlighted ? AppTheme.textOnAccent : AppTheme.textStrong
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
                Keys.onPressed: event => root.menuKey(event)
                onTriggered: root.chosen(modelData.value)
            }
        }
    }
}
