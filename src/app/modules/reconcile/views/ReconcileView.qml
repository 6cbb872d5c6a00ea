import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Corvane

// Reconcile with Tally: the period and the voucher types, Start and Stop with a line per type, then the
// counts per state, a bar per type and a table of every voucher that is not in step, to search, filter
// and save as CSV. It only reads.
AppPage {
    id: root
    mainList: reconcileList

    required property ReconcileController controller
    readonly property bool narrow: width < 900
    // Narrow, the type goes (a row's description still says it) so what differs keeps room to be read.
    readonly property var columns: [
        { label: qsTr("State"), width: narrow ? 150 : 168 },
        { label: qsTr("Number"), width: narrow ? 76 : 96 },
        { label: qsTr("Date"), width: narrow ? 100 : 108 },
        { label: qsTr("Type"), width: 130, hidden: narrow },
        { label: qsTr("What differs"), flex: 1 }
    ]

    function tone(key) {
        return key === "in-step" ? AppTheme.success : key === "differs" ? AppTheme.warning
             : key === "changed-in-tally" ? AppTheme.accent : key === "gone-from-tally" ? AppTheme.danger
             : key === "only-in-tally" ? AppTheme.violet : AppTheme.neutral
    }
    function softTone(key) {
        return key === "in-step" ? AppTheme.successSoft : key === "differs" ? AppTheme.warningSoft
             : key === "changed-in-tally" ? AppTheme.accentSoft : key === "gone-from-tally" ? AppTheme.dangerSoft
             : key === "only-in-tally" ? AppTheme.violetSoft : AppTheme.neutralSoft
    }
    function icon(key) {
        return key === "in-step" ? "check_circle" : key === "differs" ? "difference"
             : key === "changed-in-tally" ? "edit" : key === "gone-from-tally" ? "delete"
             : key === "only-in-tally" ? "add_circle" : "remove_circle"
    }

    title: qsTr("Reconcile with Tally")
    subtitle: qsTr("Are ZELVO's vouchers and Tally's still the same? Nothing is changed on either side.")
    showBack: true
    scroll: true
    maxWidth: 1200

    StackView.onActivated: {
        root.controller.refreshDestination()
        if (!root.controller.isLoading && root.controller.loadError.length === 0)
            fromDate.forceActiveFocus()
    }
    Connections {
        target: root.controller
        function onLoadingChanged() {
            if (root.controller.isLoading)
                return
            if (root.controller.loadError.length === 0)
                fromDate.forceActiveFocus()
            else
                root.focusFirst()
        }
    }

    // Where to save the table: the desktop's own dialog where it offers one, else the kit's.
    property bool askingDesktop: false
    function askWhereToSave() {
        const file = root.controller.suggestedFile()
        if (DesktopDialogs.nativeFileDialogs) {
            saveDialog.selectedFile = file
            saveDialog.open()
            return
        }
        root.askingDesktop = true
        DesktopDialogs.askSaveFile(qsTr("Save the vouchers not in step"), file, qsTr("Save"))
    }
    Connections {
        target: root.askingDesktop ? DesktopDialogs : null
        function onSaveChosen(file) { root.askingDesktop = false; root.controller.saveCsv(file) }
        function onSaveCancelled() { root.askingDesktop = false }
        function onSaveUnavailable() {
            root.askingDesktop = false
            kitSaveDialog.selectedFile = root.controller.suggestedFile()
            kitSaveDialog.open()
        }
    }
    FileDialog {
        id: saveDialog
        objectName: "saveDialog"
        title: qsTr("Save the vouchers not in step")
        fileMode: FileDialog.SaveFile
        nameFilters: [qsTr("CSV files (*.csv)")]
        defaultSuffix: "csv"
        acceptLabel: qsTr("Save")
        onAccepted: root.controller.saveCsv(selectedFile)
    }
    SaveFileDialog {
        id: kitSaveDialog
        title: qsTr("Save the vouchers not in step")
        acceptLabel: qsTr("Save")
        onFileChosen: file => root.controller.saveCsv(file)
    }

    ColumnLayout {
        width: parent.width
        spacing: 16

        LoadingView {
            objectName: "loadingTypes"
            visible: root.controller.isLoading
            Layout.fillWidth: true
            Layout.preferredHeight: 320
            message: qsTr("Loading voucher types…")
        }

        EmptyState {
            objectName: "loadFailed"
            failure: true
            visible: !root.controller.isLoading && root.controller.loadError.length > 0
            Layout.fillWidth: true
            icon: "cloud_off"
            title: qsTr("Could not load ZELVO data")
            message: root.controller.loadError
            action: AppButton {
                objectName: "tryAgain"
                label: qsTr("Try again")
                iconName: "refresh"
                pressAction: () => root.controller.retry()
            }
        }

        AppCard {
            objectName: "periodCard"
            visible: !root.controller.isLoading && root.controller.loadError.length === 0
            Layout.fillWidth: true

            ColumnLayout {
                width: parent.width
                spacing: 16

                SectionTitle {
                    Layout.fillWidth: true
                    title: qsTr("Period and voucher types")
                    subtitle: root.controller.periodSubtitle
                }
                Label {
                    objectName: "tallyDestination"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    color: AppTheme.textSecondary
                    text: root.controller.tallyDestination
                }
                GridLayout {
                    Layout.fillWidth: true
                    columns: root.width < 560 ? 1 : 2
                    columnSpacing: 16
                    rowSpacing: 16
                    AppDateField {
                        id: fromDate
                        objectName: "fromDate"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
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
                MultiSelectChips {
                    objectName: "typeChips"
                    groupName: qsTr("ZELVO voucher types")
                    Layout.fillWidth: true
                    enabled: !root.controller.isSyncing
                    options: root.controller.typeOptions
                    selected: root.controller.selectedTypes
                    emptyText: qsTr("No voucher types found in ZELVO")
                    onToggled: key => root.controller.toggleType(key)
                    onSelectAll: root.controller.selectAllTypes()
                    onClear: root.controller.clearTypes()
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 12
                    AppButton {
                        id: startButton
                        objectName: "startReconcile"
                        label: root.controller.hasRun ? qsTr("Reconcile again") : qsTr("Start")
                        iconName: "fact_check"
                        busy: root.controller.isSyncing
                        pressAction: root.controller.typeCount > 0 ? () => root.controller.processSync() : null
                    }
                    AppButton {
                        objectName: "stopReconcile"
                        visible: root.controller.isSyncing
                        label: root.controller.isStopping ? qsTr("Stopping…") : qsTr("Stop")
                        iconName: "stop"
                        outlined: true
                        busy: root.controller.isStopping
                        pressAction: () => root.controller.stopSync()
                        focusWhenGone: startButton
                    }
                    ElapsedTime {
                        height: 40
                        verticalAlignment: Text.AlignVCenter
                        running: root.controller.isSyncing
                    }
                }
            }
        }

        // While it runs; after it, only when a type could not be reconciled (the bars say the rest).
        AppCard {
            objectName: "progressCard"
            visible: root.controller.hasRun && (root.controller.isSyncing || !root.controller.hasResults
                     || root.controller.failedCount > 0 || root.controller.attentionCount > 0)
            Layout.fillWidth: true

            ColumnLayout {
                width: parent.width
                spacing: 8
                SectionTitle {
                    Layout.fillWidth: true
                    title: qsTr("Progress")
                }
                SyncProgressList {
                    objectName: "reconcileLines"
                    Layout.fillWidth: true
                    rows: root.controller.rows
                }
            }
        }

        AppCard {
            objectName: "summaryCard"
            visible: root.controller.hasResults
            Layout.fillWidth: true

            ColumnLayout {
                width: parent.width
                spacing: 16
                SectionTitle {
                    Layout.fillWidth: true
                    title: qsTr("Summary")
                    subtitle: root.controller.notInStepCount === 0
                              ? qsTr("All %n voucher(s) are in step", "", root.controller.reconciledCount)
                              : qsTr("%1 of %n voucher(s) are not in step", "", root.controller.reconciledCount)
                                    .arg(root.controller.notInStepCount)
                }
                GridLayout {
                    objectName: "stateCounts"
                    Layout.fillWidth: true
                    columns: root.width >= 600 ? 3 : 2
                    columnSpacing: 12
                    rowSpacing: 12
                    Repeater {
                        model: root.controller.stateCounts
                        StatTile {
                            required property var modelData
                            objectName: "count_" + modelData.key
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            label: modelData.label
                            value: modelData.count
                            icon: root.icon(modelData.key)
                            tone: root.tone(modelData.key)
                            background: root.softTone(modelData.key)
                            Accessible.role: Accessible.StaticText
                            Accessible.name: qsTr("%1: %2").arg(modelData.label).arg(modelData.count)
                        }
                    }
                }
                Repeater {
                    model: root.controller.typeBars
                    ColumnLayout {
                        id: bar
                        required property var modelData
                        required property int index
                        objectName: "typeBar_" + index
                        Layout.fillWidth: true
                        spacing: 4
                        Accessible.role: Accessible.StaticText
                        Accessible.name: qsTr("%1: %2").arg(modelData.type).arg(modelData.summary)
                        RowLayout {
                            Layout.fillWidth: true
                            Label {
                                text: bar.modelData.type
                                color: AppTheme.textStrong
                                font.weight: Font.DemiBold
                            }
                            Label {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignRight
                                elide: Text.ElideRight
                                text: bar.modelData.total === 0 ? qsTr("No vouchers") : bar.modelData.summary
                                color: AppTheme.textSecondary
                                font.pointSize: AppTheme.pt(12.5)
                            }
                        }
                        Rectangle {
                            id: track
                            Layout.fillWidth: true
                            Layout.preferredHeight: 12
                            radius: 6
                            color: AppTheme.neutralSoft
                            clip: true
                            Row {
                                anchors.fill: parent
                                Repeater {
                                    model: bar.modelData.parts
                                    Rectangle {
                                        required property var modelData
                                        width: track.width * modelData.count / Math.max(1, bar.modelData.total)
                                        height: track.height
                                        color: root.tone(modelData.key)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        AppCard {
            objectName: "tableCard"
            visible: root.controller.hasResults
            Layout.fillWidth: true

            ColumnLayout {
                width: parent.width
                spacing: 12

                SectionTitle {
                    Layout.fillWidth: true
                    title: qsTr("Vouchers not in step")
                    subtitle: qsTr("%1 shown").arg(root.controller.shownCount)
                }
                GridLayout {
                    Layout.fillWidth: true
                    columns: root.narrow ? 1 : 3
                    columnSpacing: 12
                    rowSpacing: 12
                    SearchField {
                        id: search
                        objectName: "reconcileSearch"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignBottom
                        placeholder: qsTr("Search number, ledger, item…")
                        onEdited: text => { root.controller.onSearch(text); reconcileList.toTop() }
                    }
                    AppDropdown {
                        objectName: "stateFilter"
                        Layout.fillWidth: root.narrow
                        Layout.preferredWidth: 220
                        label: qsTr("Show")
                        icon: "filter_list"
                        items: root.controller.stateOptions
                        value: root.controller.stateFilter
                        onChosen: value => root.controller.setStateFilter(value)
                    }
                    AppButton {
                        objectName: "saveCsv"
                        Layout.alignment: Qt.AlignBottom
                        label: qsTr("Save as CSV…")
                        iconName: "download"
                        outlined: true
                        busy: root.controller.isSaving
                        pressAction: root.controller.notInStepCount > 0 ? () => root.askWhereToSave() : null
                    }
                }

                AppTable {
                    id: table
                    objectName: "reconcileTable"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.max(320, Math.min(560, 38 + 36 + root.controller.shownCount * 56))
                    columns: root.columns
                    footer: qsTr("%1 of %n voucher(s) not in step shown", "", root.controller.notInStepCount)
                            .arg(root.controller.shownCount)
                    body: Item {
                        anchors.fill: parent
                        EmptyState {
                            objectName: "nothingToShow"
                            anchors.centerIn: parent
                            width: parent.width
                            visible: root.controller.shownCount === 0
                            icon: root.controller.notInStepCount === 0 ? "check_circle" : "search_off"
                            title: root.controller.notInStepCount === 0 ? qsTr("The books are in step")
                                                                          : qsTr("No vouchers match")
                            message: root.controller.notInStepCount === 0
                                     ? qsTr("Every voucher of the period agrees between ZELVO and Tally.")
                                     : qsTr("Change the search or the state shown.")
                        }
                        AppListView {
                            id: reconcileList
                            objectName: "reconcileList"
                            anchors.fill: parent
                            name: qsTr("Vouchers not in step")
                            model: root.controller.vouchers
                            delegate: AppTableRow {
                                id: row
                                required property string state
                                required property string stateText
                                required property string number
                                required property string date
                                required property string type
                                required property string detail
                                objectName: "reconcileRow_" + index
                                width: ListView.view.width
                                columns: root.columns
                                widths: table.widths
                                description: qsTr("%1, %2 %3, %4: %5").arg(stateText).arg(type).arg(number)
                                    .arg(date).arg(detail)
                                Item {
                                    implicitWidth: chip.implicitWidth
                                    implicitHeight: chip.implicitHeight
                                    StatusChip {
                                        id: chip
                                        anchors.verticalCenter: parent.verticalCenter
                                        label: row.stateText
                                        icon: root.icon(row.state)
                                        textColor: root.tone(row.state)
                                        background: root.softTone(row.state)
                                    }
                                }
                                TText { text: row.number; bold: true }
                                TText { text: row.date; tabular: true }
                                TText { text: row.type }
                                TText {
                                    text: row.detail
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 3
                                    font.pointSize: AppTheme.pt(12.5)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
