import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// The companies list: search, table with each company's three screens, and the update offer.
AppPage {
    id: root
    mainList: companyList

    required property HomeController controller
    readonly property var columns: [{ label: qsTr("Company"), flex: 3 }, { label: "", width: 420, align: "end" }]

    StackView.onActivated: search.focusInput()

    title: qsTr("Companies")
    subtitle: qsTr("Choose a company to sync with Tally")
    actions: AppButton {
        objectName: "refreshButton"
        label: qsTr("Refresh")
        iconName: "refresh"
        outlined: true
        busy: root.controller.isLoading
        pressAction: () => root.controller.refresh()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 16

        SearchField {
            id: search
            objectName: "companySearch"
            Layout.fillWidth: false // the field inside would otherwise stretch it
            Layout.preferredWidth: 320
            placeholder: qsTr("Search companies")
            onEdited: text => { root.controller.search = text; companyList.toTop() }
        }

        LoadingView {
            visible: root.controller.isLoading && root.controller.total === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            message: qsTr("Loading companies…")
        }

        EmptyState {
            objectName: "loadError"
            failure: true
            visible: !root.controller.isLoading && root.controller.error.length > 0 && root.controller.total === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            icon: "cloud_off"
            title: qsTr("Could not load companies")
            message: root.controller.error
            action: AppButton { label: qsTr("Try again"); iconName: "refresh"; pressAction: () => root.controller.refresh() }
        }

        AppTable {
            id: companyTable
            objectName: "companyTable"
            visible: root.controller.total > 0 || (!root.controller.isLoading && root.controller.error.length === 0)
            Layout.fillWidth: true
            Layout.fillHeight: true
            columns: root.columns
            footer: qsTr("%1 of %n company(s)", "", root.controller.total).arg(companyList.count)
            body: Item {
                anchors.fill: parent
                EmptyState {
                    objectName: "noCompanies"
                    anchors.centerIn: parent
                    width: parent.width
                    visible: companyList.count === 0
                    icon: "business"
                    title: qsTr("No companies found")
                    message: qsTr("Companies linked to your account will appear here.")
                }
                AppListView {
                    id: companyList
                    objectName: "companyList"
                    anchors.fill: parent
                    name: qsTr("Companies")
                    model: root.controller.shown
                    scrollBarName: "companyScroll"
                    delegate: AppTableRow {
                        id: row
                        required property string name
                        required property bool named
                        objectName: "companyRow_" + index
                        width: ListView.view.width
                        columns: root.columns
                        widths: companyTable.widths
                        description: row.name
                        RowLayout {
                            readonly property bool fillsCell: true
                            spacing: 12
                            IconBadge { icon: "business"; size: 32 }
                            TText { objectName: "companyName"; Layout.fillWidth: true; text: row.name; bold: true }
                        }
                        Row {
                            spacing: 8
                            AppButton {
                                objectName: "getFromTally"
                                label: qsTr("Get from Tally"); iconName: "download"; outlined: true
                                Accessible.name: qsTr("Get from Tally for %1").arg(row.name)
                                pressAction: () => root.controller.open(RouteNames.getFromTally, row.index)
                            }
                            AppButton {
                                objectName: "sendToTally"
                                label: qsTr("Send to Tally"); iconName: "upload"
                                Accessible.name: qsTr("Send to Tally for %1").arg(row.name)
                                pressAction: () => root.controller.open(RouteNames.details, row.index)
                            }
                            AppButton {
                                objectName: "companySettings"
                                label: ""; iconName: "settings"; outlined: true
                                leftPadding: 10; rightPadding: 10
                                pressAction: () => root.controller.open(RouteNames.settings, row.index)
                                ToolTip.visible: hovered
                                ToolTip.text: qsTr("Settings")
                                Accessible.name: qsTr("Settings for %1").arg(row.name)
                            }
                        }
                    }
                }
            }
        }
    }

    Dialog {
        id: update
        objectName: "updateDialog"
        modal: true
        visible: root.controller.updateOffered
        anchors.centerIn: Overlay.overlay
        width: Math.min(420, root.width - 32)
        padding: 24
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle { radius: 12; color: AppTheme.surface }
        onClosed: root.controller.dismissUpdate()
        contentItem: ColumnLayout {
            spacing: 12
            IconBadge { Layout.alignment: Qt.AlignHCenter; icon: "system_update"; size: 56 }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Update available")
                color: AppTheme.textStrong
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            Label {
                objectName: "updateText"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.controller.updateText
                color: AppTheme.textSecondary
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                AppButton {
                    objectName: "updateLater"
                    Layout.fillWidth: true; Layout.preferredWidth: 1
                    label: qsTr("Later"); outlined: true
                    pressAction: () => update.close()
                }
                AppButton {
                    objectName: "updateNow"
                    Layout.fillWidth: true; Layout.preferredWidth: 1
                    label: qsTr("Update now"); iconName: "open_in_new"
                    pressAction: () => root.controller.openWebsite()
                }
            }
        }
    }
}
