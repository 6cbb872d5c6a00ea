import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// The one notification at the bottom of the window. show() replaces whatever is showing.
Item {
    id: host

    property string kind: "plain"
    property string title
    property string message
    // Room kept free at the bottom of the window, for the page's own bar.
    property real bottomClearance: 0
    readonly property bool showing: card.visible

    function show(kind, title, message, durationMs) {
        host.kind = kind
        host.title = title
        host.message = message
        timer.interval = durationMs
        // One that appears is said by Qt Quick itself (an accessible item's show event); one that takes the
        // place of one showing is said here, so a screen reader hears each once.
        const replacing = card.visible
        card.visible = true
        if (replacing)
            Announcer.announce(card)
        timer.restart()
    }
    function dismiss() {
        timer.stop()
        card.visible = false
    }

    anchors.fill: parent
    z: 1000

    Rectangle {
        id: card
        objectName: "snackBar"
        visible: false
        Accessible.role: host.kind === "error" ? Accessible.AlertMessage : Accessible.Notification
        Accessible.name: host.title.length > 0 ? host.title : host.message
        Accessible.description: host.title.length > 0 ? host.message : ""
        // Follows a sideways swipe; the anchors would pin it in place.
        x: (host.width - width) / 2 + (swipe.active ? swipe.translation.x : 0)
        opacity: 1 - Math.min(Math.abs(x - (host.width - width) / 2) / width, 0.7)
        anchors.bottom: parent.bottom
        anchors.bottomMargin: host.bottomClearance + 16
        width: Math.min(440, host.width - 32)
        height: row.implicitHeight + 24
        radius: host.kind === "plain" ? 8 : 12
        color: host.kind === "success" ? AppTheme.success : host.kind === "error" ? AppTheme.danger
               : host.kind === "info" ? AppTheme.accent : AppTheme.notice

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.topMargin: 12
            anchors.bottomMargin: 12
            spacing: 12
            MaterialIcon {
                visible: host.kind !== "plain"
                Layout.alignment: Qt.AlignTop
                name: host.kind === "success" ? "check_circle" : host.kind === "error" ? "error" : "info"
                size: 22
                color: AppTheme.textOnAccent
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "snackTitle"
                    Layout.fillWidth: true
                    visible: host.title.length > 0
                    text: host.title
                    color: AppTheme.textOnAccent
                    font.pixelSize: 14
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "snackMessage"
                    Layout.fillWidth: true
                    text: host.message
                    color: AppTheme.textOnAccent
                    font.pixelSize: 13
                    lineHeight: 1.35
                    wrapMode: Text.Wrap
                }
            }
        }

        // A swipe sideways of more than 80 px sends it away; a shorter one lets it spring back.
        property real swiped: 0
        DragHandler {
            id: swipe
            target: null
            yAxis.enabled: false
            onTranslationChanged: if (active) card.swiped = translation.x
            onActiveChanged: {
                if (active)
                    card.swiped = 0
                else if (Math.abs(card.swiped) > 80)
                    host.dismiss()
            }
        }
    }

    Timer { id: timer; onTriggered: host.dismiss() }
}
