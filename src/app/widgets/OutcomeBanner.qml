import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane

// How a screen's last long piece of work ended, kept on the page until the next one starts: green for
// done, red for failed, blue for anything else; the title says which step, the message what came of it.
InfoBanner {
    id: banner

    // "success", "error" or "info"; empty hides the banner.
    property string outcomeKind
    property string outcomeTitle

    visible: outcomeKind.length > 0 && message.length > 0
    kind: outcomeKind === "error" ? "error" : "custom"
    icon: outcomeKind === "success" ? "check_circle" : outcomeKind === "error" ? "error" : "info"
    iconColor: outcomeKind === "success" ? AppTheme.success : outcomeKind === "error" ? AppTheme.danger : AppTheme.accent
    title: outcomeTitle !== message ? outcomeTitle : ""
}
