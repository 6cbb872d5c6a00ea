import QtQuick
import Corvane
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The first screen: brand on a gradient while the application decides where to go.
Item {
    id: root

    required property SplashController controller

    clip: true

    Rectangle {
        // A vertical gradient on a square as wide as the window's diagonal, turned to run from the
        // top-left corner to the bottom-right one.
        anchors.centerIn: parent
        width: Math.hypot(root.width, root.height)
        height: width
        rotation: -45
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0.0; color: AppTheme.brandDeep }
            GradientStop { position: 1.0; color: AppTheme.brandBright }
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 16

        Rectangle {
            objectName: "splashIcon"
            Layout.alignment: Qt.AlignHCenter
            width: 96
            height: 96
            radius: 24
            color: AppTheme.brandTile

            Text {
                anchors.centerIn: parent
                text: "sync"
                font.family: "Material Icons Round"
                font.pixelSize: 56
                color: AppTheme.textOnAccent
            }
        }

        Label {
            objectName: "splashTitle"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Corvane Sync")
            color: AppTheme.textOnAccent
            font.pixelSize: 34
            font.bold: true
        }

        Label {
            objectName: "splashSubtitle"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Tally ⇄ ZELVO")
            color: AppTheme.brandText
            font.pixelSize: 16
        }

        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            running: true
            Material.accent: AppTheme.textOnAccent
        }
    }
}
