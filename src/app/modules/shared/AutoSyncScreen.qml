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
            openSettings.forceActiveFocus()
        else
            fromDate.forceActiveFocus()
    }

    InfoBanner {
        objectName: "noTypesBanner"
        visible: root.controller.typeCount === 0
        Layout.fillWidth: true
        kind: "warning"
        message: "No voucher types are selected yet."
        action: AppButton {
            id: openSettings
            objectName: "openSettings"
            label: "Open settings"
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
                title: "Period"
                subtitle: root.controller.periodSubtitle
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
                    label: "From"
                    value: root.controller.fromDate
                    hasValue: root.controller.hasFromDate
                    onPicked: date => root.controller.setFrom(date)
                }
                AppDateField {
                    objectName: "toDate"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "To"
                    value: root.controller.toDate
                    hasValue: root.controller.hasToDate
                    onPicked: date => root.controller.setTo(date)
                }
            }
            AppButton {
                objectName: "startSync"
                label: root.controller.hasRun ? "Sync again" : "Start sync"
                iconName: "bolt"
                busy: root.controller.isSyncing
                pressAction: root.controller.typeCount > 0 ? () => root.controller.processSync() : null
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
                title: "Progress"
                trailing: StatusChip {
                    objectName: "runChip"
                    kind: root.controller.isSyncing ? "info" : root.controller.failedCount === 0 ? "success" : "danger"
                    icon: root.controller.isSyncing ? "" : root.controller.failedCount === 0 ? "check_circle" : "error"
                    label: root.controller.isSyncing ? "Syncing…"
                           : root.controller.failedCount === 0 ? "Finished" : root.controller.failedCount + " failed"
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
        text: "Tip: keep Tally open while the sync is running."
        color: AppTheme.textSecondary
        font.pointSize: AppTheme.pt(12.5)
        wrapMode: Text.Wrap
    }
}
