import QtQuick
import Corvane

// A Material icon (rounded style) by its ligature name, such as "check_circle".
Text {
    property string name
    property real size: 20

    text: name
    font.family: AppTheme.iconFont
    font.pixelSize: size
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    renderType: Text.QtRendering
}
