import QtQuick
import QtQuick.Controls

// A vertical scroll bar that stays in view whenever the content is longer than its list (Material's
// own shows only while scrolling, so a long list did not look scrollable), and is never drawn when
// everything fits.
ScrollBar {
    policy: size > 0 && size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    minimumSize: 0.05
}
