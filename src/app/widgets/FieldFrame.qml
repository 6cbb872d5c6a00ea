import QtQuick
import Corvane

// The frame every text, drop-down, date and search field is drawn in: white, rounded, grey border
// that turns blue with focus and red with an error.
Rectangle {
    property bool focused: false
    property bool error: false

    radius: AppTheme.radiusControl
    color: AppTheme.surface
    border.color: error ? AppTheme.danger : (focused ? AppTheme.accent : AppTheme.fieldBorder)
    border.width: focused ? 1.6 : 1
}
