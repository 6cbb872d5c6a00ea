import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// One line per voucher type of an automatic sync: icon, name, detail and a status chip.
// rows: [{ label, state: "waiting" | "running" | "done" | "failed" | "empty" | "attention", detail }]
ColumnLayout {
    id: list

    property var rows: []

    spacing: 0

    Repeater {
        model: list.rows
        ColumnLayout {
            required property var modelData
            required property int index
            Layout.fillWidth: true
            spacing: 0

            Rectangle {
                objectName: "syncDivider"
                visible: index > 0
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: AppTheme.divider
            }
            RowLayout {
                objectName: "syncRow_" + index
                Layout.fillWidth: true
                Layout.topMargin: 10
                Layout.bottomMargin: 10
                spacing: 12
                Item {
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                    ProgressRing {
                        visible: modelData.state === "running"
                        anchors.centerIn: parent
                        width: 18; height: 18; strokeWidth: 2.4
                    }
                    MaterialIcon {
                        visible: modelData.state !== "running"
                        anchors.centerIn: parent
                        name: ({ waiting: "schedule", done: "check_circle", failed: "error", empty: "remove_circle_outline", attention: "warning" })[modelData.state] || ""
                        color: ({ done: AppTheme.success, failed: AppTheme.danger, attention: AppTheme.warning })[modelData.state] || AppTheme.placeholder
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: modelData.label
                        color: AppTheme.textStrong
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "syncDetail"
                        Layout.fillWidth: true
                        visible: String(modelData.detail || "").length > 0
                        text: modelData.detail || ""
                        color: modelData.state === "failed" ? AppTheme.danger : AppTheme.textSecondary
                        font.pointSize: AppTheme.pt(12.5)
                        wrapMode: Text.Wrap
                    }
                }
                StatusChip {
                    objectName: "syncChip"
                    kind: ({ waiting: "neutral", running: "info", done: "success", failed: "danger", empty: "neutral", attention: "warning" })[modelData.state] || "neutral"
                    icon: ({ done: "check_circle", failed: "error", attention: "warning" })[modelData.state] || ""
                    label: ({ waiting: qsTr("Waiting"), running: qsTr("Working"), done: qsTr("Done"), failed: qsTr("Failed"), empty: qsTr("Nothing to sync"), attention: qsTr("Needs attention") })[modelData.state] || ""
                }
            }
        }
    }
}
