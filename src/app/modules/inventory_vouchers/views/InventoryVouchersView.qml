import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// The stock vouchers of one period: a search over number and locations, a list to tick, and a bottom bar
// that sends the ticked ones to Tally, as their own voucher type or one Tally knows.
AppPage {
    id: root
    mainList: list

    required property InventoryVouchersController controller
    // In a narrow window the table folds the date under the number, the destination under the source and
    // the destination amount under the source amount, so the locations stay readable.
    readonly property bool narrow: width < 1000
    readonly property var columns: [
        { label: narrow ? qsTr("No. / date") : qsTr("Number"), width: 120, flex: 1 },
        { label: qsTr("Date"), width: 110, flex: 1, hidden: narrow },
        { label: narrow ? qsTr("From / to location") : qsTr("From location"), flex: 3 },
        { label: qsTr("To location"), flex: 3, hidden: narrow },
        { label: narrow ? qsTr("Amounts") : qsTr("Source amount"), width: narrow ? 130 : 150, flex: 1, align: "end" },
        { label: qsTr("Destination amount"), width: 170, flex: 1, align: "end", hidden: narrow }
    ]

    title: controller.title
    subtitle: controller.periodText
    showBack: true
    maxWidth: 1400

    StackView.onActivated: search.focusInput()

    ColumnLayout {
        anchors.fill: parent
        spacing: 16

        InfoBanner {
            objectName: "offlineBanner"
            visible: root.controller.tallyError.length > 0
            Layout.fillWidth: true
            kind: "warning"
            message: qsTr("Tally is not reachable, so sending will fail. %1").arg(root.controller.tallyError)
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

        SearchField {
            id: search
            objectName: "stockSearch"
            Layout.fillWidth: false
            Layout.preferredWidth: Math.min(360, root.width - 48)
            placeholder: qsTr("Search number or location")
            onEdited: text => { root.controller.onSearch(text); list.toTop() }
        }

        AppTable {
            id: table
            objectName: "stockTable"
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
                    objectName: "noStockVouchers"
                    anchors.centerIn: parent
                    width: parent.width
                    visible: root.controller.shownCount === 0
                    icon: "swap_horiz"
                    title: qsTr("No vouchers to show")
                    message: qsTr("Try a different period or clear the search.")
                }
                AppListView {
                    id: list
                    objectName: "stockList"
                    anchors.fill: parent
                    name: qsTr("Stock vouchers")
                    model: root.controller.rows
                    delegate: AppTableRow {
                        id: row
                        required property string number
                        required property string dateText
                        required property string fromLocation
                        required property string toLocation
                        required property string sourceAmount
                        required property string destinationAmount
                        required property bool hasId
                        required property bool ticked
                        objectName: "stockRow_" + index
                        width: ListView.view.width
                        columns: root.columns
                        widths: table.widths
                        selectable: true
                        selected: ticked
                        description: qsTr("Voucher %1, %2, from %3 to %4, %5 out, %6 in")
                            .arg(number).arg(dateText).arg(fromLocation).arg(toLocation).arg(sourceAmount).arg(destinationAmount)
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
                            TText { width: parent.width; text: row.fromLocation; maximumLineCount: root.narrow ? 1 : 2 }
                            TText { width: parent.width; visible: root.narrow; text: row.toLocation; muted: true; maximumLineCount: 1 }
                        }
                        TText { text: row.toLocation }
                        Column {
                            readonly property bool fillsCell: true
                            TText { width: parent.width; horizontalAlignment: Text.AlignRight; text: row.sourceAmount; bold: true; tabular: true }
                            TText { width: parent.width; horizontalAlignment: Text.AlignRight; visible: root.narrow; text: row.destinationAmount; tabular: true; muted: true }
                        }
                        TText { text: row.destinationAmount; tabular: true }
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
            objectName: "sendStock"
            Accessible.name: qsTr("Send the ticked vouchers to Tally")
            Layout.alignment: Qt.AlignBottom
            label: qsTr("Send to Tally")
            iconName: "upload"
            busy: root.controller.isSending
            pressAction: root.controller.selectedCount > 0 ? () => root.controller.send() : null
        }
    }
}
