import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// The frame of every screen after sign-in: a header with title, subtitle and actions over the body,
// at most maxWidth wide. (The sidebar joins it with the company screens.)
Item {
    id: page

    property string title
    property string subtitle
    property real maxWidth: 1400
    property alias actions: actionSlot.data
    default property alias body: bodySlot.data

    Rectangle { anchors.fill: parent; color: AppTheme.page }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        Item {
            Layout.preferredWidth: Math.min(parent.width, page.maxWidth)
            Layout.preferredHeight: Math.max(heading.implicitHeight, actionSlot.implicitHeight)
            ColumnLayout {
                id: heading
                anchors.left: parent.left
                anchors.right: actionSlot.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Label {
                    objectName: "pageTitle"
                    text: page.title
                    color: AppTheme.textStrong
                    font.pixelSize: 22
                    font.weight: Font.Bold
                }
                Label {
                    objectName: "pageSubtitle"
                    visible: page.subtitle.length > 0
                    text: page.subtitle
                    color: AppTheme.textSecondary
                }
            }
            Row {
                id: actionSlot
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
            }
        }

        Item {
            id: bodySlot
            Layout.preferredWidth: Math.min(parent.width, page.maxWidth)
            Layout.fillHeight: true
        }
    }
}
