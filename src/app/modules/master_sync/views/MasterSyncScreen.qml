import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// One kind of Tally master compared with ZELVO: counts, a search and a filter, the rows to tick with
// their status and upload result, and a bottom bar that uploads the ticked ones.
AppPage {
    id: root
    mainList: masterList

    required property MasterSyncController controller
    readonly property bool narrow: width < 900
    readonly property var columns: [
        { label: qsTr("Name"), flex: 4 },
        { label: qsTr("Status"), width: narrow ? 150 : 170, flex: 1 },
        { label: qsTr("Result"), flex: 3 }
    ]

    subtitle: qsTr("Tally %1 compared with ZELVO").arg(controller.plural)
    showBack: true
    maxWidth: 1400

    StackView.onActivated: search.focusInput()
    // A comparison that failed leaves the search hidden: the keyboard goes to Try again.
    Connections {
        target: root.controller
        function onIsLoadingChanged() { if (root.controller.loadError.length > 0) root.focusFirst() }
    }

    actions: AppButton {
        objectName: "reloadFromTally"
        iconName: "refresh"
        outlined: true
        ToolTip.visible: hovered
        ToolTip.text: qsTr("Reload from Tally")
        Accessible.name: qsTr("Reload from Tally")
        pressAction: root.controller.isLoading || root.controller.isSending ? null : () => root.controller.reload()
    }

    LoadingView {
        objectName: "comparing"
        visible: root.controller.isLoading
        anchors.fill: parent
        message: qsTr("Comparing %1 with Tally…").arg(root.controller.plural)
    }

    EmptyState {
        objectName: "comparisonFailed"
        failure: true
        visible: !root.controller.isLoading && root.controller.loadError.length > 0
        anchors.centerIn: parent
        width: parent.width
        icon: "cloud_off"
        title: qsTr("Could not load %1").arg(root.controller.plural)
        message: root.controller.loadError
        action: AppButton {
            objectName: "tryAgain"
            label: qsTr("Try again")
            iconName: "refresh"
            pressAction: () => root.controller.reload()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 16
        visible: !root.controller.isLoading && root.controller.loadError.length === 0

        // How the last send ended, until the next one starts.
        OutcomeBanner {
            objectName: "sendOutcome"
            visible: !(root.controller.isSending) && outcomeKind.length > 0
            Layout.fillWidth: true
            outcomeKind: root.controller.lastOutcome.kind
            outcomeTitle: root.controller.lastOutcome.title
            message: root.controller.lastOutcome.message
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 16
            StatTile {
                objectName: "inTallyTile"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: qsTr("In Tally")
                value: root.controller.allCount
                icon: "storage"
            }
            StatTile {
                objectName: "pendingTile"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: qsTr("New or changed")
                value: root.controller.pendingCount
                icon: "sync_problem"
                tone: AppTheme.warning
                background: AppTheme.warningSoft
            }
            StatTile {
                objectName: "upToDateTile"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: qsTr("Up to date")
                value: root.controller.allCount - root.controller.pendingCount
                icon: "check_circle"
                tone: AppTheme.success
                background: AppTheme.successSoft
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 16
            SearchField {
                id: search
                objectName: "masterSearch"
                Layout.fillWidth: root.narrow
                Layout.preferredWidth: 320
                Layout.alignment: Qt.AlignBottom
                placeholder: qsTr("Search %1").arg(root.controller.plural)
                onEdited: text => { root.controller.onSearch(text); masterList.toTop() }
            }
            AppDropdown {
                objectName: "showFilter"
                Layout.fillWidth: false
                Layout.preferredWidth: 240
                label: qsTr("Show")
                icon: "filter_list"
                items: root.controller.showOptions
                value: root.controller.pendingStatus
                onChosen: value => root.controller.setFilter(value)
            }
            Item { Layout.fillWidth: !root.narrow }
        }

        AppTable {
            id: table
            objectName: "masterTable"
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
                nextCheckState: function() { root.controller.toggleAll(); return root.controller.allSelected ? Qt.Checked : Qt.Unchecked }
            }
            footer: qsTr("%1 of %2 %3").arg(root.controller.shownCount).arg(root.controller.allCount).arg(root.controller.plural)
            body: Item {
                anchors.fill: parent
                EmptyState {
                    objectName: "nothingToShow"
                    anchors.centerIn: parent
                    width: parent.width
                    visible: root.controller.shownCount === 0
                    icon: "inventory_2"
                    title: qsTr("Nothing to show")
                    message: root.controller.pendingStatus === "yes" ? qsTr("Everything in Tally is already up to date in ZELVO.")
                                                                     : qsTr("No %1 match your filters.").arg(root.controller.plural)
                }
                AppListView {
                    id: masterList
                    objectName: "masterList"
                    anchors.fill: parent
                    name: root.title
                    model: root.controller.rows
                    delegate: AppTableRow {
                        id: row
                        required property string name
                        required property string status
                        required property string state
                        required property string error
                        required property bool ticked
                        objectName: "masterRow_" + index
                        width: ListView.view.width
                        columns: root.columns
                        widths: table.widths
                        selectable: true
                        selected: ticked
                        description: qsTr("%1, %2, %3").arg(name).arg(chip.label)
                            .arg(state === "done" ? qsTr("sent") : error.length > 0 ? error : qsTr("not sent yet"))
                        tapAction: () => root.controller.toggleAt(row.index)
                        checkbox: AppCheckBox {
                            objectName: "rowBox"
                            Accessible.name: qsTr("Tick %1").arg(row.name)
                            Accessible.description: row.description
                            checked: row.ticked
                            nextCheckState: function() { root.controller.toggleAt(row.index); return row.ticked ? Qt.Checked : Qt.Unchecked }
                        }
                        TText { text: row.name; bold: true }
                        Item {
                            objectName: "statusCell"
                            implicitWidth: chip.implicitWidth
                            implicitHeight: chip.implicitHeight
                            StatusChip {
                                id: chip
                                anchors.verticalCenter: parent.verticalCenter
                                kind: row.state === "running" ? "info" : row.state === "failed" ? "danger"
                                      : row.status === "upToDate" ? "success" : row.status === "changed" ? "warning" : "info"
                                icon: row.state === "running" ? "" : row.state === "failed" ? "error"
                                      : row.status === "upToDate" ? "check_circle" : row.status === "changed" ? "edit" : "add_circle"
                                label: row.state === "running" ? qsTr("Sending…") : row.state === "failed" ? qsTr("Failed")
                                       : row.status === "upToDate" ? qsTr("Up to date") : row.status === "changed" ? qsTr("Changed in Tally") : qsTr("New")
                            }
                        }
                        Item {
                            objectName: "resultCell"
                            readonly property bool fillsCell: true
                            implicitHeight: row.state === "done" ? sent.implicitHeight : message.implicitHeight
                            StatusChip {
                                id: sent
                                anchors.verticalCenter: parent.verticalCenter
                                visible: row.state === "done"
                                kind: "success"
                                label: qsTr("Sent")
                            }
                            TText {
                                id: message
                                objectName: "resultText"
                                width: parent.width
                                anchors.verticalCenter: parent.verticalCenter
                                visible: row.state !== "done"
                                text: row.error.length > 0 ? row.error : "—"
                                muted: row.error.length === 0
                                color: row.error.length > 0 ? AppTheme.danger : AppTheme.textSecondary
                                font.pointSize: row.error.length > 0 ? AppTheme.pt(12.5) : AppTheme.pt(13.5)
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
            color: AppTheme.textStrong
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        Label {
            objectName: "sendProgress"
            visible: root.controller.isSending
            text: root.controller.progressText
            color: AppTheme.textSecondary
            font.pixelSize: 14
        }
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "sendSelected"
            label: qsTr("Send selected to ZELVO")
            iconName: "upload"
            busy: root.controller.isSending
            pressAction: root.controller.selectedCount > 0 ? () => root.controller.send() : null
        }
    }
}
