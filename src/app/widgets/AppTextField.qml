import QtQuick
import QtQuick.Controls
import Corvane

// A text field in the shared decoration. validator is a function from the text to an error message
// (empty when fine), consulted by validate(); inputFilter restricts what can be typed.
FieldDecoration {
    id: root

    property alias text: input.text
    property bool obscure: false
    property int inputMethodHints: Qt.ImhNone
    property var validator: null
    property alias inputFilter: input.validator
    property bool autofocus: false
    property alias suffix: suffixSlot.data
    readonly property alias field: input

    signal submitted()
    signal edited(string text)

    // Runs the validator and shows its message; true when the text is acceptable.
    function validate() {
        errorText = validator ? (validator(input.text) || "") : ""
        return errorText.length === 0
    }

    focused: input.activeFocus
    contentRight: suffixSlot.width > 0 ? 4 : AppTheme.fieldInsetX

    TextInput {
        id: input
        objectName: "textInput"
        anchors.left: parent.left
        anchors.right: suffixSlot.left
        anchors.rightMargin: suffixSlot.width > 0 ? 8 : 0
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        verticalAlignment: TextInput.AlignVCenter
        font.pixelSize: 14
        color: AppTheme.textStrong
        selectionColor: AppTheme.selection
        selectedTextColor: AppTheme.textStrong
        echoMode: root.obscure ? TextInput.Password : TextInput.Normal
        inputMethodHints: root.inputMethodHints
        clip: true
        activeFocusOnTab: true
        focus: root.autofocus
        Accessible.role: Accessible.EditableText
        Accessible.name: root.label
        Accessible.description: root.errorText
        cursorDelegate: Rectangle { width: 1.5; color: AppTheme.accent; visible: input.cursorVisible }
        onAccepted: root.submitted()
        onTextEdited: root.edited(text)
    }

    Item {
        id: suffixSlot
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
}
