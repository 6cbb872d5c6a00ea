import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.folderlistmodel
import Corvane

// Where to save a file, in the kit's own look, for a desktop that offers no dialog of its own: the folder
// (Up goes to the one above it), its folders and files of the kind (a folder opens with Enter or a click,
// a file's name goes into the name field), the name, Cancel and Save. Opaque, every control named, each
// with its ring; Enter in the name field or on Save saves, Escape cancels. accepted(url) says where.
Dialog {
    id: dialog

    // The file proposed (its folder is shown, its name filled in).
    property url selectedFile
    property string nameFilterLabel: qsTr("CSV files")
    property var nameFilters: ["*.csv"]
    property string defaultSuffix: "csv"
    property string acceptLabel: qsTr("Save")

    signal fileChosen(url file)

    function folderOf(url) {
        const text = url.toString()
        return text.substring(0, text.lastIndexOf("/"))
    }
    function nameOf(url) {
        const text = decodeURIComponent(url.toString())
        return text.substring(text.lastIndexOf("/") + 1)
    }
    function save() {
        let name = nameField.text.trim()
        if (name.length === 0 || name.indexOf("/") >= 0) {
            nameField.errorText = qsTr("Type a file name.")
            nameField.field.forceActiveFocus()
            return
        }
        if (dialog.defaultSuffix.length > 0 && name.indexOf(".") < 0)
            name += "." + dialog.defaultSuffix
        dialog.fileChosen(folders.folder.toString() + "/" + encodeURIComponent(name))
        dialog.close()
    }

    objectName: "saveFileDialog"
    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(560, (parent ? parent.width : 560) - 32)
    height: Math.min(520, (parent ? parent.height : 520) - 32)
    padding: 20
    closePolicy: Popup.CloseOnEscape
    background: Rectangle { radius: 12; color: AppTheme.surface; border.color: AppTheme.divider }
    header: null // the title is drawn in the content

    onAboutToShow: {
        folders.folder = dialog.folderOf(dialog.selectedFile)
        nameField.text = dialog.nameOf(dialog.selectedFile)
        nameField.errorText = ""
        focusReturn.remember(parent)
    }
    onOpened: nameField.field.forceActiveFocus(Qt.TabFocusReason)
    onClosed: focusReturn.giveBack()

    FocusReturn { id: focusReturn }

    FolderListModel {
        id: folders
        showDirsFirst: true
        showDotAndDotDot: false
        showHidden: false
        nameFilters: dialog.nameFilters
        sortField: FolderListModel.Name
    }

    contentItem: ColumnLayout {
        spacing: 12
        Accessible.role: Accessible.Dialog
        Accessible.name: dialog.title
        Label {
            objectName: "saveTitle"
            Layout.fillWidth: true
            text: dialog.title
            color: AppTheme.textStrong
            font.pixelSize: 18
            font.weight: Font.Bold
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            AppButton {
                objectName: "saveUp"
                iconName: "arrow_upward"
                outlined: true
                ToolTip.text: qsTr("The folder above")
                Accessible.name: qsTr("Up to the folder above")
                pressAction: folders.parentFolder.toString().length > 0 ? () => { folders.folder = folders.parentFolder } : null
            }
            Label {
                objectName: "saveFolder"
                Layout.fillWidth: true
                text: decodeURIComponent(folders.folder.toString().replace(/^file:\/\//, ""))
                elide: Text.ElideLeft
                color: AppTheme.textSecondary
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTr("Folder %1").arg(text)
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 8
            color: AppTheme.surface
            border.color: AppTheme.fieldBorder
            ListView {
                id: files
                objectName: "saveFiles"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                model: folders
                activeFocusOnTab: true
                keyNavigationEnabled: true
                currentIndex: -1
                Accessible.role: Accessible.List
                Accessible.name: qsTr("Folders and files")
                ScrollBar.vertical: AppScrollBar {}
                FocusRing { shown: files.activeFocus }
                function take(index) {
                    if (index < 0 || index >= count)
                        return
                    const row = itemAtIndex(index)
                    if (!row)
                        return
                    if (row.isFolder)
                        folders.folder = row.url
                    else
                        nameField.text = row.name
                }
                Keys.onReturnPressed: take(currentIndex)
                Keys.onEnterPressed: take(currentIndex)
                onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
                delegate: Rectangle {
                    id: entry
                    required property int index
                    required property string fileName
                    required property url fileUrl
                    required property bool fileIsDir
                    readonly property bool isFolder: fileIsDir
                    readonly property string name: fileName
                    readonly property url url: fileUrl
                    width: ListView.view.width
                    height: 36
                    color: ListView.isCurrentItem && files.activeFocus ? AppTheme.accentSoft : "transparent"
                    Accessible.role: Accessible.ListItem
                    Accessible.name: (isFolder ? qsTr("Folder %1") : qsTr("File %1")).arg(fileName)
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        spacing: 8
                        MaterialIcon { name: entry.isFolder ? "folder" : "description"; size: 18; color: AppTheme.textSecondary }
                        Label { Layout.fillWidth: true; text: entry.fileName; elide: Text.ElideMiddle; color: AppTheme.textStrong }
                    }
                    TapHandler {
                        onTapped: { files.currentIndex = entry.index; files.take(entry.index) }
                    }
                }
            }
            Label {
                anchors.centerIn: parent
                visible: files.count === 0
                text: qsTr("No folders or %1 here").arg(dialog.nameFilterLabel)
                color: AppTheme.textSecondary
            }
        }
        AppTextField {
            id: nameField
            objectName: "saveName"
            Layout.fillWidth: true
            label: qsTr("File name")
            onSubmitted: dialog.save()
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "saveCancel"
                label: qsTr("Cancel")
                outlined: true
                pressAction: () => dialog.close()
            }
            AppButton {
                objectName: "saveAccept"
                label: dialog.acceptLabel
                iconName: "download"
                pressAction: () => dialog.save()
            }
        }
    }
}
