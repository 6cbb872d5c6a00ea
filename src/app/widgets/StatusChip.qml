import QtQuick
import QtQuick.Controls
import Corvane

// A small coloured label. kind picks the colours and default icon: "success", "danger", "info",
// "warning", "neutral"; "custom" uses color and background as given.
Rectangle {
    id: chip

    property string label
    property string kind: "neutral"
    property string icon: kind === "success" ? "check_circle" : kind === "danger" ? "error"
                          : kind === "warning" ? "schedule" : ""
    property color textColor: kind === "success" ? AppTheme.success : kind === "danger" ? AppTheme.danger
                              : kind === "info" ? AppTheme.accent : kind === "warning" ? AppTheme.warning
                              : AppTheme.neutral
    property color background: kind === "success" ? AppTheme.successSoft : kind === "danger" ? AppTheme.dangerSoft
                               : kind === "info" ? AppTheme.accentSoft : kind === "warning" ? AppTheme.warningSoft
                               : AppTheme.neutralSoft

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 6
    radius: 6
    color: background

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        MaterialIcon {
            objectName: "chipIcon"
            visible: chip.icon.length > 0
            name: chip.icon
            size: 13
            color: chip.textColor
            anchors.verticalCenter: parent.verticalCenter
        }
        Label {
            objectName: "chipLabel"
            text: chip.label
            color: chip.textColor
            font.pointSize: AppTheme.pt(11.5)
            font.weight: Font.DemiBold
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
