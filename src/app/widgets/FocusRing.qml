import QtQuick
import Corvane

// The ring drawn around a control that has the keyboard focus: 2 px, 2 px outside the control, in a
// colour with at least 3:1 contrast to the page, the cards and the sidebar (onDark). Place it in the
// control (or its background) with `shown` bound to the control's visual focus.
Rectangle {
    property bool shown: false
    property bool onDark: false
    property real baseRadius: AppTheme.radiusControl

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -4
    radius: baseRadius + 4
    color: "transparent"
    border.width: 2
    border.color: onDark ? AppTheme.focusRingOnDark : AppTheme.focusRing
    visible: shown
    z: 10
}
