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
// In an AppListView the keyboard moves as in a grid (the pattern screen-reader users know): the list is
// one Tab stop, Tab enters it at its focused row and Tab again leaves it (Shift+Tab the other way); Up and
// Down go a row, PageUp and PageDown a screenful, Home and End to the first and last row (each built and
// scrolled into view when it was not), Left and Right between the controls of a row. Only one row of the
// list is a Tab stop, the list's Tab entry (AppListView.tabEntry), and it hands the focus on to its first
// control (its last, coming back with Shift+Tab); its controls are no Tab stops of their own, so Qt's own
// order (the item tree, where reused delegates sit anywhere) never decides, and the rows the view keeps
// outside the view or aside for reuse are never reached. A row none of whose controls can take the focus
// (a tick box that is disabled) keeps it itself.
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
    // (A row that has the focus stays a stop until it loses it: Qt refuses to take the stop from it.)
    activeFocusOnTab: inTabChain || activeFocus
    Accessible.role: Accessible.ListItem
    Accessible.name: description
    Accessible.focusable: activeFocusOnTab
    // Only the rows the list shows are there for a screen reader: the view builds a few beyond its edges,
    // which the accessibility layer (that knows only the window's bounds) would report as showing.
    readonly property bool inViewport: view === null || (y + height > view.contentY && y < view.contentY + view.height)
    Accessible.ignored: pooled || !inViewport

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

    // Moves the focus from the row's control that has it: by `step` controls within the row (Left, Right),
    // or to the row `target` (Up, Down, PageUp, PageDown, Home, End), to the same column where it has one.
    function moveFocus(event, target, step) {
        const focused = row.Window.activeFocusItem
        if (!view || !focused || !holds(focused)) {
            event.accepted = false
            return
        }
        const live = liveStops()
        const at = live.findIndex(stop => stop === focused || Focus.within(focused, stop))
        if (step !== 0) {
            const next = at + step
            if (at >= 0 && next >= 0 && next < live.length)
                live[next].forceActiveFocus(step > 0 ? Qt.TabFocusReason : Qt.BacktabFocusReason)
            return // the row's first or last control: nowhere further
        }
        target = Math.max(0, Math.min(target, view.count - 1))
        if (target === row.index)
            return
        view.positionViewAtIndex(target, ListView.Contain)
        const other = view.itemAtIndex(target)
        if (!other || !other.enter) {
            event.accepted = false
            return
        }
        const there = other.liveStops()
        there[Math.min(Math.max(at, 0), there.length - 1)].forceActiveFocus(Qt.TabFocusReason)
    }
    // Tab and Shift+Tab leave the list, to the first control after it (before it).
    function leave(event, forward) {
        const focused = row.Window.activeFocusItem
        if (!view || !focused || !holds(focused)) {
            event.accepted = false
            return
        }
        const away = outsideList(forward)
        if (away)
            away.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        else
            event.accepted = false
    }
    // The rows a screenful holds, less one, so the row moved from stays in sight.
    function page() {
        return Math.max(1, Math.floor(view.height / Math.max(1, row.height)) - 1)
    }

    Keys.onTabPressed: event => row.leave(event, true)
    Keys.onBacktabPressed: event => row.leave(event, false)
    Keys.onDownPressed: event => row.moveFocus(event, row.index + 1, 0)
    Keys.onUpPressed: event => row.moveFocus(event, row.index - 1, 0)
    Keys.onRightPressed: event => row.moveFocus(event, row.index, 1)
    Keys.onLeftPressed: event => row.moveFocus(event, row.index, -1)
    Keys.onPressed: event => {
        if (event.key === Qt.Key_PageDown)
            row.moveFocus(event, row.index + row.page(), 0)
        else if (event.key === Qt.Key_PageUp)
            row.moveFocus(event, row.index - row.page(), 0)
        else if (event.key === Qt.Key_Home)
            row.moveFocus(event, 0, 0)
        else if (event.key === Qt.Key_End)
            row.moveFocus(event, view ? view.count - 1 : 0, 0)
        else
            event.accepted = false
    }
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
