import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Corvane

// Options as toggle chips with "Select all" and "Clear"; a search field from nine options on. The
// owner keeps the selection: the chips only show it and report clicks.
ColumnLayout {
    id: chips

    property var options: []   // [{ key, label }] in order
    property var selected: []  // keys
    property string emptyText
    property string query
    // What the options are, for a screen reader ("Select all Tally voucher types").
    property string groupName

    signal toggled(string key)
    signal selectAll()
    signal clear()

    function visibleOptions() {
        const q = query.toLowerCase()
        return options.filter(option => String(option.label).toLowerCase().indexOf(q) >= 0)
    }

    spacing: 8

    Label {
        objectName: "chipsEmpty"
        visible: chips.options.length === 0
        Layout.topMargin: 12
        Layout.bottomMargin: 12
        text: chips.emptyText
        color: AppTheme.textSecondary
    }

    RowLayout {
        visible: chips.options.length > 0
        Layout.fillWidth: true
        spacing: 8
        SearchField {
            objectName: "chipsSearch"
            visible: chips.options.length > 8
            Layout.fillWidth: true
            placeholder: qsTr("Search")
            onEdited: text => chips.query = text
        }
        Item { visible: chips.options.length <= 8; Layout.fillWidth: true }
        Button {
            objectName: "selectAll"
            flat: true
            text: qsTr("Select all")
            Accessible.name: chips.groupName.length > 0 ? qsTr("Select all %1").arg(chips.groupName) : text
            font.capitalization: Font.MixedCase
            Material.foreground: AppTheme.accent
            onClicked: chips.selectAll()
        }
        Button {
            objectName: "clearAll"
            flat: true
            text: qsTr("Clear")
            Accessible.name: chips.groupName.length > 0 ? qsTr("Clear %1").arg(chips.groupName) : text
            font.capitalization: Font.MixedCase
            Material.foreground: AppTheme.accent
            onClicked: chips.clear()
        }
    }

    Flow {
        id: flow
        visible: chips.options.length > 0
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: chips.visibleOptions()
            Rectangle {
                required property var modelData
                readonly property bool chosen: chips.selected.indexOf(modelData.key) >= 0
                objectName: "chip_" + modelData.key
                height: 32
                width: chipRow.implicitWidth + 24
                radius: 10
                color: chosen ? AppTheme.accentSoft : AppTheme.surface
                border.color: activeFocus ? AppTheme.accentDeep : chosen ? AppTheme.accent : AppTheme.divider
                border.width: activeFocus ? 2 : 1
                activeFocusOnTab: true
                Accessible.role: Accessible.CheckBox
                Accessible.name: chips.groupName.length > 0 ? qsTr("%1 (%2)").arg(modelData.label).arg(chips.groupName)
                                                            : modelData.label
                Accessible.checked: chosen
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                        chips.toggled(modelData.key)
                        event.accepted = true
                    }
                }
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 6
                    MaterialIcon { visible: parent.parent.chosen; name: "check"; size: 16; color: AppTheme.accentDeep }
                    Label {
                        text: modelData.label
                        color: parent.parent.chosen ? AppTheme.accentDeep : AppTheme.textStrong
                        font.weight: parent.parent.chosen ? Font.DemiBold : Font.Medium
                    }
                }
                TapHandler { onTapped: chips.toggled(modelData.key) }
            }
        }
    }

    Label {
        objectName: "noMatches"
        visible: chips.options.length > 0 && chips.visibleOptions().length === 0
        text: qsTr("No matches")
        color: AppTheme.textSecondary
    }
}
