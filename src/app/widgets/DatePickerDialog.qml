import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// A modal calendar. Days outside [firstDate, lastDate) cannot be picked. From the keyboard: the arrows move
// the marked day (a week up or down), Page Up/Down a month, Enter or Space picks it, Escape closes.
Dialog {
    id: picker

    property date initialDate: new Date()
    property date firstDate: new Date(2000, 0, 1)
    property date lastDate: new Date(2100, 0, 1) // the first day that can no longer be picked
    property int shownYear: initialDate.getFullYear()
    property int shownMonth: initialDate.getMonth()

    property date cursorDate: initialDate

    signal picked(date date)

    function moveCursor(to) {
        if (!selectable(to))
            return
        cursorDate = to
        shownYear = to.getFullYear()
        shownMonth = to.getMonth()
    }
    function moveDays(days) {
        moveCursor(new Date(cursorDate.getFullYear(), cursorDate.getMonth(), cursorDate.getDate() + days))
    }
    function moveMonths(months) {
        moveCursor(new Date(cursorDate.getFullYear(), cursorDate.getMonth() + months, Math.min(cursorDate.getDate(), 28)))
    }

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
        cursorDate = initialDate
    }
    background: Rectangle { radius: 12; color: AppTheme.surface }

    contentItem: ColumnLayout {
        spacing: 8
        focus: true
        Keys.onPressed: event => {
            switch (event.key) {
            case Qt.Key_Left: picker.moveDays(-1); break
            case Qt.Key_Right: picker.moveDays(1); break
            case Qt.Key_Up: picker.moveDays(-7); break
            case Qt.Key_Down: picker.moveDays(7); break
            case Qt.Key_PageUp: picker.moveMonths(-1); break
            case Qt.Key_PageDown: picker.moveMonths(1); break
            case Qt.Key_Return:
            case Qt.Key_Enter:
            case Qt.Key_Space:
                picker.picked(picker.cursorDate)
                picker.close()
                break
            default: return
            }
            event.accepted = true
        }
        RowLayout {
            Layout.fillWidth: true
            ToolButton { objectName: "previousMonth"; text: "‹"; Accessible.name: qsTr("Previous month"); font.pixelSize: 20; onClicked: picker.step(-1) }
            Label {
                objectName: "shownMonth"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: Qt.locale("en_US").standaloneMonthName(picker.shownMonth) + " " + picker.shownYear
                font.weight: Font.DemiBold
                color: AppTheme.textStrong
            }
            ToolButton { objectName: "nextMonth"; text: "›"; Accessible.name: qsTr("Next month"); font.pixelSize: 20; onClicked: picker.step(1) }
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
                readonly property bool marked: model.year === picker.cursorDate.getFullYear()
                                               && model.month === picker.cursorDate.getMonth()
                                               && model.day === picker.cursorDate.getDate()
                objectName: marked ? "markedDay" : ""
                background: Rectangle {
                    visible: parent.marked
                    anchors.centerIn: parent
                    width: Math.min(parent.width, parent.height)
                    height: width
                    radius: width / 2
                    color: AppTheme.tableBar
                    border.color: AppTheme.accent
                }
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
