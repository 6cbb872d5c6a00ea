import QtQuick
import QtQuick.Controls
import Corvane

// The kit's check box: filled with the accent when ticked, transparent when not, a 1.5 border and a
// radius of 5, instead of Material's own.
CheckBox {
    id: box

    topInset: 0
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    padding: 4
    spacing: 8
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: checked

    indicator: Rectangle {
        objectName: "checkIndicator"
        x: box.leftPadding
        y: (box.height - height) / 2
        implicitWidth: AppTheme.checkSize
        implicitHeight: AppTheme.checkSize
        radius: AppTheme.checkRadius
        color: box.checkState !== Qt.Unchecked ? AppTheme.accent : "transparent"
        border.width: box.checkState !== Qt.Unchecked ? 0 : AppTheme.checkBorderWidth
        border.color: AppTheme.checkBorder
        FocusRing { shown: box.activeFocus; baseRadius: AppTheme.checkRadius; anchors.margins: -3 }
        MaterialIcon {
            anchors.centerIn: parent
            visible: box.checkState !== Qt.Unchecked
            name: box.checkState === Qt.PartiallyChecked ? "remove" : "check"
            size: 14
            color: AppTheme.textOnAccent
        }
    }

    contentItem: Label {
        leftPadding: box.text.length > 0 ? box.indicator.width + box.spacing : box.indicator.width
        text: box.text
        color: AppTheme.textStrong
        verticalAlignment: Text.AlignVCenter
    }
}
