import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// The Send-to-Tally form: a voucher type, a stock group and a period, then review or send it all; what
// Tally answered to the last whole-period send shows under the form.
AppPage {
    id: root

    required property DetailsController controller
    readonly property bool narrow: width < 900

    title: qsTr("Send to Tally")
    subtitle: qsTr("Review ZELVO vouchers, or push a whole period to Tally")
    showBack: true
    scroll: true
    maxWidth: 820

    // The keyboard starts on the voucher type once the form is there.
    function focusForm() {
        if (!controller.isLoading && controller.loadError.length === 0)
            voucherType.forceActiveFocus()
        else if (!controller.isLoading)
            root.focusFirst() // Try again
    }
    StackView.onActivated: focusForm()
    Connections {
        target: root.controller
        function onIsLoadingChanged() { root.focusForm() }
    }

    ColumnLayout {
        width: parent.width
        spacing: 16

        LoadingView {
            objectName: "detailsLoading"
            visible: root.controller.isLoading
            Layout.fillWidth: true
            Layout.preferredHeight: 320
            message: qsTr("Loading voucher types…")
        }

        EmptyState {
            objectName: "detailsLoadError"
            failure: true
            visible: !root.controller.isLoading && root.controller.loadError.length > 0
            Layout.fillWidth: true
            Layout.preferredHeight: 320
            icon: "cloud_off"
            title: qsTr("Could not load ZELVO data")
            message: root.controller.loadError
            action: AppButton {
                objectName: "tryAgain"
                label: qsTr("Try again")
                iconName: "refresh"
                pressAction: () => root.controller.reload()
            }
        }

        // How the last send ended, until the next one starts.
        OutcomeBanner {
            objectName: "sendOutcome"
            visible: !(root.controller.isSending || root.controller.isFetching) && outcomeKind.length > 0
            Layout.fillWidth: true
            outcomeKind: root.controller.lastOutcome.kind
            outcomeTitle: root.controller.lastOutcome.title
            message: root.controller.lastOutcome.message
        }

        AppCard {
            objectName: "detailsForm"
            visible: !root.controller.isLoading && root.controller.loadError.length === 0
            Layout.fillWidth: true

            ColumnLayout {
                width: parent.width
                spacing: 16

                SectionTitle {
                    Layout.fillWidth: true
                    title: qsTr("What do you want to send?")
                    subtitle: qsTr("Pick the voucher type and the period")
                }

                AppDropdown {
                    id: voucherType
                    objectName: "voucherType"
                    Layout.fillWidth: true
                    label: qsTr("Voucher type")
                    icon: "receipt"
                    items: root.controller.voucherOptions
                    value: root.controller.voucherTypeId
                    onChosen: value => root.controller.voucherTypeId = value
                }

                AppDropdown {
                    objectName: "stockGroup"
                    Layout.fillWidth: true
                    label: qsTr("Stock group")
                    icon: "category"
                    items: root.controller.stockGroupOptions
                    value: root.controller.stockGroupId
                    onChosen: value => root.controller.stockGroupId = value === undefined || value === null ? "" : value
                }

                GridLayout {
                    Layout.fillWidth: true
                    columns: root.narrow ? 1 : 2
                    columnSpacing: 16
                    rowSpacing: 16
                    AppDateField {
                        objectName: "fromDate"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1 // the two dates share the row equally
                        label: qsTr("From")
                        value: root.controller.fromDate
                        hasValue: root.controller.hasFromDate
                        onPicked: date => root.controller.setFrom(date)
                    }
                    AppDateField {
                        objectName: "toDate"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        label: qsTr("To")
                        value: root.controller.toDate
                        hasValue: root.controller.hasToDate
                        onPicked: date => root.controller.setTo(date)
                    }
                }

                Flow {
                    Layout.fillWidth: true
                    spacing: 12
                    AppButton {
                        objectName: "viewVouchers"
                        label: qsTr("View vouchers")
                        iconName: "list"
                        busy: root.controller.isFetching
                        pressAction: root.controller.isSending ? null : () => root.controller.view()
                    }
                    AppButton {
                        objectName: "sendAll"
                        label: qsTr("Send all to Tally")
                        iconName: "upload"
                        outlined: true
                        busy: root.controller.isSending
                        pressAction: root.controller.isFetching ? null : () => root.controller.sendAll()
                    }
                    AppButton {
                        objectName: "resetForm"
                        label: qsTr("Reset")
                        plain: true
                        pressAction: () => root.controller.reset()
                    }
                }
            }
        }

        ImportResultCard {
            objectName: "detailsResult"
            visible: !root.controller.isLoading && root.controller.loadError.length === 0
                     && root.controller.lastResult !== undefined && root.controller.lastResult !== null
            Layout.fillWidth: true
            result: root.controller.lastResult
        }
    }
}
