import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// A framed table: header with the column labels (and a select-all box), the body, a footer line.
// columns: [{ label, width (optional), flex, align: "start" | "end" }], shared with the rows; rows take
// widths from here (worked out once for the table, not once per row). Nothing is drawn outside the
// rounded frame: header and footer are rounded on their outer corners, the body is clipped between them.
Rectangle {
    id: table

    property var columns: []
    property bool selectable: false
    property alias headerCheckbox: headerBox.data
    property alias body: bodySlot.data
    property string footer
    readonly property var widths: TableLayout.widths(columns, width - 24, selectable)

    radius: AppTheme.radiusCard
    color: AppTheme.surface
    clip: true

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 1
        spacing: 0

        Rectangle {
            objectName: "tableHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: 38
            color: AppTheme.tableBar
            radius: table.radius - 1
            // Square lower corners: only the frame's own corners are rounded.
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: parent.radius; color: parent.color }
            Row {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                Item {
                    id: headerBox
                    visible: table.selectable
                    width: table.selectable ? 40 : 0
                    height: parent.height
                }
                Repeater {
                    model: table.columns
                    Label {
                        required property var modelData
                        required property int index
                        objectName: "header_" + index
                        width: table.widths[index] || 0
                        visible: width > 0
                        height: parent.height
                        rightPadding: index < table.columns.length - 1 ? AppTheme.cellGap : 0
                        text: String(modelData.label).toUpperCase()
                        horizontalAlignment: modelData.align === "end" ? Text.AlignRight : Text.AlignLeft
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        font.pixelSize: 11
                        font.weight: Font.Bold
                        font.letterSpacing: 0.6
                        color: AppTheme.textSecondary
                    }
                }
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: AppTheme.divider }
        }

        Item {
            id: bodySlot
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            color: AppTheme.tableBar
            radius: table.radius - 1
            Rectangle { anchors.top: parent.top; width: parent.width; height: parent.radius; color: parent.color }
            Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: AppTheme.divider }
            Label {
                objectName: "tableFooter"
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: table.footer
                color: AppTheme.textSecondary
                font.pointSize: AppTheme.pt(12.5)
            }
        }
    }

    // The frame, drawn over the content so rows never cover it.
    Rectangle {
        anchors.fill: parent
        radius: table.radius
        color: "transparent"
        border.color: AppTheme.divider
    }
}
