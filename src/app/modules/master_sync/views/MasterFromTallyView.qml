import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// Masters from Tally: choose stock items or ledgers to compare with ZELVO.
AppPage {
    id: root

    required property MasterFromTallyController controller

    title: qsTr("Masters from Tally")
    subtitle: qsTr("Compare Tally masters with ZELVO and send what is missing")
    showBack: true
    scroll: true
    maxWidth: 820

    ColumnLayout {
        width: parent.width
        spacing: 12

        Repeater {
            model: [
                { key: "item", title: qsTr("Stock items"), description: qsTr("See which items are new or changed in Tally"), icon: "inventory_2" },
                { key: "ledger", title: qsTr("Ledgers"), description: qsTr("See which ledgers are new or changed in Tally"), icon: "menu_book" }
            ]
            AppCard {
                id: card
                required property var modelData
                objectName: "choose_" + modelData.key
                Layout.fillWidth: true
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: card.modelData.title
                Accessible.description: card.modelData.description
                tapAction: () => root.controller.goToSync(card.modelData.key)
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                        root.controller.goToSync(card.modelData.key)
                        event.accepted = true
                    }
                }
                border.color: AppTheme.divider
                ringShown: card.activeFocus

                RowLayout {
                    width: parent.width
                    spacing: 16
                    IconBadge {
                        icon: card.modelData.icon
                        size: 52
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: card.modelData.title
                            font.pixelSize: 17
                            font.weight: Font.Bold
                            color: AppTheme.textStrong
                        }
                        Label {
                            Layout.fillWidth: true
                            text: card.modelData.description
                            font.pixelSize: 13
                            color: AppTheme.textSecondary
                            wrapMode: Text.Wrap
                        }
                    }
                    MaterialIcon {
                        name: "chevron_right"
                        color: AppTheme.placeholder
                    }
                }
            }
        }
    }
}
