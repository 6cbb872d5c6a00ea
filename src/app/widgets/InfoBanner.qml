import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// A coloured box with an icon and a message. kind "warning" or "error" picks colours and icon;
// "custom" uses them as given.
Rectangle {
    id: banner

    property string message
    // Said in bold above the message when set.
    property string title
    property string kind: "custom"
    property string icon: kind === "warning" ? "warning" : kind === "error" ? "error" : "info"
    property color iconColor: kind === "warning" ? AppTheme.warning : kind === "error" ? AppTheme.danger : AppTheme.accent
    property color background: kind === "warning" ? AppTheme.warningSoft : kind === "error" ? AppTheme.dangerSoft
                               : AppTheme.accentBanner
    property alias action: actionSlot.data

    // Said by a screen reader as it appears: errors and warnings as alerts, the rest as notifications.
    Accessible.role: kind === "error" || kind === "warning" ? Accessible.AlertMessage : Accessible.Notification
    Accessible.name: title.length > 0 ? title + ": " + message : message
    // One that appears is said by Qt Quick itself (an accessible item's show event); a new message of one
    // already on show is said here, so a screen reader hears each once.
    property bool shownBefore: false
    onVisibleChanged: Qt.callLater(() => banner.shownBefore = banner.visible)
    onMessageChanged: if (visible && shownBefore) Qt.callLater(() => Announcer.announce(banner))

    implicitHeight: row.implicitHeight + 24
    implicitWidth: row.implicitWidth + 24
    radius: 8
    color: background

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        MaterialIcon {
            Layout.alignment: Qt.AlignTop
            name: banner.icon
            size: 20
            color: banner.iconColor
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "bannerTitle"
                Layout.fillWidth: true
                visible: banner.title.length > 0
                text: banner.title
                color: AppTheme.textStrong
                font.pointSize: AppTheme.pt(13.5)
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "bannerMessage"
                Layout.fillWidth: true
                text: banner.message
                color: AppTheme.textStrong
                font.pointSize: AppTheme.pt(13.5)
                wrapMode: Text.Wrap
            }
        }
        Item {
            id: actionSlot
            visible: children.length > 0
            Layout.leftMargin: -2
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }
}
