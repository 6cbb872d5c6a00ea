import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// The accounting vouchers of one period: search, staff and presence filters, a list to tick with each
// voucher's status in Tally, and a bottom bar that sends the ticked ones to Tally.
AppPage {
    id: root
    mainList: list

    required property VouchersController controller
    // In a narrow window the filters take two rows, and the table folds the date under the number and the
    // credit ledger under the debit ledger, leaving out the staff (still a filter), so the names stay readable.
    readonly property bool narrow: width < 1000
    readonly property var columns: [
        { label: narrow ? qsTr("No. / date") : qsTr("Number"), width: 120, flex: 1 },
        { label: qsTr("Date"), width: 110, flex: 1, hidden: narrow },
        { label: narrow ? qsTr("Debit / credit ledger") : qsTr("Debit ledger"), flex: 3 },
        { label: qsTr("Credit ledger"), flex: 3, hidden: narrow },
        { label: qsTr("Amount"), width: narrow ? 110 : 120, flex: 1, align: "end" },
        { label: qsTr("Staff"), flex: 2, hidden: narrow },
        { label: qsTr("In Tally"), width: 120, flex: 1 }
    ]

    title: controller.title
    subtitle: controller.periodText
    showBack: true
    maxWidth: 1400

    StackView.onActivated: search.focusInput()

    actions: AppButton {
        id: checkButton
        objectName: "checkInTally"
        label: qsTr("Check in Tally")
        iconName: "fact_check"
        outlined: true
        // Not while a send runs: the check would overwrite what the send found out.
        pressAction: root.controller.isChecking || root.controller.isSending ? null : () => root.controller.check()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 16

        InfoBanner {
            objectName: "offlineBanner"
            visible: root.controller.tallyError.length > 0
            Layout.fillWidth: true
            kind: "warning"
            message: qsTr("Tally is not reachable, so sending and status checks will fail. %1").arg(root.controller.tallyError)
        }

        // How the last send ended, until the next one starts.
        OutcomeBanner {
            objectName: "sendOutcome"
            visible: !(root.controller.isSending) && outcomeKind.length > 0
            Layout.fillWidth: true
            outcomeKind: root.controller.lastOutcome.kind
            outcomeTitle: root.controller.lastOutcome.title
            message: root.controller.lastOutcome.message
        }

        GridLayout {
            id: toolbar
            objectName: "toolbar"
            Layout.fillWidth: true
            columns: root.narrow ? 2 : 3
            columnSpacing: 16
            rowSpacing: 12

            SearchField {
                id: search
                objectName: "voucherSearch"
                Layout.columnSpan: root.narrow ? 2 : 1
                Layout.fillWidth: true
                Layout.maximumWidth: root.narrow ? -1 : 420
                placeholder: qsTr("Search number or ledger")
                onEdited: text => { root.controller.onSearch(text); list.toTop() }
            }
            AppDropdown {
                objectName: "staffFilter"
                Layout.fillWidth: true
                Layout.maximumWidth: root.narrow ? -1 : 260
                label: qsTr("Staff")
                items: root.controller.userOptions
                value: root.controller.staffFilter
                onChosen: value => root.controller.chooseStaff(value)
            }
            AppDropdown {
                objectName: "inTallyFilter"
                Layout.fillWidth: true
                Layout.maximumWidth: root.narrow ? -1 : 260
                label: qsTr("In Tally")
                items: root.controller.inTallyOptions
                value: root.controller.inTallyFilter
                onChosen: value => root.controller.chooseInTally(value)
            }
        }

        LoadingView {
            objectName: "checkingView"
            visible: root.controller.isChecking
            Layout.fillWidth: true
            Layout.fillHeight: true
            message: root.controller.checkProgress.length > 0 ? root.controller.checkProgress : qsTr("Checking in Tally…")
            action: [
                AppButton {
                    objectName: "stopCheck"
                    label: root.controller.isStoppingCheck ? qsTr("Stopping…") : qsTr("Stop")
                    iconName: "stop"
                    outlined: true
                    busy: root.controller.isStoppingCheck
                    pressAction: () => root.controller.stopCheck()
                    focusWhenGone: checkButton
                },
                ElapsedTime {
                    objectName: "checkElapsed"
                    height: 40
                    verticalAlignment: Text.AlignVCenter
                    running: root.controller.isChecking
                }
            ]
        }

        AppTable {
            id: table
            objectName: "voucherTable"
            visible: !root.controller.isChecking
            Layout.fillWidth: true
            Layout.fillHeight: true
            selectable: true
            columns: root.columns
            headerCheckbox: AppCheckBox {
                objectName: "selectAll"
                Accessible.name: qsTr("Tick every row shown")
                anchors.verticalCenter: parent.verticalCenter
                enabled: root.controller.shownCount > 0
                checked: root.controller.allSelected
                // The controller decides; the box only shows what it says.
                nextCheckState: function() { root.controller.toggleAll(); return root.controller.allSelected ? Qt.Checked : Qt.Unchecked }
            }
            footer: qsTr("%1 of %n voucher(s)", "", root.controller.allCount).arg(root.controller.shownCount)
            body: Item {
                anchors.fill: parent
                EmptyState {
                    objectName: "noVouchers"
                    anchors.centerIn: parent
                    width: parent.width
                    visible: root.controller.shownCount === 0
                    icon: "receipt"
                    title: qsTr("No vouchers to show")
                    message: qsTr("Try a different period or clear the filters.")
                }
                AppListView {
                    id: list
                    objectName: "voucherList"
                    anchors.fill: parent
                    name: qsTr("Vouchers")
                    model: root.controller.rows
                    delegate: AppTableRow {
                        id: row
                        required property string number
                        required property string dateText
                        required property string debitLedger
                        required property string creditLedger
                        required property string amountText
                        required property string staff
                        required property string status
                        required property bool hasId
                        required property bool ticked
                        objectName: "voucherRow_" + index
                        width: ListView.view.width
                        columns: root.columns
                        widths: table.widths
                        selectable: true
                        selected: ticked
                        description: qsTr("Voucher %1, %2, debit %3, credit %4, %5, by %6, %7")
                            .arg(number).arg(dateText).arg(debitLedger).arg(creditLedger).arg(amountText).arg(staff)
                            .arg(status === "yes" ? qsTr("in Tally") : status === "maybe" ? qsTr("may be in Tally")
                                 : status === "no" ? qsTr("not in Tally") : qsTr("not checked in Tally"))
                        tapAction: hasId ? () => root.controller.toggleAt(row.index) : null
                        checkbox: AppCheckBox {
                            objectName: "rowBox"
                            Accessible.name: qsTr("Tick voucher %1").arg(row.number)
                            Accessible.description: row.description
                            enabled: row.hasId
                            checked: row.ticked
                            nextCheckState: function() { root.controller.toggleAt(row.index); return row.ticked ? Qt.Checked : Qt.Unchecked }
                        }
                        Column {
                            readonly property bool fillsCell: true
                            TText { width: parent.width; text: row.number; bold: true; maximumLineCount: root.narrow ? 1 : 2 }
                            TText { width: parent.width; visible: root.narrow; text: row.dateText; muted: true; maximumLineCount: 1 }
                        }
                        TText { text: row.dateText; muted: true }
                        Column {
                            readonly property bool fillsCell: true
                            TText { width: parent.width; text: row.debitLedger; maximumLineCount: root.narrow ? 1 : 2 }
                            TText { width: parent.width; visible: root.narrow; text: row.creditLedger; muted: true; maximumLineCount: 1 }
                        }
                        TText { text: row.creditLedger }
                        TText { text: row.amountText; bold: true; tabular: true }
                        TText { text: row.staff; muted: true }
                        Item {
                            objectName: "statusCell"
                            readonly property string status: row.status
                            implicitWidth: chip.visible ? chip.implicitWidth : dash.implicitWidth
                            implicitHeight: chip.visible ? chip.implicitHeight : dash.implicitHeight
                            StatusChip {
                                id: chip
                                anchors.verticalCenter: parent.verticalCenter
                                visible: row.status.length > 0
                                kind: row.status === "yes" ? "success" : row.status === "maybe" ? "danger" : "warning"
                                label: row.status === "yes" ? qsTr("In Tally")
                                     : row.status === "maybe" ? qsTr("May be in Tally") : qsTr("Not in Tally")
                            }
                            TText {
                                id: dash
                                anchors.verticalCenter: parent.verticalCenter
                                visible: row.status.length === 0
                                text: "—"
                                muted: true
                            }
                        }
                    }
                }
            }
        }
    }

    footer: RowLayout {
        width: parent.width
        spacing: 16
        Label {
            objectName: "selectedCount"
            text: qsTr("%1 selected").arg(root.controller.selectedCount)
            color: AppTheme.textSecondary
            font.pixelSize: 14
        }
        Item { Layout.fillWidth: true }
        AppDropdown {
            objectName: "sendAs"
            Layout.fillWidth: false
            Layout.preferredWidth: Math.min(300, root.width / 3)
            Layout.maximumWidth: 300
            label: qsTr("Send as (Tally voucher type)")
            items: root.controller.tallyTypeOptions
            value: root.controller.sendAsType
            onChosen: value => root.controller.sendAsType = value === undefined || value === null ? "" : value
        }
        AppButton {
            objectName: "sendVouchers"
            Accessible.name: qsTr("Send the ticked vouchers to Tally")
            Layout.alignment: Qt.AlignBottom
            label: qsTr("Send to Tally")
            iconName: "upload"
            busy: root.controller.isSending
            // Not while a check runs: it would overwrite the statuses the send writes.
            pressAction: root.controller.selectedCount > 0 && !root.controller.isChecking ? () => root.controller.send() : null
        }
    }
}
