import QtQuick
import QtQuick.Controls
import Corvane

// A one-line search box; reports the whole text after every edit.
FieldDecoration {
    id: root

    property alias text: input.text
    property string placeholder

    signal edited(string text)

    // Gives the keyboard to the text itself (the frame around it takes none).
    function focusInput() { input.forceActiveFocus() }

    icon: "search"
    focused: input.activeFocus

    TextInput {
        id: input
        objectName: "searchInput"
        anchors.fill: parent
        verticalAlignment: TextInput.AlignVCenter
        font.pixelSize: 14
        color: AppTheme.textStrong
        selectionColor: AppTheme.selection
        clip: true
        activeFocusOnTab: true
        onTextEdited: root.edited(text)
        Accessible.role: Accessible.EditableText
        Accessible.name: root.label.length > 0 ? root.label : (root.placeholder.length > 0 ? root.placeholder : qsTr("Search"))

        Label {
            visible: input.text.length === 0
            text: root.placeholder
            color: AppTheme.placeholder
            font.pixelSize: 14
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
