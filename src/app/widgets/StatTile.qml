import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// A card with a badge, a big figure and its caption.
AppCard {
    id: tile

    property string label
    property string value
    property color tone: AppTheme.accent
    property color background: AppTheme.accentSoft
    property string icon

    inset: 14

    RowLayout {
        spacing: 12
        IconBadge { icon: tile.icon; iconColor: tile.tone; background: tile.background; size: 40 }
        ColumnLayout {
            spacing: 0
            Label { text: tile.value; color: AppTheme.textStrong; font.pixelSize: 20; font.weight: Font.ExtraBold }
            Label { text: tile.label; color: AppTheme.textSecondary; font.pointSize: AppTheme.pt(12.5) }
        }
    }
}
