import QtQuick
import QtQuick.Controls
import Corvane

// A plain page naming its route, inside the page frame, for company screens that are not built yet.
AppPage {
    id: page

    required property PlaceholderController controller

    title: controller.routeName
    subtitle: controller.argumentText
    showBack: true

    Label {
        objectName: "placeholderRoute"
        anchors.centerIn: parent
        text: page.controller.routeName + (page.controller.argumentText ? "  (" + page.controller.argumentText + ")" : "")
        color: AppTheme.textSecondary
        font.pixelSize: 20
    }
}
