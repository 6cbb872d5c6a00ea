import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// A company's settings: Tally's port with the connection's state and the Tally company the requests name,
// the voucher types of each automatic
// sync, and the option to save Tally's references after sending. Stored by "Save settings".
AppPage {
    id: root

    required property SettingsController controller
    readonly property bool narrow: width < 640

    title: qsTr("Settings")
    subtitle: qsTr("Connection and auto sync options for this company")
    showBack: true
    scroll: true
    maxWidth: 820

    StackView.onActivated: port.field.forceActiveFocus()

    ColumnLayout {
        width: parent.width
        spacing: 16

        AppCard {
            objectName: "connectionCard"
            Layout.fillWidth: true
            ColumnLayout {
                width: parent.width
                spacing: 16
                SectionTitle {
                    Layout.fillWidth: true
                    title: qsTr("Tally connection")
                    subtitle: qsTr("The port Tally listens on (default 9000)")
                    trailing: StatusChip {
                        objectName: "connectionChip"
                        kind: root.controller.isConnecting ? "info" : root.controller.isConnected ? "success" : "danger"
                        icon: root.controller.isConnecting ? "" : root.controller.isConnected ? "check_circle" : "error"
                        label: root.controller.isConnecting ? qsTr("Connecting…") : root.controller.isConnected ? qsTr("Connected") : qsTr("Not connected")
                    }
                }
                GridLayout {
                    Layout.fillWidth: root.narrow
                    columns: root.narrow ? 1 : 2
                    columnSpacing: 12
                    rowSpacing: 12
                    AppTextField {
                        id: port
                        objectName: "portField"
                        Layout.fillWidth: root.narrow
                        Layout.preferredWidth: 240
                        label: qsTr("Tally port")
                        icon: "settings_ethernet"
                        inputMethodHints: Qt.ImhDigitsOnly
                        inputFilter: RegularExpressionValidator { regularExpression: /[0-9]{0,5}/ }
                        text: root.controller.portField
                        onEdited: text => root.controller.portField = text
                        onSubmitted: root.controller.reconnect()
                    }
                    AppButton {
                        objectName: "reconnect"
                        Layout.alignment: Qt.AlignBottom
                        label: qsTr("Reconnect")
                        iconName: "sync"
                        busy: root.controller.isConnecting
                        pressAction: () => root.controller.reconnect()
                    }
                }
                AppDropdown {
                    objectName: "tallyCompany"
                    Layout.fillWidth: true
                    Layout.maximumWidth: root.narrow ? -1 : 480
                    label: qsTr("Tally company")
                    icon: "business"
                    items: root.controller.companyOptions
                    value: root.controller.tallyCompany
                    onChosen: value => root.controller.chooseCompany(value)
                }
                Label {
                    objectName: "companyNote"
                    visible: text.length > 0
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    color: AppTheme.textSecondary
                    text: root.controller.companyNote
                }
                InfoBanner {
                    objectName: "tallyErrorBanner"
                    visible: root.controller.tallyError.length > 0
                    Layout.fillWidth: true
                    kind: "error"
                    message: root.controller.tallyError
                }
            }
        }

        AppCard {
            objectName: "tallyTypesCard"
            Layout.fillWidth: true
            ColumnLayout {
                width: parent.width
                spacing: 12
                SectionTitle {
                    Layout.fillWidth: true
                    title: qsTr("Voucher types to get from Tally")
                    subtitle: qsTr("Used by \u201CAuto sync from Tally\u201D")
                }
                LoadingView {
                    visible: root.controller.isLoading
                    Layout.fillWidth: true
                    Layout.preferredHeight: 96
                    message: qsTr("Loading…")
                }
                MultiSelectChips {
                    objectName: "tallyChips"
                    groupName: qsTr("Tally voucher types")
                    visible: !root.controller.isLoading
                    Layout.fillWidth: true
                    options: root.controller.tallyOptions
                    selected: root.controller.selectedTallyTypes
                    emptyText: root.controller.isConnected ? qsTr("Tally has no voucher types") : qsTr("Connect to Tally to see its voucher types")
                    onToggled: key => root.controller.toggleTally(key)
                    onSelectAll: root.controller.selectAllTally()
                    onClear: root.controller.clearTally()
                }
            }
        }

        AppCard {
            objectName: "zelvoTypesCard"
            Layout.fillWidth: true
            ColumnLayout {
                width: parent.width
                spacing: 12
                SectionTitle {
                    Layout.fillWidth: true
                    title: qsTr("Voucher types to send to Tally")
                    subtitle: qsTr("Used by \u201CAuto sync to Tally\u201D")
                }
                LoadingView {
                    visible: root.controller.isLoading
                    Layout.fillWidth: true
                    Layout.preferredHeight: 96
                    message: qsTr("Loading…")
                }
                InfoBanner {
                    objectName: "zelvoErrorBanner"
                    visible: !root.controller.isLoading && root.controller.zelvoError.length > 0
                    Layout.fillWidth: true
                    kind: "error"
                    message: root.controller.zelvoError
                }
                MultiSelectChips {
                    objectName: "zelvoChips"
                    groupName: qsTr("ZELVO voucher types")
                    visible: !root.controller.isLoading && root.controller.zelvoError.length === 0
                    Layout.fillWidth: true
                    options: root.controller.zelvoOptions
                    selected: root.controller.selectedZelvoTypes
                    emptyText: qsTr("No voucher types found in ZELVO")
                    onToggled: key => root.controller.toggleZelvo(key)
                    onSelectAll: root.controller.selectAllZelvo()
                    onClear: root.controller.clearZelvo()
                }
            }
        }

        AppCard {
            objectName: "optionsCard"
            Layout.fillWidth: true
            RowLayout {
                width: parent.width
                spacing: 16
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("Save Tally references after sending")
                        color: AppTheme.textStrong
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                    }
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("After vouchers are sent to Tally, read back their GUID and alter ID and store them in ZELVO.")
                        color: AppTheme.textSecondary
                        wrapMode: Text.Wrap
                    }
                }
                AppSwitch {
                    objectName: "referencesSwitch"
                    checked: root.controller.requireDataFromTally
                    Accessible.name: qsTr("Save Tally references after sending")
                    onToggled: root.controller.requireDataFromTally = checked
                }
            }
        }
    }

    footer: RowLayout {
        width: parent.width
        spacing: 12
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "cancelSettings"
            label: qsTr("Cancel")
            outlined: true
            pressAction: () => root.controller.cancel()
        }
        AppButton {
            objectName: "saveSettings"
            label: qsTr("Save settings")
            iconName: "check"
            pressAction: () => root.controller.saveSettings()
        }
    }
}
