import QtQuick
import QtQuick.Controls
import Corvane

// A white card with a thin border; with onTap set the whole card is clickable, and a card that takes the
// keyboard draws the focus ring with ringShown (outside its content, whose size the card follows).
Rectangle {
    id: card

    default property alias content: holder.data
    property real inset: AppTheme.cardInset
    property var tapAction: null
    property bool ringShown: false

    implicitWidth: holder.childrenRect.width + inset * 2
    implicitHeight: holder.childrenRect.height + inset * 2
    color: tapArea.pressed ? AppTheme.tableBar : AppTheme.surface
    radius: AppTheme.radiusCard
    border.color: AppTheme.divider
    border.width: 1

    Behavior on color { ColorAnimation { duration: 200 } }

    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: card.inset
    }

    MouseArea {
        id: tapArea
        anchors.fill: parent
        enabled: card.tapAction !== null
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: card.tapAction()
    }

    FocusRing { shown: card.ringShown; baseRadius: card.radius }
}
