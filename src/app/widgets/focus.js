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

// Whether item is a control that takes the keyboard: a Tab stop, or a control a list's row moves the
// focus to itself (its tick box is no Tab stop of its own).
function isControl(item) {
    return !!item && (item.activeFocusOnTab === true
                      || (item.focusPolicy !== undefined && item.focusPolicy !== Qt.NoFocus))
}
