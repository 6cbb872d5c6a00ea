import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// A centred spinner with a message.
Item {
    id: loading

    property string message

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
    }
}
