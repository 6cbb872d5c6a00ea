import QtQuick
import QtQuick.Controls
import Corvane

// How long a piece of work has been running ("1:05 elapsed"), counted from when running turned true and
// kept once it ends ("Took 1:05"). Empty before the first run.
Label {
    id: elapsed

    property bool running: false
    property double startedAt: 0
    property int seconds: 0

    function clock(total) {
        const h = Math.floor(total / 3600)
        const m = Math.floor(total / 60) % 60
        const s = total % 60
        const two = n => (n < 10 ? "0" : "") + n
        return h > 0 ? h + ":" + two(m) + ":" + two(s) : m + ":" + two(s)
    }
    function tick() { elapsed.seconds = Math.max(0, Math.floor((Date.now() - elapsed.startedAt) / 1000)) }

    onRunningChanged: {
        if (running) {
            startedAt = Date.now()
            seconds = 0
        } else if (startedAt > 0) {
            tick()
        }
    }
    Component.onCompleted: if (running) startedAt = Date.now()

    visible: startedAt > 0
    text: running ? qsTr("%1 elapsed").arg(clock(seconds)) : qsTr("Took %1").arg(clock(seconds))
    color: AppTheme.textSecondary
    font.pointSize: AppTheme.pt(12.5)
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Timer {
        interval: 1000
        repeat: true
        running: elapsed.running
        onTriggered: elapsed.tick()
    }
}
