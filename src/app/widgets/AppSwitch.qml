import QtQuick
import QtQuick.Controls
import Corvane

// The kit's switch: an accent track with a white thumb when on, a divider-grey track with a
// placeholder-grey thumb when off, no track outline.
Switch {
    id: toggle

    topInset: 0
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    padding: 4
    spacing: 10
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked

    indicator: Rectangle {
        objectName: "switchTrack"
        x: toggle.leftPadding
        y: (toggle.height - height) / 2
        implicitWidth: 40
        implicitHeight: 22
        radius: height / 2
        color: toggle.checked ? AppTheme.accent : AppTheme.divider
        border.width: toggle.activeFocus ? 2 : 0
        border.color: AppTheme.accentDeep
        Rectangle {
            objectName: "switchThumb"
            width: 16
            height: 16
            radius: 8
            y: 3
            x: toggle.checked ? parent.width - width - 3 : 3
            color: toggle.checked ? AppTheme.textOnAccent : AppTheme.placeholder
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }

    contentItem: Label {
        leftPadding: toggle.indicator.width + (toggle.text.length > 0 ? toggle.spacing : 0)
        text: toggle.text
        color: AppTheme.textStrong
        verticalAlignment: Text.AlignVCenter
    }
}
