import QtQuick
import QtQuick.Controls
import Corvane

// One row of an AppTable: cells placed in the table's columns and centred in the row, selected and
// hover colours, the leading selection cell, and a click anywhere. widths are the table's own
// (AppTable.widths), worked out once for the whole table. A cell that fills its column (a TText, or any
// item with fillsCell: true) gets the column's width, so its text wraps and ends with "…" instead of
// running past it; other cells keep their own width.
Rectangle {
    id: row

    property var columns: []
    property var widths: []
    property bool selectable: false
    property bool selected: false
    property var tapAction: null
    property alias checkbox: boxSlot.data
    default property list<Item> cells
    readonly property bool hovered: hover.hovered

    implicitHeight: Math.max(44, content.height + 12)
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
            y: (content.height - height) / 2
        }
        Repeater {
            model: row.cells.length
            Item {
                id: slot
                required property int index
                readonly property Item cell: row.cells[index]
                // Room kept free after the content, so a right-aligned figure never touches the next text.
                readonly property real room: Math.max(0, width - (index < row.cells.length - 1 ? AppTheme.cellGap : 0))
                width: row.widths[index] || 0
                visible: width > 0 // (a hidden column)
                height: cell ? cell.implicitHeight : 0
                y: (content.height - height) / 2
                Component.onCompleted: {
                    if (!cell)
                        return
                    cell.parent = slot
                    const end = row.columns[index] && row.columns[index].align === "end"
                    if (cell.fillsCell === true) {
                        cell.width = Qt.binding(() => slot.room)
                        if (end && cell.horizontalAlignment !== undefined)
                            cell.horizontalAlignment = Text.AlignRight
                        return
                    }
                    cell.width = Qt.binding(() => Math.min(cell.implicitWidth, slot.room))
                    cell.x = Qt.binding(() => end ? slot.room - cell.width : 0)
                }
            }
        }
    }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: AppTheme.divider }
}
