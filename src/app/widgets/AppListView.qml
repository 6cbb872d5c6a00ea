import QtQuick
import QtQuick.Controls
import Corvane
import "focus.js" as Focus

// The list inside an AppTable, its delegates AppTableRows. For the keyboard the whole list is one place
// in the window's Tab order, whatever order its delegates happen to sit in the item tree: only one row's
// controls are Tab stops at a time, the row that has the focus, else `tabEntry` — the row last focused
// while it is in view, else the first row in view. From there Tab goes row by row (AppTableRow), and rows
// outside the view or put aside for reuse are never stops. The focused row is the view's current item,
// which the view keeps alive (and never hands to another model row) while it scrolls out of sight.
//
// name: what a screen reader calls the list ("Vouchers"); scrollBarName: its scroll bar's objectName.
ListView {
    id: view

    property string name
    property string scrollBarName
    // The last item outside the list that had the focus: a row reached by Shift+Tab from after the list
    // starts at its last control.
    property Item focusBefore: null
    // Whether the focus was on one of the rows at its last move.
    property bool focusWasInside: false
    Connections {
        target: view.Window.window
        function onActiveFocusItemChanged() {
            const focused = view.Window.activeFocusItem
            const inside = focused !== null && view.holds(focused)
            // The focused row went with the rows (a reload, a reset) and the focus fell out of every
            // control: the row now at the Tab entry takes it.
            if (!inside && view.focusWasInside && (!focused || !Focus.isControl(focused)))
                view.keepFocus()
            view.focusWasInside = inside
            if (focused && focused !== view && !inside)
                view.focusBefore = focused
        }
    }

    // Whether item is inside the list.
    function holds(item) {
        return item !== view && Focus.within(item, view)
    }

    // Whether the item at index is at least partly inside the view.
    function inView(index) {
        const row = itemAtIndex(index)
        return row !== null && row.visible && row.y + row.height > contentY && row.y < contentY + height
    }

    readonly property int tabEntry: {
        // Recomputed as the view scrolls, resizes, refills or moves its current row.
        void contentY, void height, void count, void currentIndex
        if (count === 0)
            return -1
        if (currentIndex >= 0 && currentIndex < count && inView(currentIndex))
            return currentIndex
        const top = indexAt(contentX + 1, contentY + 1)
        return top >= 0 ? top : Math.max(0, Math.min(currentIndex, count - 1))
    }

    // After the row that had the focus went away (its model row was removed or the model reset), the
    // focus goes to the row now at the Tab entry, or to the list itself when it is empty.
    function keepFocus() {
        Qt.callLater(() => {
            const page = Focus.pageOf(view)
            if (!view.visible || !view.Window.window || (page && !page.onShow))
                return
            const focused = view.Window.activeFocusItem
            if (focused && focused !== view && focused.visible && view.holds(focused))
                return
            const row = view.itemAtIndex(view.tabEntry)
            if (row && row.enter)
                row.enter(true)
            else
                view.forceActiveFocus()
        })
    }

    // The keyboard to the row at the Tab entry (its first control), or to the list itself when it is empty.
    function takeFocus() {
        const row = view.itemAtIndex(view.tabEntry)
        if (row && row.enter)
            row.enter(true)
        else
            view.forceActiveFocus(Qt.TabFocusReason)
    }

    // A new search starts the list at its top (after the rows it finds are in).
    function toTop() {
        Qt.callLater(() => {
            view.positionViewAtBeginning()
            view.currentIndex = view.count > 0 ? 0 : -1
        })
    }

    clip: true
    // A search swaps the rows: their delegates are kept and refilled, not rebuilt.
    reuseItems: true
    // Tab moves between rows; the arrow keys scroll, as they always have.
    keyNavigationEnabled: false
    highlightFollowsCurrentItem: false
    ScrollBar.vertical: AppScrollBar { objectName: view.scrollBarName }

    Accessible.role: Accessible.List
    Accessible.name: view.name
}
