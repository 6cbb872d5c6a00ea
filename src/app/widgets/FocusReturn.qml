import QtQuick
import "focus.js" as Focus

// Gives the keyboard focus back to the control that had it when a dialog opened, once the dialog has
// closed: `remember(anyItemOfTheWindow)` on opening, `giveBack()` on closing. When that control has been
// disabled or hidden meanwhile, its page's list, else the page's first control, takes it (Focus.handOn);
// when the page itself was left, nothing does.
QtObject {
    property Item control: null

    function remember(item) {
        const focused = item ? item.Window.activeFocusItem : null
        if (focused && !Focus.isControl(focused)) {
            // The focus had fallen out of the controls (the one that had it was disabled just now, as a
            // finished send empties the selection): the page on show takes it back.
            const page = focused.currentItem && focused.currentItem.isAppPage ? focused.currentItem
                                                                               : Focus.pageOf(focused)
            control = page ? page : focused
            return
        }
        control = focused
    }

    function giveBack() {
        const to = control
        control = null
        if (!to)
            return
        Qt.callLater(() => {
            if (!to.Window.window)
                return
            const page = Focus.pageOf(to)
            if (page && !page.visible)
                return
            if (to.visible && to.enabled && Focus.isControl(to))
                to.forceActiveFocus(Qt.TabFocusReason) // the very control that asked, wherever it is
            else
                Focus.handOn(to, null)
        })
    }
}
