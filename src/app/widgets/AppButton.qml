import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane
import "focus.js" as Focus

// Filled, outlined or text-only (`plain`) button. Enabled only with an action and while not busy; a busy
// button shows a spinner in place of its icon, ignores presses and keeps the keyboard focus.
Button {
    id: button

    property string label
    property string iconName
    property var pressAction: null
    property bool busy: false
    property bool outlined: false
    property bool plain: false
    property bool danger: false
    property bool expand: false
    // Where the keyboard goes when this button hides or is disabled while it has the focus (a Stop button
    // gone with its work: back to the button that started it); unset, the next control in Tab order.
    property Item focusWhenGone: null
    // The focus counts as here from when the button takes it until the user moves it elsewhere (hiding or
    // disabling a button takes the focus away before either is reported).
    property bool focusHeld: false

    function handFocusOn() {
        focusHeld = false
        Qt.callLater(() => {
            if (!button.Window.window)
                return
            const focused = button.Window.activeFocusItem
            if (focused && focused !== button && Focus.isControl(focused) && focused.visible)
                return // already on a control, on purpose
            const target = button.focusWhenGone ? button.focusWhenGone : button.nextItemInFocusChain(true)
            Focus.handOn(button, target !== button ? target : null)
        })
    }
    onActiveFocusChanged: {
        if (activeFocus)
            focusHeld = true
        else if (visible && enabled)
            focusHeld = false
    }
    // Only when the button itself goes, not its page.
    onVisibleChanged: if (!visible && focusHeld && (focusWhenGone || (parent && parent.visible))) handFocusOn()
    onEnabledChanged: if (!enabled && focusHeld) handFocusOn()

    readonly property color tone: danger ? AppTheme.danger : AppTheme.accent

    // A busy button stays enabled, so one pressed from the keyboard keeps the focus; it ignores presses.
    enabled: pressAction !== null
    // Material's insets would draw the background 12 px shorter than the button: none here, so a
    // button is as high as the fields beside it.
    topInset: 0
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    implicitHeight: AppTheme.controlHeight
    leftPadding: AppTheme.buttonInset
    rightPadding: AppTheme.buttonInset
    topPadding: 0
    bottomPadding: 0
    Layout.fillWidth: expand
    hoverEnabled: true
    // For screen readers: the label, or for an icon-only button its tool tip.
    text: label
    Accessible.name: label.length > 0 ? label : ToolTip.text
    Accessible.description: busy ? qsTr("Working") : ""
    focusPolicy: Qt.StrongFocus

    onClicked: if (enabled && !busy && pressAction) pressAction()
    // A held key presses once: its repeats (a release and a press each, both marked as repeats) are taken
    // before the button sees them, or a held Enter on Stop would go on to press "Sync again" once Stop
    // has handed it the keyboard. Tab and Shift+Tab act on no button, and a held one goes on through the page.
    Keys.onPressed: event => event.accepted = event.isAutoRepeat && event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab
    Keys.onReleased: event => event.accepted = event.isAutoRepeat && event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab
    // Enter (and the keypad's) presses a focused button, as Space does; their own handlers come before
    // the ones above, so they leave the repeats out themselves.
    Keys.onReturnPressed: event => { if (!event.isAutoRepeat) button.clicked() }
    Keys.onEnterPressed: event => { if (!event.isAutoRepeat) button.clicked() }

    // Icon and label stay together, centred as one in a wide button.
    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        RowLayout {
            id: content
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            spacing: 8
            BusyIndicator {
                objectName: "buttonSpinner"
                visible: button.busy
                running: button.busy
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
                padding: 0
                contentItem: ProgressRing { strokeWidth: 2.4; color: button.outlined || button.plain ? AppTheme.accent : AppTheme.textOnAccent }
            }
            MaterialIcon {
                objectName: "buttonIcon"
                visible: !button.busy && button.iconName.length > 0
                name: button.iconName
                size: 18
                color: labelText.color
            }
            Label {
                id: labelText
                objectName: "buttonLabel"
                Layout.fillWidth: true
                visible: text.length > 0
                text: button.label
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                font.pointSize: AppTheme.pt(AppTheme.buttonLabelSize)
                font.weight: Font.DemiBold
                font.capitalization: Font.MixedCase
                color: button.plain ? button.tone
                                    : button.outlined ? (button.danger ? AppTheme.danger : AppTheme.textStrong) : AppTheme.textOnAccent
                opacity: button.enabled || button.busy ? 1 : 0.6
            }
        }
    }

    background: Rectangle {
        radius: AppTheme.radiusControl
        color: button.outlined || button.plain ? (button.hovered && button.enabled ? AppTheme.tableBar : "transparent")
                               : (button.enabled || button.busy ? (button.pressed ? Qt.darker(button.tone, 1.15) : button.tone)
                                                                : Qt.lighter(button.tone, 1.6))
        border.width: button.outlined && !button.plain ? 1 : 0
        border.color: button.danger ? AppTheme.danger : AppTheme.fieldBorder
        FocusRing { shown: button.activeFocus }
    }
}
