import QtQuick
import QtQuick.Controls
import Corvane
import "focus.js" as Focus

// One row of an AppTable: cells placed in the table's columns and centred in the row, selected and
// hover colours, the leading selection cell, and a click anywhere. widths are the table's own
// (AppTable.widths), worked out once for the whole table. A cell that fills its column (a TText, or any
// item with fillsCell: true) gets the column's width, so its text wraps and ends with "…" instead of
// running past it; other cells keep their own width.
//
// In an AppListView the keyboard goes row by row: Tab past a row's last control lands on the next row's
// first (built and scrolled into view when it was not), Shift+Tab the other way, Up and Down to the row
// above or below; past the last row (or the first) the focus leaves the list. Only one row of the list is
// a Tab stop, the list's Tab entry (AppListView.tabEntry), and it hands the focus on to its first control
// (its last, coming back with Shift+Tab); its controls are no Tab stops of their own, so Qt's own order
// (the item tree, where reused delegates sit anywhere) never decides, and the rows the view keeps outside
// the view or aside for reuse are never reached. A row none of whose controls can take the focus (a tick
// box that is disabled) keeps it itself, so every row is visited once.
//
// description: the row said in full for a screen reader ("Voucher 17, 10 Jun 2024, ..."); give it to the
// row's tick box as its Accessible.description too, so the box says which voucher it ticks.
Rectangle {
    id: row

    required property int index
    property var columns: []
    property var widths: []
    property bool selectable: false
    property bool selected: false
    property var tapAction: null
    property string description
    property alias checkbox: boxSlot.data
    default property list<Item> cells
    readonly property bool hovered: hover.hovered
    readonly property var view: ListView.view
    // Put aside by the view for reuse: hidden, so neither the keyboard nor a screen reader finds it.
    property bool pooled: false
    property bool focusInside: false
    readonly property bool inTabChain: !pooled && view !== null && index === view.tabEntry
    // The controls the Tab key stops at, in order (gathered once: the cells are fixed).
    property var stops: []
    readonly property bool hasLiveStop: stops.some(stop => stop.enabled && stop.visible)

    implicitHeight: Math.max(44, content.height + 12)
    color: selected ? AppTheme.accentSoft : (hovered ? AppTheme.tableBar : AppTheme.surface)
    visible: !pooled
    activeFocusOnTab: inTabChain
    Accessible.role: Accessible.ListItem
    Accessible.name: description
    Accessible.focusable: activeFocusOnTab
    Accessible.ignored: pooled

    ListView.onPooled: row.pooled = true
    ListView.onReused: row.pooled = false

    // Whether item is this row or inside it.
    function holds(item) {
        return Focus.within(item, row)
    }

    // The controls that can take the focus now, or the row itself when none can.
    function liveStops() {
        const live = stops.filter(stop => stop.enabled && stop.visible)
        return live.length > 0 ? live : [row]
    }

    // Gives the focus to this row's first control (or its last).
    function enter(forward) {
        const live = liveStops()
        live[forward ? 0 : live.length - 1].forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }

    // The first control outside the list, after it (or before it), that the Tab key stops at.
    function outsideList(forward) {
        let next = view.nextItemInFocusChain(forward)
        for (let guard = 0; next && guard < 4096; ++guard) {
            if (!view.holds(next) && next !== view)
                return next
            next = next.nextItemInFocusChain(forward)
        }
        return null
    }

    // Moves the focus on from the row's control that has it. Tab and Shift+Tab (withinRow): to the row's
    // next (previous) control, else to the next (previous) row's first (last), else out of the list. Up
    // and Down: to the same column of the row below (above).
    function moveFocus(event, forward, withinRow) {
        const focused = row.Window.activeFocusItem
        if (!view || !focused || !holds(focused)) {
            event.accepted = false
            return
        }
        const live = liveStops()
        const at = live.findIndex(stop => stop === focused || Focus.within(focused, stop))
        if (withinRow && at >= 0 && (forward ? at + 1 < live.length : at > 0)) {
            live[forward ? at + 1 : at - 1].forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
            return
        }
        const target = forward ? row.index + 1 : row.index - 1
        if (target < 0 || target >= view.count) {
            if (!withinRow) // Up on the first row, Down on the last: nowhere to go
                return
            const away = outsideList(forward)
            if (away)
                away.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
            else
                event.accepted = false
            return
        }
        view.positionViewAtIndex(target, ListView.Contain)
        const other = view.itemAtIndex(target)
        if (!other || !other.enter) {
            event.accepted = false
            return
        }
        if (withinRow) {
            other.enter(forward)
            return
        }
        // Up and Down keep to the same column where the other row has it.
        const there = other.liveStops()
        there[Math.min(Math.max(at, 0), there.length - 1)].forceActiveFocus(Qt.TabFocusReason)
    }

    Keys.onTabPressed: event => row.moveFocus(event, true, true)
    Keys.onBacktabPressed: event => row.moveFocus(event, false, true)
    Keys.onDownPressed: event => row.moveFocus(event, true, false)
    Keys.onUpPressed: event => row.moveFocus(event, false, false)
    Keys.onSpacePressed: event => { if (row.activeFocus && row.tapAction) row.tapAction(); else event.accepted = false }

    // The focused row is the view's current one, kept in view; one that loses its place in the model while
    // focused hands the focus on.
    Connections {
        target: row.view ? row.Window.window : null
        function onActiveFocusItemChanged() {
            const focused = row.Window.activeFocusItem
            row.focusInside = focused !== null && row.holds(focused)
            if (!row.focusInside || row.pooled)
                return
            row.view.currentIndex = row.index
            row.view.positionViewAtIndex(row.index, ListView.Contain)
        }
    }
    ListView.onRemove: if (row.focusInside) row.view.keepFocus()
    // Reached by Tab: on to the first control, or the last one when coming back from after the list.
    onActiveFocusChanged: {
        if (!activeFocus || !view || !hasLiveStop)
            return
        row.enter(view.focusBefore === null || view.focusBefore !== row.outsideList(true))
    }
    onPooledChanged: if (pooled && focusInside) view.keepFocus()

    function gatherStops(item, into) {
        if (!item)
            return
        if (item.activeFocusOnTab && item !== row) {
            into.push(item)
            // In a list the row moves the focus between its controls and on to the next row.
            item.activeFocusOnTab = Qt.binding(() => !row.view)
            return
        }
        for (let i = 0; i < item.children.length; ++i)
            gatherStops(item.children[i], into)
    }
    Component.onCompleted: {
        const found = []
        for (let i = 0; i < boxSlot.children.length; ++i)
            gatherStops(boxSlot.children[i], found)
        for (let i = 0; i < row.cells.length; ++i)
            gatherStops(row.cells[i], found)
        row.stops = found
    }

    FocusRing { shown: row.activeFocus; anchors.margins: 2; baseRadius: 2 }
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
