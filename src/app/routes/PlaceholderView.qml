import QtQuick
import Corvane
import QtQuick.Controls

// A plain page naming its route, for screens that are not built yet.
Page {
    required property PlaceholderController controller

    Label {
        objectName: "placeholderRoute"
        anchors.centerIn: parent
        text: controller.routeName + (controller.argumentText ? "  (" + controller.argumentText + ")" : "")
        font.pixelSize: 20
    }
}
