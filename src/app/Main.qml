import QtQuick
import Corvane
import QtQuick.Controls
import QtQuick.Controls.Material

// The window: shows the top of the navigator's route stack, fading each new page in.
ApplicationWindow {
    id: window

    required property Navigator navigator
    required property FeedbackBridge feedback

    width: 1280
    height: 800
    minimumWidth: 720
    minimumHeight: 520
    // Shown by the shell once it is placed on the screen.
    visible: false
    title: qsTr("Corvane Sync")

    color: AppTheme.page
    font.family: AppTheme.fontFamily
    Material.theme: Material.Light
    Material.accent: AppTheme.accent
    Material.primary: AppTheme.accent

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

    // Back, as in a browser: Alt+Left, the Back key, or the back button of a mouse (never while a
    // question or a result is open).
    Shortcut {
        sequences: ["Alt+Left", StandardKey.Back]
        enabled: PageFrame.canGoBack && !confirmation.visible && !importResult.visible
        onActivated: PageFrame.back()
    }
    TapHandler {
        acceptedButtons: Qt.BackButton
        enabled: PageFrame.canGoBack && !confirmation.visible && !importResult.visible
        onTapped: PageFrame.back()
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
        function onPoppedTo(depth) {
            stack.pop(stack.get(depth - 1))
        }
    }

    // Notifications and confirmations asked for by services and controllers, over any page.
    SnackBar {
        id: snackBar
        // Above the page's bottom bar (its count and its Send button stay in sight).
        bottomClearance: stack.currentItem && stack.currentItem.footerHeight !== undefined
                         ? stack.currentItem.footerHeight : 0
    }
    ConfirmDialog {
        id: confirmation
        onAnswered: (id, choice) => window.feedback.answer(id, choice)
    }
    ImportResultDialog {
        id: importResult
        onDone: id => window.feedback.answer(id, 1)
    }
    Connections {
        target: window.feedback

        function onImportResultRequested(id, result) {
            importResult.requestId = id
            importResult.importResult = result
            importResult.open()
        }

        function onNotificationRequested(kind, title, message, durationMs) {
            snackBar.show(kind, title, message, durationMs)
        }
        function onDismissRequested() {
            snackBar.dismiss()
        }
        function onWithdrawn() {
            confirmation.withdraw()
            importResult.withdraw()
        }
        function onConfirmationRequested(id, title, message, confirmLabel, icon, danger, otherLabel) {
            confirmation.requestId = id
            confirmation.title = title
            confirmation.message = message
            confirmation.confirmLabel = confirmLabel
            confirmation.icon = icon
            confirmation.danger = danger
            confirmation.otherLabel = otherLabel
            confirmation.open()
        }
    }
}
