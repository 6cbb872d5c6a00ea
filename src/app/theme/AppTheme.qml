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
    readonly property color violet: "#6D28D9"                // a sixth state among five others (reconciling)
    readonly property color violetSoft: "#EDE9FE"
    readonly property color selection: Qt.rgba(0x2B / 255, 0x59 / 255, 0xC3 / 255, 0x33 / 255)
    readonly property color textOnAccent: "#FFFFFF"          // text and icons on a filled colour
    readonly property color brandDeep: "#0B1B3F"         // the brand gradient, navy to blue
    readonly property color brandBright: "#1E4FD8"
    readonly property color brandTile: Qt.rgba(1, 1, 1, 0.15)
    readonly property color brandText: Qt.rgba(1, 1, 1, 0.85)
    readonly property color sidebar: "#0B1B3F"
    readonly property color sidebarCurrent: "#334155"
    readonly property color sidebarHover: "#1E293B"
    readonly property color sidebarText: "#A5B4D4"
    readonly property color sidebarMuted: "#64748B"
    readonly property color notice: "#323232"            // the plain notification
    readonly property color checkBorder: "#D1D5DB"
    // The keyboard focus ring: 5.7:1 against the page, 6.3:1 against a card; on the sidebar 8:1.
    readonly property color focusRing: "#2B59C3"
    readonly property color focusRingOnDark: "#93B4FF"

    // Type. Sizes are given in logical pixels; fractional ones go through points (1 px = 0.75 pt).
    function pt(pixels) { return pixels * 0.75 }
    readonly property string fontFamily: "Sans"
    readonly property string iconFont: "Material Icons Round"

    // Metrics
    readonly property int radiusControl: 8
    readonly property int radiusCard: 10
    readonly property int radiusMenu: 12
    readonly property int controlHeight: 40
    readonly property int sidebarWidth: 236
    readonly property int sidebarCompactWidth: 64
    readonly property int checkSize: 18
    readonly property real checkBorderWidth: 1.5
    readonly property int checkRadius: 5
    readonly property int buttonInset: 16
    readonly property real buttonLabelSize: 13.5
    readonly property int fieldInsetX: 12
    readonly property int fieldInsetY: 13
    readonly property int cardInset: 18
    readonly property int cellGap: 16 // kept free at the end of every table cell but the last
}
