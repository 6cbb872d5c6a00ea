pragma Singleton
import QtQuick

// The one light theme: palette by role, metrics and type sizes shared by every control.
QtObject {
    // Palette
    readonly property color accent: "#2B59C3"
    readonly property color accentSoft: "#E9EFFB"
    readonly property color accentBanner: "#EEF3FB"
    readonly property color accentDeep: "#1E4299"
    readonly property color textStrong: "#111827"
    readonly property color textSecondary: "#6B7280"
    readonly property color textQuiet: "#667085"
    readonly property color placeholder: "#9CA3AF"
    readonly property color fieldBorder: "#D1D5DB"
    readonly property color divider: "#E5E7EB"
    readonly property color page: "#F3F4F6"
    readonly property color tableBar: "#F9FAFB"
    readonly property color surface: "#FFFFFF"
    readonly property color success: "#15803D"
    readonly property color successSoft: "#E7F5EC"
    readonly property color danger: "#B91C1C"
    readonly property color dangerSoft: "#FEE2E2"
    readonly property color warning: "#B45309"
    readonly property color warningSoft: "#FEF3C7"
    readonly property color neutral: "#6B7280"
    readonly property color neutralSoft: "#F3F4F6"
    readonly property color selection: Qt.rgba(0x2B / 255, 0x59 / 255, 0xC3 / 255, 0x33 / 255)

    // Type. Sizes are given in logical pixels; fractional ones go through points (1 px = 0.75 pt).
    function pt(pixels) { return pixels * 0.75 }
    readonly property string fontFamily: "Sans"
    readonly property string iconFont: "Material Icons Round"

    // Metrics
    readonly property int radiusControl: 8
    readonly property int radiusCard: 10
    readonly property int radiusMenu: 12
    readonly property int controlHeight: 40
    readonly property int buttonInset: 16
    readonly property real buttonLabelSize: 13.5
    readonly property int fieldInsetX: 12
    readonly property int fieldInsetY: 13
    readonly property int cardInset: 18
}
