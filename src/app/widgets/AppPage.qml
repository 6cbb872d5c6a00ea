import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane
import "focus.js" as Focus

// The frame of every screen after sign-in: the sidebar, then a white header bar (back button, title,
// subtitle, actions), the body at most maxWidth wide (scrolling when asked), and an optional footer bar.
//
// The keyboard starts on every screen: on arrival the page gives the focus to the first control of its
// body (the Back button and the sidebar are one Shift+Tab away). A screen whose first useful control is
// another (a search, a form's first field) gives the focus itself in its StackView.onActivated, and calls
// focusFirst() again when what it shows changes (a load that failed shows Try again).
Item {
    id: page

    property string title
    property string subtitle
    property bool showBack: false
    property bool scroll: false
    property real maxWidth: 1400
    property alias actions: actionSlot.data
    property alias footer: footerSlot.data
    default property alias body: bodySlot.data
    readonly property real windowWidth: Window.window ? Window.window.width : width
    // Marks the page for the kit's keyboard code (Focus.pageOf).
    readonly property bool isAppPage: true
    // The page's table (an AppListView), where the keyboard goes when the control that had it is gone.
    property Item mainList: null
    // The page on show (not one coming or going in a page transition, nor one under another).
    readonly property bool onShow: StackView.view ? StackView.status === StackView.Active : visible
    // The height of the bottom bar (0 without one): notifications are shown above it.
    readonly property real footerHeight: footerBar.visible ? footerBar.height : 0

    // Unless a control shown has the focus (on this page, or in a list or dialog open over it): the first
    // control of the body, else of the footer.
    function focusFirst() {
        Qt.callLater(() => {
            if (!page.visible || !page.Window.window)
                return
            const focused = page.Window.activeFocusItem
            const inPopup = Focus.within(focused, page.Overlay.overlay)
            if (focused && focused.visible && ((Focus.isControl(focused) && Focus.within(focused, page)) || inPopup))
                return
            page.focusFirstControl()
        })
    }
    StackView.onActivated: focusFirst()

    // Whether item is in the page's own content (the body or the footer), not its sidebar or heading.
    function holdsContent(item) {
        return Focus.within(item, bodySlot) || Focus.within(item, footerSlot)
    }
    // The keyboard to the page's list when it shows rows, else to its first control (see Focus.handOn). When
    // neither is shown yet (the page reloads its list), again as they come, for a few seconds.
    function focusContent() {
        contentFocus.tries = 0
        Qt.callLater(() => { if (!page.tryFocusContent()) contentFocus.start() })
    }
    // Whether the keyboard is on a control now (the page's list or first one, when it was nowhere).
    function tryFocusContent() {
        if (!page.onShow || !page.Window.window)
            return true // nothing to do here
        const focused = page.Window.activeFocusItem
        if (focused && focused.visible && Focus.isControl(focused))
            return true // on a control already (the user's, meanwhile, or a dialog's)
        if (page.mainList && page.mainList.visible && page.mainList.count > 0 && page.mainList.takeFocus) {
            page.mainList.takeFocus()
            return true
        }
        return page.focusFirstControl()
    }
    // The keyboard to the first control of the body, else of the footer; false when neither has one now.
    function focusFirstControl() {
        for (const slot of [bodySlot, footerSlot]) {
            const first = slot.nextItemInFocusChain(true)
            if (Focus.within(first, slot) && first.visible && first.enabled) {
                first.forceActiveFocus(Qt.TabFocusReason)
                return true
            }
        }
        return false
    }
    Timer {
        id: contentFocus
        property int tries: 0
        interval: 100
        repeat: true
        onTriggered: if (page.tryFocusContent() || ++tries >= 30) stop()
    }

    // A control that takes the keyboard on a scrolling page is brought into view (with a little room).
    Connections {
        target: page.scroll ? page.Window.window : null
        function onActiveFocusItemChanged() {
            const focused = page.Window.activeFocusItem
            let inside = false
            for (let p = focused; p && !inside; p = p.parent)
                inside = p === bodySlot
            if (!inside || area.height <= 0)
                return
            const box = focused.mapToItem(area.contentItem, 0, 0, focused.width, focused.height)
            const top = Math.max(0, box.y - 16)
            const bottom = Math.min(area.contentHeight, box.y + box.height + 16)
            if (top < area.contentY)
                area.contentY = top
            else if (bottom > area.contentY + area.height)
                area.contentY = Math.min(top, bottom - area.height)
        }
    }

    AppSidebar {
        id: sidebar
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        compact: page.windowWidth < 1000
    }

    Rectangle {
        anchors.left: sidebar.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        color: AppTheme.page

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 60
                color: AppTheme.surface
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    spacing: 12
                    ToolButton {
                        objectName: "backButton"
                        visible: page.showBack && PageFrame.canGoBack
                        contentItem: MaterialIcon { name: "arrow_back"; color: AppTheme.textStrong }
                        background: FocusRing { shown: parent.activeFocus; anchors.margins: 2 }
                        focusPolicy: Qt.StrongFocus
                        Accessible.name: qsTr("Back")
                        ToolTip.visible: hovered || activeFocus
                        ToolTip.text: qsTr("Back")
                        onClicked: PageFrame.back()
                        Keys.onReturnPressed: PageFrame.back()
                        Keys.onEnterPressed: PageFrame.back()
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        // The screen's heading for a screen reader (on the column: Qt 6.4 gives a Label
                        // the role of static text whatever it is set to).
                        Accessible.role: Accessible.Heading
                        Accessible.name: page.title
                        Accessible.description: page.subtitle
                        Label {
                            objectName: "pageTitle"
                            Accessible.ignored: true
                            Layout.fillWidth: true
                            text: page.title
                            color: AppTheme.textStrong
                            font.pixelSize: 17
                            font.weight: Font.Bold
                            elide: Text.ElideRight
                        }
                        Label {
                            objectName: "pageSubtitle"
                            Accessible.ignored: true
                            Layout.fillWidth: true
                            visible: page.subtitle.length > 0
                            text: page.subtitle
                            color: AppTheme.textSecondary
                            font.pointSize: AppTheme.pt(12.5)
                            elide: Text.ElideRight
                        }
                    }
                    Row { id: actionSlot; spacing: 8 }
                }
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: AppTheme.divider }
            }

            Flickable {
                id: area
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                interactive: page.scroll
                contentWidth: width
                contentHeight: page.scroll ? bodySlot.childrenRect.height + 48 : height
                ScrollBar.vertical: AppScrollBar { visible: page.scroll && area.contentHeight > area.height }
                Item {
                    id: bodySlot
                    x: 24
                    y: 24
                    width: Math.min(area.width - 48, page.maxWidth)
                    height: page.scroll ? childrenRect.height : area.height - 48
                }
            }

            Rectangle {
                id: footerBar
                visible: footerSlot.children.length > 0
                Layout.fillWidth: true
                Layout.preferredHeight: footerSlot.childrenRect.height + 24
                color: AppTheme.surface
                Rectangle { width: parent.width; height: 1; color: AppTheme.divider }
                Item { id: footerSlot; x: 24; y: 12; width: parent.width - 48; height: childrenRect.height }
            }
        }
    }
}
