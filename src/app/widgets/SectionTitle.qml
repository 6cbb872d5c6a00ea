import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// A section's title with an optional subtitle and an optional control at the right end.
ColumnLayout {
    id: section

    property string title
    property string subtitle
    property alias trailing: slot.data

    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            // The card's heading (on the column: Qt 6.4 gives a Label the role of static text).
            Accessible.role: Accessible.Heading
            Accessible.name: section.title
            Accessible.description: section.subtitle
            Label {
                objectName: "sectionTitle"
                Accessible.ignored: true
                Layout.fillWidth: true
                text: section.title
                color: AppTheme.textStrong
                font.pointSize: AppTheme.pt(14.5)
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            Label {
                objectName: "sectionSubtitle"
                Accessible.ignored: true
                Layout.fillWidth: true
                visible: section.subtitle.length > 0
                text: section.subtitle
                color: AppTheme.textSecondary
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }

        Item {
            id: slot
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }

    Item { Layout.preferredHeight: 12 }
}
