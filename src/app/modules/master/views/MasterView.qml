import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// Masters to Tally: one card per kind of master, each sending the back office's masters of that kind to
// Tally and showing the last result while the screen is open.
AppPage {
    id: root

    required property MasterController controller

    title: qsTr("Masters to Tally")
    subtitle: qsTr("Send ZELVO master data to Tally. Do groups and ledgers first.")
    showBack: true
    scroll: true
    maxWidth: 820

    ColumnLayout {
        width: parent.width
        spacing: 12

        InfoBanner {
            objectName: "masterStatus"
            visible: root.controller.sendingKind.length > 0
            Layout.fillWidth: true
            Layout.bottomMargin: 4
            icon: "info"
            iconColor: AppTheme.accent
            background: AppTheme.accentBanner
            message: root.controller.statusText
        }

        // How the last send ended, until the next one starts.
        OutcomeBanner {
            objectName: "sendOutcome"
            visible: !(root.controller.sendingKind.length > 0) && outcomeKind.length > 0
            Layout.fillWidth: true
            outcomeKind: root.controller.lastOutcome.kind
            outcomeTitle: root.controller.lastOutcome.title
            message: root.controller.lastOutcome.message
        }

        Repeater {
            model: root.controller.kinds
            AppCard {
                id: card
                required property var modelData
                required property int index
                readonly property var result: root.controller.lastResults[modelData.key]
                objectName: "masterCard_" + modelData.key
                Layout.fillWidth: true

                RowLayout {
                    width: parent.width
                    spacing: 16
                    IconBadge {
                        icon: card.modelData.icon
                        iconColor: AppTheme.accent
                        background: AppTheme.accentSoft
                        size: 44
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Accessible.role: Accessible.Heading
                        Accessible.name: card.modelData.title
                        Label {
                            Layout.fillWidth: true
                            text: card.modelData.title
                            font.pixelSize: 16
                            font.weight: Font.Bold
                            color: AppTheme.textStrong
                            elide: Text.ElideRight
                        }
                        Label {
                            Layout.fillWidth: true
                            text: card.modelData.description
                            font.pixelSize: 13
                            color: AppTheme.textSecondary
                            wrapMode: Text.Wrap
                        }
                        // Said as it appears (on an item around the label: Qt 6.4 gives a Label the role
                        // of static text whatever it is set to).
                        Item {
                            id: lastResultCell
                            visible: card.result !== undefined
                            onVisibleChanged: if (visible) Announcer.announce(lastResultCell)
                            Layout.fillWidth: true
                            implicitHeight: lastResult.implicitHeight
                            Accessible.role: card.result !== undefined && card.result.failed ? Accessible.AlertMessage
                                                                                            : Accessible.Notification
                            Accessible.name: lastResult.text
                            Label {
                                id: lastResult
                                objectName: "lastResult"
                                onTextChanged: Qt.callLater(() => Announcer.announce(lastResultCell))
                                Accessible.ignored: true
                                width: parent.width
                                text: card.result !== undefined ? qsTr("Last result: %1").arg(card.result.summary) : ""
                                font.pointSize: AppTheme.pt(12.5)
                                color: card.result !== undefined && card.result.failed ? AppTheme.danger : AppTheme.success
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                    AppButton {
                        objectName: "sendMaster"
                        label: qsTr("Send to Tally")
                        Accessible.name: qsTr("Send %1 to Tally").arg(card.modelData.title)
                        iconName: "upload"
                        busy: root.controller.sendingKind === card.modelData.key
                        pressAction: root.controller.sendingKind.length === 0 || busy
                                     ? () => root.controller.sendKind(card.modelData.key) : null
                    }
                }
            }
        }
    }
}
