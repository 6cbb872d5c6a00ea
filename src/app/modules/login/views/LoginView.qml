import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// Sign-in: brand panel and form side by side from 900 wide, otherwise the form in a card on the
// gradient. The view only binds to the controller.
Item {
    id: root

    required property LoginController controller
    readonly property bool wide: width >= 900

    // The first keystrokes go to Email as soon as the page is on screen.
    StackView.onActivated: email.field.forceActiveFocus()

    // The diagonal navy-to-blue gradient, behind the brand panel or the whole window.
    Item {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: root.wide ? root.width * 5 / 9 : root.width
        clip: true
        Rectangle {
            anchors.centerIn: parent
            width: Math.hypot(parent.width, parent.height)
            height: width
            rotation: -45
            gradient: Gradient {
                GradientStop { position: 0.0; color: AppTheme.brandDeep }
                GradientStop { position: 1.0; color: AppTheme.brandBright }
            }
        }

        ColumnLayout {
            objectName: "brandPanel"
            visible: root.wide
            anchors.centerIn: parent
            width: Math.min(parent.width - 96, 460)
            spacing: 14
            Rectangle {
                Layout.preferredWidth: 64
                Layout.preferredHeight: 64
                radius: 16
                color: AppTheme.brandTile
                MaterialIcon { anchors.centerIn: parent; name: "sync"; size: 36; color: AppTheme.textOnAccent }
            }
            Label { text: qsTr("Corvane Sync"); color: AppTheme.textOnAccent; font.pixelSize: 32; font.weight: Font.Bold }
            Label {
                Layout.fillWidth: true
                text: qsTr("Keep Tally and ZELVO in step — without the copy and paste.")
                color: AppTheme.brandText
                font.pixelSize: 16
                wrapMode: Text.Wrap
            }
            Item { Layout.preferredHeight: 8 }
            Repeater {
                model: [{ icon: "download", text: qsTr("Bring vouchers and masters in from Tally") },
                        { icon: "upload", text: qsTr("Send ZELVO vouchers to Tally in one click") },
                        { icon: "bolt", text: qsTr("Auto sync every voucher type you choose") }]
                RowLayout {
                    required property var modelData
                    spacing: 12
                    MaterialIcon { name: modelData.icon; color: AppTheme.textOnAccent }
                    Label { text: modelData.text; color: AppTheme.textOnAccent; font.pixelSize: 14 }
                }
            }
        }
    }

    Rectangle {
        visible: root.wide
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: root.width * 4 / 9
        color: AppTheme.surface
    }

    ScrollView {
        id: scroller
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: root.wide ? root.width * 4 / 9 : root.width
        contentWidth: availableWidth

        Item {
            width: scroller.availableWidth
            height: Math.max(scroller.availableHeight, card.height + 48)

            Rectangle {
                id: card
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, root.wide ? 400 : 440)
                height: form.implicitHeight + (root.wide ? 0 : 56)
                radius: root.wide ? 0 : 16
                color: AppTheme.surface

                ColumnLayout {
                    id: form
                    anchors.centerIn: parent
                    width: parent.width - (root.wide ? 0 : 56)
                    spacing: 14

                    ColumnLayout {
                        // The screen's heading for a screen reader (on the column: Qt 6.4 gives a Label the
                        // role of static text whatever it is set to).
                        objectName: "signInHeading"
                        spacing: 4
                        Accessible.role: Accessible.Heading
                        Accessible.name: qsTr("Welcome back")
                        Label {
                            text: qsTr("Welcome back")
                            color: AppTheme.textStrong
                            font.pixelSize: 24
                            font.weight: Font.Bold
                            Accessible.ignored: true
                        }
                        Label { text: qsTr("Sign in to continue"); color: AppTheme.textSecondary }
                    }
                    InfoBanner {
                        objectName: "loginError"
                        visible: root.controller.error.length > 0
                        Layout.fillWidth: true
                        kind: "error"
                        message: root.controller.error
                    }
                    AppTextField {
                        id: email
                        objectName: "emailField"
                        Layout.fillWidth: true
                        label: qsTr("Email")
                        icon: "mail"
                        inputMethodHints: Qt.ImhEmailCharactersOnly
                        autofocus: true
                        text: root.controller.email
                        errorText: root.controller.emailError
                        onEdited: text => root.controller.email = text
                        onSubmitted: password.field.forceActiveFocus()
                    }
                    AppTextField {
                        id: password
                        objectName: "passwordField"
                        Layout.fillWidth: true
                        label: qsTr("Password")
                        icon: "lock"
                        obscure: root.controller.obscurePassword
                        text: root.controller.password
                        errorText: root.controller.passwordError
                        onEdited: text => root.controller.password = text
                        onSubmitted: root.controller.login()
                        suffix: ToolButton {
                            objectName: "passwordEye"
                            // Tab goes from Email to Password, and a click keeps the typing in Password.
                            focusPolicy: Qt.NoFocus
                            implicitWidth: 36
                            implicitHeight: 36
                            flat: true
                            contentItem: MaterialIcon {
                                name: root.controller.obscurePassword ? "visibility" : "visibility_off"
                                color: AppTheme.textSecondary
                            }
                            ToolTip.visible: hovered
                            ToolTip.text: root.controller.obscurePassword ? qsTr("Show password") : qsTr("Hide password")
                            Accessible.name: ToolTip.text
                            onClicked: root.controller.togglePassword()
                        }
                    }
                    AppButton {
                        objectName: "signInButton"
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        expand: true
                        label: qsTr("Sign in")
                        iconName: "login"
                        busy: root.controller.isLoading
                        pressAction: () => root.controller.login()
                    }
                }
            }
        }
    }
}
