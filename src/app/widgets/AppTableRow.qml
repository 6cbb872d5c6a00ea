import QtQuick
import QtQuick.Controls
import Corvane

// One row of an AppTable: cells placed in the table's columns and centred in the row, selected and
// hover colours, the leading selection cell, and a click anywhere. widths are the table's own
// (AppTable.widths), worked out once for the whole table. A cell that fills its column (a TText, or any
// item with fillsCell: true) gets the column's width, so its text wraps and ends with "…" instead of
// running past it; other cells keep their own width.
//
// In a ListView, the keyboard goes row by row: Tab past a row's last control lands on the next row's first
// (built and scrolled into view when it was not), Shift+Tab the other way, and on the last row (or the
// first) leaves the list; a row whose control takes the focus any other way is scrolled into view. So
// every row of a long list is reachable, not only the rows the view happens to have built.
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

    // Whether item is this row or inside it.
    function holds(item) {
        for (let p = item; p; p = p.parent) {
            if (p === row)
                return true
        }
        return false
    }

    // The first (or last) control of this row the Tab key stops at, or null.
    function edgeControl(first) {
        let found = null
        let next = row.nextItemInFocusChain(true)
        for (let guard = 0; next && guard < 64 && holds(next); ++guard) {
            found = next
            if (first)
                break
            next = next.nextItemInFocusChain(true)
        }
        return found
    }

    // The first control outside the list, after it (or before it), that the Tab key stops at.
    function outsideList(view, forward) {
        let next = view.nextItemInFocusChain(forward)
        for (let guard = 0; next && guard < 4096; ++guard) {
            let inside = false
            for (let p = next; p; p = p.parent) {
                if (p === view) {
                    inside = true
                    break
                }
            }
            if (!inside)
                return next
            next = next.nextItemInFocusChain(forward)
        }
        return null
    }

    function moveFocus(event, forward) {
        const view = row.ListView.view
        const focused = row.Window.activeFocusItem
        const next = focused ? focused.nextItemInFocusChain(forward) : null
        if (!view || !focused || (next && next !== focused && holds(next))) {
            event.accepted = false // a control of this row: the usual order
            return
        }
        const index = view.indexAt(row.x + 1, row.y + 1)
        const target = forward ? index + 1 : index - 1
        if (index < 0 || target < 0 || target >= view.count) {
            // The list's delegates are built in no particular order, so the usual order from here could
            // land on any row: leave the list instead.
            const away = row.outsideList(view, forward)
            if (away)
                away.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
            else
                event.accepted = false
            return
        }
        view.positionViewAtIndex(target, ListView.Contain)
        const other = view.itemAtIndex(target)
        const control = other && other.edgeControl ? other.edgeControl(forward) : null
        if (control)
            control.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        else
            event.accepted = false
    }

    Keys.onTabPressed: event => row.moveFocus(event, true)
    Keys.onBacktabPressed: event => row.moveFocus(event, false)

    Connections {
        target: row.ListView.view ? row.Window.window : null
        function onActiveFocusItemChanged() {
            const focused = row.Window.activeFocusItem
            if (!focused || !row.holds(focused))
                return
            const view = row.ListView.view
            const index = view.indexAt(row.x + 1, row.y + 1)
            if (index >= 0)
                view.positionViewAtIndex(index, ListView.Contain)
        }
    }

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
