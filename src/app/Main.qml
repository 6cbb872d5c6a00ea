import QtQuick
import Corvane
import QtQuick.Controls
import QtQuick.Controls.Material

// The window: shows the top of the navigator's route stack, fading each new page in.
ApplicationWindow {
    id: window

    required property Navigator navigator

    function showNotice(message, durationMs) {
        notice.text = message
        noticeTimer.interval = durationMs
        notice.open()
        noticeTimer.restart()
    }
    function dismissNotice() {
        notice.close()
    }

    width: 1280
    height: 800
    minimumWidth: 720
    minimumHeight: 520
    visible: true
    title: "Corvane Sync"

    Material.theme: Material.Light

    StackView {
        id: stack
        objectName: "routeStack"
        anchors.fill: parent

        readonly property int fadeMs: 180

        pushEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: stack.fadeMs } }
        pushExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 1; duration: stack.fadeMs } }
        popEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: stack.fadeMs } }
        popExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: stack.fadeMs } }
        replaceEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: stack.fadeMs } }
        replaceExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: stack.fadeMs } }
    }

    Connections {
        target: window.navigator

        function onPushed(view, controller) {
            window.navigator.viewShown(stack.push(view, { controller: controller }))
        }
        function onReplaced(view, controller) {
            window.navigator.viewShown(stack.replace(view, { controller: controller }))
        }
        function onReplacedAll(view, controller) {
            window.navigator.viewShown(stack.replace(null, view, { controller: controller }))
        }
        function onPopped() {
            stack.pop()
        }
    }

    // A plain notice at the bottom of the window for messages that concern the whole application.
    Popup {
        id: notice
        objectName: "shellNotice"

        property alias text: noticeLabel.text

        x: (window.width - width) / 2
        y: window.height - height - 24
        width: Math.min(window.width - 48, 640)
        padding: 16
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

        background: Rectangle { color: "#323232"; radius: 8 }
        contentItem: Label {
            id: noticeLabel
            color: "white"
            wrapMode: Text.Wrap
        }

        Timer { id: noticeTimer; interval: 4000; onTriggered: notice.close() }
    }
}
