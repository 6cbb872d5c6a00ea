import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// What every field shares: the label above, the framed content with an optional prefix icon, and the
// error text below.
ColumnLayout {
    id: decoration

    property string label
    property string icon
    property bool focused: false
    property string errorText
    default property alias content: inner.data
    property real contentLeft: AppTheme.fieldInsetX
    property real contentRight: AppTheme.fieldInsetX

    spacing: 4

    Label {
        objectName: "fieldLabel"
        visible: decoration.label.length > 0
        text: decoration.label
        color: decoration.errorText.length > 0 ? AppTheme.danger : AppTheme.textSecondary
        font.pointSize: AppTheme.pt(12.5)
    }

    FieldFrame {
        Layout.fillWidth: true
        Layout.preferredHeight: 44
        focused: decoration.focused
        error: decoration.errorText.length > 0

        MaterialIcon {
            id: prefix
            visible: decoration.icon.length > 0
            name: decoration.icon
            size: 20
            color: AppTheme.textSecondary
            anchors.left: parent.left
            anchors.leftMargin: AppTheme.fieldInsetX
            anchors.verticalCenter: parent.verticalCenter
        }
        Item {
            id: inner
            anchors.fill: parent
            anchors.leftMargin: prefix.visible ? AppTheme.fieldInsetX + 20 + 8 : decoration.contentLeft
            anchors.rightMargin: decoration.contentRight
        }
    }

    Label {
        objectName: "fieldError"
        visible: decoration.errorText.length > 0
        text: decoration.errorText
        color: AppTheme.danger
        font.pixelSize: 12
    }
}
