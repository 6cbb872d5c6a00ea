import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// What Tally reported for one import: a status chip, four figures (or a warning when the reply was not
// understood) and the first five error lines.
AppCard {
    id: card

    property var result // a TallyImportResult

    inset: 18

    ColumnLayout {
        width: card.width - card.inset * 2
        spacing: 0

        SectionTitle {
            Layout.fillWidth: true
            title: qsTr("Tally response")
            trailing: StatusChip {
                objectName: "resultChip"
                kind: card.result && card.result.clean ? "success" : "danger"
                icon: card.result && card.result.clean ? "check_circle" : "error"
                label: card.result && card.result.clean ? qsTr("Completed") : qsTr("Needs attention")
            }
        }

        RowLayout {
            objectName: "resultTiles"
            visible: card.result ? card.result.understood : false
            Layout.fillWidth: true
            spacing: 10
            Repeater {
                model: card.result ? [
                    { caption: qsTr("Created"), value: card.result.created, tone: AppTheme.success, soft: AppTheme.successSoft },
                    { caption: qsTr("Altered"), value: card.result.altered, tone: AppTheme.accent, soft: AppTheme.accentSoft },
                    { caption: qsTr("Ignored"), value: card.result.ignored, tone: AppTheme.neutral, soft: AppTheme.neutralSoft },
                    { caption: qsTr("Errors"), value: card.result.errors + card.result.exceptions, tone: AppTheme.danger, soft: AppTheme.dangerSoft }
                ] : []
                Rectangle {
                    required property var modelData
                    objectName: "tile_" + modelData.caption
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 68
                    radius: 12
                    color: modelData.soft
                    Column {
                        anchors.centerIn: parent
                        spacing: 2
                        Label {
                            objectName: "tileValue"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: modelData.value
                            color: modelData.tone
                            font.pixelSize: 22
                            font.weight: Font.ExtraBold
                        }
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: modelData.caption
                            color: AppTheme.textSecondary
                            font.pixelSize: 12
                        }
                    }
                }
            }
        }

        InfoBanner {
            objectName: "unexpectedBanner"
            visible: card.result ? !card.result.understood : false
            Layout.fillWidth: true
            kind: "warning"
            message: qsTr("Tally sent an unexpected reply, so the result could not be confirmed. Check Tally before sending again.")
        }

        Item { Layout.preferredHeight: 14; visible: errorLines.count > 0 }
        Repeater {
            id: errorLines
            model: card.result ? card.result.lineErrors.slice(0, 5) : []
            Label {
                required property string modelData
                objectName: "errorLine"
                Layout.fillWidth: true
                Layout.bottomMargin: 6
                text: "• " + modelData
                color: AppTheme.danger
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
    }
}
