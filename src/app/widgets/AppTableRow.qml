import QtQuick
import QtQuick.Controls
import Corvane

// One row of an AppTable: cells placed in the table's columns, selected and hover colours, the leading
// selection cell, and a click anywhere.
Rectangle {
    id: row

    property var columns: []
    property bool selectable: false
    property bool selected: false
    property var tapAction: null
    property alias checkbox: boxSlot.data
    default property list<Item> cells
    readonly property bool hovered: hover.hovered
    readonly property var widths: TableLayout.widths(columns, width - 24, selectable)

    implicitHeight: Math.max(44, content.childrenRect.height + 12)
    color: selected ? AppTheme.accentSoft : (hovered ? AppTheme.tableBar : AppTheme.surface)

    HoverHandler { id: hover }
    TapHandler { onTapped: if (row.tapAction) row.tapAction() }

    Row {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        Item {
            id: boxSlot
            visible: row.selectable
            width: row.selectable ? 40 : 0
            height: childrenRect.height
        }
        Repeater {
            model: row.cells.length
            Item {
                id: slot
                required property int index
                readonly property Item cell: row.cells[index]
                width: row.widths[index] || 0
                height: cell ? cell.implicitHeight : 0
                Component.onCompleted: {
                    if (!cell)
                        return
                    cell.parent = slot
                    cell.width = Qt.binding(() => Math.min(cell.implicitWidth, slot.width))
                    const end = row.columns[index] && row.columns[index].align === "end"
                    cell.x = Qt.binding(() => end ? slot.width - cell.width : 0)
                }
            }
        }
    }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: AppTheme.divider }
}
