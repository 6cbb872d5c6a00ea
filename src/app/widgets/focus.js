.pragma library

// Helpers the kit's keyboard handling shares.

// Whether item is ancestor or inside it (Item.isAncestorOf cannot be called from QML in Qt 6.4).
function within(item, ancestor) {
    for (let p = item; p; p = p.parent) {
        if (p === ancestor)
            return true
    }
    return false
}

// The page (AppPage) item is on, or null.
function pageOf(item) {
    for (let p = item; p; p = p.parent) {
        if (p.isAppPage === true)
            return p
    }
    return null
}

// Where the keyboard goes once the control that had it is gone (a dialog closed over a button that has
// been disabled or hidden meanwhile, a finished action's button): to `preferred` when it is a control of
// the same page's own content, else to the page's list, else to its first control; never to the sidebar
// or nowhere.
function handOn(from, preferred) {
    const page = pageOf(from)
    if (preferred && preferred.visible && preferred.enabled && (!page || page.holdsContent(preferred))) {
        preferred.forceActiveFocus(Qt.TabFocusReason)
        return
    }
    if (page)
        page.focusContent()
    else if (preferred && preferred.visible && preferred.enabled)
        preferred.forceActiveFocus(Qt.TabFocusReason)
}

// Whether item is a control that takes the keyboard: a Tab stop, or a control a list's row moves the
// focus to itself (its tick box is no Tab stop of its own).
function isControl(item) {
    return !!item && (item.activeFocusOnTab === true
                      || (item.focusPolicy !== undefined && item.focusPolicy !== Qt.NoFocus))
}
