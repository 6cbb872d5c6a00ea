import QtQuick

// Gives the keyboard focus back to the control that had it when a dialog opened, once the dialog has
// closed: `remember(anyItemOfTheWindow)` on opening, `giveBack()` on closing. A control that has been
// disabled meanwhile hands it to the next one in Tab order; one that is hidden or gone (its page was
// left) gets nothing.
QtObject {
    property Item control: null

    function remember(item) {
        control = item && item.Window.activeFocusItem ? item.Window.activeFocusItem : null
    }

    function giveBack() {
        const to = control
        control = null
        if (!to)
            return
        Qt.callLater(() => {
            if (!to.visible || !to.Window.window)
                return
            if (to.enabled) {
                to.forceActiveFocus(Qt.TabFocusReason)
                return
            }
            const next = to.nextItemInFocusChain(true)
            if (next)
                next.forceActiveFocus(Qt.TabFocusReason)
        })
    }
}
