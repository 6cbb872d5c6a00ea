import QtQuick
import QtQuick.Controls
import Corvane

// The standard table cell: as wide as its column, at most two lines, then an ellipsis.
Label {
    readonly property bool fillsCell: true
    property bool bold: false
    property bool muted: false
    property bool tabular: false

    font.pointSize: AppTheme.pt(13.5)
    font.weight: bold ? Font.DemiBold : Font.Normal
    color: muted ? AppTheme.textSecondary : AppTheme.textStrong
    verticalAlignment: Text.AlignVCenter
    wrapMode: Text.Wrap
    maximumLineCount: 2
    elide: Text.ElideRight
}
