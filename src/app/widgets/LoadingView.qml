import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// A centred spinner with a message, and below it what the work offers (a Stop button, the time taken).
Item {
    id: loading

    property string message
    property alias action: actionSlot.data

    implicitHeight: column.implicitHeight + 128
    implicitWidth: column.implicitWidth

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        spacing: 16
        ProgressRing { Layout.alignment: Qt.AlignHCenter; strokeWidth: 3 }
        Label {
            objectName: "loadingMessage"
            Layout.alignment: Qt.AlignHCenter
            text: loading.message
            color: AppTheme.textSecondary
        }
        Row {
            id: actionSlot
            Layout.alignment: Qt.AlignHCenter
            visible: children.length > 0
            spacing: 12
        }
    }
}
