import QtQuick
import Corvane

// An icon centred on a rounded square.
Rectangle {
    property string icon
    property color iconColor: AppTheme.accent
    property color background: AppTheme.accentSoft
    property real size: 40

    width: size
    height: size
    radius: size / 4
    color: background

    MaterialIcon {
        anchors.centerIn: parent
        name: parent.icon
        size: parent.size / 2
        color: parent.iconColor
    }
}
