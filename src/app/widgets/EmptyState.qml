import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// A centred badge, title and message for a list with nothing to show; an optional action below.
Item {
    id: empty

    property string icon
    property string title
    property string message
    property alias action: actionSlot.data
    // A failure ("Could not load …") is said as an alert, an empty list as a notification.
    property bool failure: false

    Accessible.role: failure ? Accessible.AlertMessage : Accessible.Notification
    Accessible.name: title
    Accessible.description: message
    onVisibleChanged: if (visible) Announcer.announce(empty)

    implicitHeight: column.implicitHeight + 96
    implicitWidth: Math.min(column.implicitWidth + 48, 428)

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(empty.width - 48, 380)
        spacing: 0
        IconBadge {
            Layout.alignment: Qt.AlignHCenter
            icon: empty.icon
            iconColor: AppTheme.placeholder
            background: AppTheme.page
            size: 64
        }
        Item { Layout.preferredHeight: 16 }
        Label {
            objectName: "emptyTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: empty.title
            color: AppTheme.textStrong
            font.pixelSize: 16
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
        Item { Layout.preferredHeight: 6 }
        Label {
            objectName: "emptyMessage"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: empty.message
            color: AppTheme.textSecondary
            wrapMode: Text.Wrap
        }
        Item { Layout.preferredHeight: 20; visible: actionSlot.children.length > 0 }
        Item {
            id: actionSlot
            Layout.alignment: Qt.AlignHCenter
            visible: children.length > 0
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }
}
