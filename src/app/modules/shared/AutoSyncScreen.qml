import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// What both automatic syncs show: a warning while no voucher type is chosen, the period and the start
// button, and once a run has started its line per voucher type with the run's chip.
ColumnLayout {
    id: root

    required property AutoSyncController controller

    spacing: 16

    // The keyboard starts on the first date (or "Open settings" when nothing is chosen).
    function focusFirst() {
        if (root.controller.typeCount === 0)
            openSettings.forceActiveFocus(Qt.TabFocusReason) // with its ring: nothing else shows where the keys go
        else
            fromDate.forceActiveFocus()
    }

    InfoBanner {
        objectName: "noTypesBanner"
        visible: root.controller.typeCount === 0
        Layout.fillWidth: true
        kind: "warning"
        message: qsTr("No voucher types are selected yet.")
        action: AppButton {
            id: openSettings
            objectName: "openSettings"
            label: qsTr("Open settings")
            plain: true
            pressAction: () => root.controller.openSettings()
        }
    }

    AppCard {
        objectName: "periodCard"
        Layout.fillWidth: true

        ColumnLayout {
            width: parent.width
            spacing: 16

            SectionTitle {
                objectName: "periodTitle"
                Layout.fillWidth: true
                title: qsTr("Period")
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
            Flow {
                Layout.fillWidth: true
                spacing: 12
                AppButton {
                    id: startButton
                    objectName: "startSync"
                    label: root.controller.hasRun ? qsTr("Sync again") : qsTr("Start sync")
                    iconName: "bolt"
                    busy: root.controller.isSyncing
                    pressAction: root.controller.typeCount > 0 ? () => root.controller.processSync() : null
                }
                AppButton {
                    objectName: "stopSync"
                    visible: root.controller.isSyncing
                    label: root.controller.isStopping ? qsTr("Stopping…") : qsTr("Stop")
                    iconName: "stop"
                    outlined: true
                    // Stopping, it keeps the focus (and its ring); gone, the keyboard is back on Sync again.
                    busy: root.controller.isStopping
                    pressAction: () => root.controller.stopSync()
                    focusWhenGone: startButton
                }
                ElapsedTime {
                    objectName: "syncElapsed"
                    height: 40
                    verticalAlignment: Text.AlignVCenter
                    running: root.controller.isSyncing
                }
            }
        }
    }

    AppCard {
        objectName: "progressCard"
        visible: root.controller.hasRun
        Layout.fillWidth: true

        ColumnLayout {
            width: parent.width
            spacing: 8

            SectionTitle {
                Layout.fillWidth: true
                title: qsTr("Progress")
                trailing: StatusChip {
                    objectName: "runChip"
                    readonly property int failed: root.controller.failedCount
                    readonly property int attention: root.controller.attentionCount
                    kind: root.controller.isSyncing ? "info"
                          : root.controller.wasStopped ? "warning"
                          : failed > 0 ? "danger" : attention > 0 ? "warning" : "success"
                    icon: root.controller.isSyncing ? ""
                          : root.controller.wasStopped || (failed === 0 && attention > 0) ? "warning"
                          : failed > 0 ? "error" : "check_circle"
                    label: root.controller.isSyncing ? (root.controller.isStopping ? qsTr("Stopping…") : qsTr("Syncing…"))
                           : root.controller.wasStopped ? qsTr("Stopped")
                           : failed === 0 && attention === 0 ? qsTr("Finished")
                           : [failed > 0 ? qsTr("%1 failed").arg(failed) : "",
                              attention > 0 ? qsTr("%n need(s) attention", "", attention) : ""]
                             .filter(part => part.length > 0).join(" · ")
                }
            }
            SyncProgressList {
                objectName: "syncLines"
                Layout.fillWidth: true
                rows: root.controller.rows
            }
        }
    }

    Label {
        objectName: "syncTip"
        Layout.fillWidth: true
        text: qsTr("Tip: keep Tally open while the sync is running.")
        color: AppTheme.textSecondary
        font.pointSize: AppTheme.pt(12.5)
        wrapMode: Text.Wrap
    }
}
