import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// The dark navigation column: Companies, the chosen company's eight screens, and the user with
// sign-out. Compact (icons only, labels as tooltips) in narrow windows.
Rectangle {
    id: sidebar

    property bool compact: false
    readonly property var companyEntries: [
        { label: qsTr("Get from Tally"), icon: "download", route: RouteNames.getFromTally },
        { label: qsTr("Send to Tally"), icon: "upload", route: RouteNames.details },
        { label: qsTr("Masters from Tally"), icon: "inventory_2", route: RouteNames.masterFromTally },
        { label: qsTr("Masters to Tally"), icon: "publish", route: RouteNames.master },
        { label: qsTr("Auto sync from Tally"), icon: "bolt", route: RouteNames.autoSyncFromTally },
        { label: qsTr("Auto sync to Tally"), icon: "flash_on", route: RouteNames.autoSyncToTally },
        { label: qsTr("Reconcile with Tally"), icon: "fact_check", route: RouteNames.reconcile },
        { label: qsTr("Settings"), icon: "settings", route: RouteNames.settings }
    ]

    // The entry `step` places after (or before) this one among those shown, for Up and Down.
    function neighbour(entry, step) {
        const shown = []
        for (let i = 0; i < column.children.length; ++i) {
            const child = column.children[i]
            if (child.objectName.startsWith("entry_") && child.visible)
                shown.push(child)
        }
        const at = shown.indexOf(entry)
        return at < 0 ? null : shown[Math.max(0, Math.min(shown.length - 1, at + step))]
    }

    objectName: "sidebar"
    width: compact ? AppTheme.sidebarCompactWidth : AppTheme.sidebarWidth
    color: AppTheme.sidebar

    component Entry: Rectangle {
        id: entry
        required property string label
        required property string icon
        required property string route
        readonly property bool current: PageFrame.highlightedRoute === route
        objectName: "entry_" + route
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        implicitHeight: 40
        radius: 8
        color: current ? AppTheme.sidebarCurrent : (hover.hovered ? AppTheme.sidebarHover : "transparent")
        HoverHandler { id: hover }
        TapHandler { onTapped: PageFrame.go(entry.route) }
        // In the Tab order; Enter or Space opens it, Up and Down move between the entries.
        activeFocusOnTab: true
        Keys.onReturnPressed: PageFrame.go(entry.route)
        Keys.onEnterPressed: PageFrame.go(entry.route)
        Keys.onSpacePressed: PageFrame.go(entry.route)
        Keys.onUpPressed: { const to = sidebar.neighbour(entry, -1); if (to) to.forceActiveFocus(Qt.TabFocusReason) }
        Keys.onDownPressed: { const to = sidebar.neighbour(entry, 1); if (to) to.forceActiveFocus(Qt.TabFocusReason) }
        Accessible.role: Accessible.Button
        Accessible.name: label
        Accessible.description: current ? qsTr("Current page") : ""
        Accessible.onPressAction: PageFrame.go(entry.route)
        FocusRing { shown: entry.activeFocus; onDark: true; anchors.margins: -2; baseRadius: 8 }
        // The tool tip of the compact column shows beside the entry, never over the next one: while the
        // pointer is on the entry, or for a moment when the keyboard reaches it (over the page's first
        // fields, it would hide what the next key may be for).
        property bool tipForKeyboard: false
        onActiveFocusChanged: {
            entry.tipForKeyboard = entry.activeFocus
            if (entry.activeFocus)
                keyboardTip.restart()
        }
        Timer { id: keyboardTip; interval: 2000; onTriggered: entry.tipForKeyboard = false }
        ToolTip {
            objectName: "entryTip"
            visible: sidebar.compact && (hover.hovered || (entry.activeFocus && entry.tipForKeyboard))
            text: entry.label
            delay: 300
            x: entry.width + 8
            y: (entry.height - height) / 2
        }
        Row {
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: sidebar.compact ? (entry.width - 20) / 2 : 12
            spacing: 12
            MaterialIcon { name: entry.icon; color: entry.current ? AppTheme.textOnAccent : AppTheme.sidebarText }
            Label {
                visible: !sidebar.compact
                text: entry.label
                color: entry.current ? AppTheme.textOnAccent : AppTheme.sidebarText
                font.weight: entry.current ? Font.DemiBold : Font.Normal
            }
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 4

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 60
            Row {
                anchors.centerIn: sidebar.compact ? parent : undefined
                anchors.verticalCenter: parent.verticalCenter
                x: sidebar.compact ? 0 : 16
                spacing: 10
                Rectangle {
                    width: 32; height: 32; radius: 8; color: AppTheme.accent
                    MaterialIcon { anchors.centerIn: parent; name: "sync"; color: AppTheme.textOnAccent }
                }
                Label {
                    visible: !sidebar.compact
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Corvane Sync"); color: AppTheme.textOnAccent; font.weight: Font.Bold
                }
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: AppTheme.sidebarHover }

        Entry { label: qsTr("Companies"); icon: "business"; route: RouteNames.home }

        Label {
            objectName: "companyHeading"
            visible: PageFrame.businessKey.length > 0 && !sidebar.compact
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.topMargin: 12
            text: PageFrame.companyHeading
            color: AppTheme.sidebarMuted
            font.pixelSize: 11
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
        Rectangle {
            visible: PageFrame.businessKey.length > 0 && sidebar.compact
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 24
            Layout.preferredHeight: 1
            color: AppTheme.sidebarCurrent
        }
        // Always built, shown only with a company: a Repeater that builds and destroys items inside a
        // layout while a page fades out has crashed Qt 6.4's layout when the window was resized.
        Repeater {
            model: sidebar.companyEntries
            Entry {
                required property var modelData
                visible: PageFrame.businessKey.length > 0
                label: modelData.label
                icon: modelData.icon
                route: modelData.route
            }
        }

        Item { Layout.fillHeight: true }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: AppTheme.sidebarHover }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: sidebar.compact ? 8 : 12
            spacing: 10
            Rectangle {
                visible: !sidebar.compact
                width: 32; height: 32; radius: 16; color: AppTheme.accent
                Label { objectName: "avatarInitial"; anchors.centerIn: parent; text: PageFrame.initial; color: AppTheme.textOnAccent; font.weight: Font.Bold }
            }
            ColumnLayout {
                visible: !sidebar.compact
                Layout.fillWidth: true
                spacing: 0
                Label { objectName: "userName"; Layout.fillWidth: true; text: PageFrame.userName; color: AppTheme.textOnAccent; elide: Text.ElideRight }
                Label { objectName: "appVersion"; text: PageFrame.version; color: AppTheme.sidebarMuted; font.pixelSize: 12 }
            }
            ToolButton {
                objectName: "signOutButton"
                // 48 with Material's insets would widen the compact column past its 64.
                topInset: 0
                bottomInset: 0
                leftInset: 0
                rightInset: 0
                implicitWidth: 40
                implicitHeight: 40
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: sidebar.compact
                contentItem: MaterialIcon { name: "logout"; color: AppTheme.sidebarText }
                background: FocusRing { shown: parent.activeFocus; onDark: true; anchors.margins: 0 }
                focusPolicy: Qt.StrongFocus
                Accessible.name: qsTr("Sign out")
                ToolTip.visible: hovered || activeFocus
                ToolTip.text: qsTr("Sign out")
                onClicked: PageFrame.signOut()
                Keys.onReturnPressed: PageFrame.signOut()
                Keys.onEnterPressed: PageFrame.signOut()
            }
        }
    }
}
