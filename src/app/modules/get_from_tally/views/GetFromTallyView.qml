import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// Get from Tally: one Tally voucher type's vouchers of a period, exported from Tally, counted, confirmed
// and imported into ZELVO under their own voucher type or one ZELVO knows.
AppPage {
    id: root

    required property GetFromTallyController controller
    readonly property bool narrow: width < 900

    title: qsTr("Get from Tally")
    subtitle: qsTr("Bring vouchers and masters from Tally into ZELVO")
    showBack: true
    scroll: true
    maxWidth: 820

    // The keyboard starts on the Tally voucher type once the form is there.
    function focusForm() {
        if (!controller.isLoading)
            tallyType.forceActiveFocus()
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
            objectName: "getFromTallyLoading"
            visible: root.controller.isLoading
            Layout.fillWidth: true
            Layout.preferredHeight: 320
            message: qsTr("Connecting to Tally…")
        }

        InfoBanner {
            objectName: "tallyErrorBanner"
            visible: !root.controller.isLoading && root.controller.tallyError.length > 0
            Layout.fillWidth: true
            kind: "error"
            message: root.controller.tallyError
            action: AppButton {
                objectName: "retryTally"
                label: qsTr("Retry")
                plain: true
                pressAction: () => root.controller.retry()
            }
        }

        InfoBanner {
            objectName: "zelvoErrorBanner"
            visible: !root.controller.isLoading && root.controller.zelvoError.length > 0
            Layout.fillWidth: true
            kind: "error"
            message: root.controller.zelvoError
        }

        AppCard {
            objectName: "getFromTallyForm"
            visible: !root.controller.isLoading
            Layout.fillWidth: true

            ColumnLayout {
                width: parent.width
                spacing: 16

                SectionTitle {
                    Layout.fillWidth: true
                    title: qsTr("Vouchers to import")
                    subtitle: qsTr("Pick the Tally voucher type and the period")
                }

                AppDropdown {
                    id: tallyType
                    objectName: "tallyType"
                    Layout.fillWidth: true
                    label: qsTr("Tally voucher type")
                    icon: "receipt"
                    items: root.controller.tallyOptions
                    value: root.controller.tallyType
                    onChosen: value => root.controller.chooseTallyType(value)
                }

                AppDropdown {
                    objectName: "zelvoType"
                    Layout.fillWidth: true
                    label: qsTr("Save in ZELVO as")
                    icon: "swap_horiz"
                    items: root.controller.zelvoOptions
                    value: root.controller.zelvoTypeId
                    onChosen: value => root.controller.chooseZelvoType(value)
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

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 16
                    AppButton {
                        id: getButton
                        objectName: "getFromTally"
                        Accessible.name: qsTr("Get the vouchers from Tally")
                        label: qsTr("Get from Tally")
                        iconName: "download"
                        busy: root.controller.isBusy
                        pressAction: () => root.controller.start()
                    }
                    AppButton {
                        objectName: "stopGetFromTally"
                        visible: root.controller.canStop
                        label: root.controller.isStopping ? qsTr("Stopping…") : qsTr("Stop")
                        iconName: "stop"
                        outlined: true
                        busy: root.controller.isStopping
                        pressAction: () => root.controller.stop()
                        // Gone with the reading: the keyboard goes back to where the work began.
                        focusWhenGone: getButton
                    }
                    Label {
                        objectName: "getFromTallyStatus"
                        visible: root.controller.isBusy
                        Layout.fillWidth: true
                        text: root.controller.statusText
                        color: AppTheme.textQuiet
                        font.pixelSize: 14
                        elide: Text.ElideRight
                    }
                }
            }
        }

        // How the last import ended, until the next one starts.
        OutcomeBanner {
            objectName: "getFromTallyOutcome"
            visible: !root.controller.isBusy && outcomeKind.length > 0
            Layout.fillWidth: true
            outcomeKind: root.controller.lastOutcome.kind
            outcomeTitle: root.controller.lastOutcome.title
            message: root.controller.lastOutcome.message
        }
    }
}
