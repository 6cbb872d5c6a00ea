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
        // Smooth where a graphics card draws the window. Where the processor draws it (the software
        // renderer: a virtual machine, a remote desktop) every frame costs it, so the ring turns in twelve
        // steps a turn, a step every 80 ms.
        readonly property bool stepped: GraphicsInfo.api === GraphicsInfo.Software
        RotationAnimation on rotation { from: 0; to: 360; duration: 1000; loops: Animation.Infinite; running: ring.visible && !canvas.stepped }
        Timer {
            interval: 80
            repeat: true
            running: ring.visible && canvas.stepped
            onTriggered: canvas.rotation = (canvas.rotation + 30) % 360
        }
    }
    onColorChanged: canvas.requestPaint()
}
