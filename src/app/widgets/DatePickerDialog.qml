import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// A modal calendar. Days outside [firstDate, lastDate) cannot be picked.
Dialog {
    id: picker

    property date initialDate: new Date()
    property date firstDate: new Date(2000, 0, 1)
    property date lastDate: new Date(2100, 0, 1) // the first day that can no longer be picked
    property int shownYear: initialDate.getFullYear()
    property int shownMonth: initialDate.getMonth()

    signal picked(date date)

    function selectable(day) {
        return day >= firstDate && day < lastDate
    }
    function step(months) {
        const next = new Date(shownYear, shownMonth + months, 1)
        if (next < new Date(firstDate.getFullYear(), firstDate.getMonth(), 1) || next >= lastDate)
            return
        shownYear = next.getFullYear()
        shownMonth = next.getMonth()
    }

    objectName: "datePicker"
    modal: true
    anchors.centerIn: Overlay.overlay
    padding: 16
    onAboutToShow: {
        shownYear = initialDate.getFullYear()
        shownMonth = initialDate.getMonth()
    }
    background: Rectangle { radius: 12; color: AppTheme.surface }

    contentItem: ColumnLayout {
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            ToolButton { objectName: "previousMonth"; text: "‹"; font.pixelSize: 20; onClicked: picker.step(-1) }
            Label {
                objectName: "shownMonth"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: Qt.locale("en_US").standaloneMonthName(picker.shownMonth) + " " + picker.shownYear
                font.weight: Font.DemiBold
                color: AppTheme.textStrong
            }
            ToolButton { objectName: "nextMonth"; text: "›"; font.pixelSize: 20; onClicked: picker.step(1) }
        }
        DayOfWeekRow {
            Layout.fillWidth: true
            locale: Qt.locale("en_US")
        }
        MonthGrid {
            id: grid
            objectName: "monthGrid"
            Layout.fillWidth: true
            month: picker.shownMonth
            year: picker.shownYear
            locale: Qt.locale("en_US")
            delegate: Label {
                required property var model
                readonly property bool allowed: picker.selectable(model.date)
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: model.day
                opacity: model.month === grid.month ? (allowed ? 1 : 0.3) : 0.15
                color: AppTheme.textStrong
            }
            onClicked: date => {
                if (picker.selectable(date)) {
                    picker.picked(date)
                    picker.close()
                }
            }
        }
    }
}
