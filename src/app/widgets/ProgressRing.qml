import QtQuick
import Corvane

// An indeterminate progress ring drawn as a turning arc.
Item {
    id: ring

    property real strokeWidth: 3
    property color color: AppTheme.accent

    implicitWidth: 36
    implicitHeight: 36

    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = ring.strokeWidth
            ctx.lineCap = "round"
            ctx.strokeStyle = ring.color
            const r = Math.min(width, height) / 2 - ring.strokeWidth
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, 0, Math.PI * 1.5)
            ctx.stroke()
        }
        onWidthChanged: requestPaint()
        RotationAnimation on rotation { from: 0; to: 360; duration: 1000; loops: Animation.Infinite; running: ring.visible }
    }
    onColorChanged: canvas.requestPaint()
}
