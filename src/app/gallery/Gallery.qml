import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane

// Every control of the kit in its states, for developers and screenshots; not reachable by users.
ApplicationWindow {
    id: gallery

    property int page: 0
    property string show // "confirm", "danger", "result" or "snack": opened at start, for screenshots

    width: 1280
    height: 900
    visible: true
    title: "Corvane Sync — UI kit"
    color: AppTheme.page
    Material.theme: Material.Light
    Material.accent: AppTheme.accent
    Material.primary: AppTheme.accent
    font.family: AppTheme.fontFamily

    header: TabBar {
        id: tabs
        currentIndex: gallery.page
        onCurrentIndexChanged: gallery.page = currentIndex
        Repeater {
            model: ["Controls", "Fields", "Table and chips", "Progress and results", "Dialogs"]
            TabButton { required property string modelData; text: modelData; font.capitalization: Font.MixedCase }
        }
    }

    StackLayout {
        anchors.fill: parent
        anchors.margins: 24
        currentIndex: gallery.page

        // Controls
        ColumnLayout {
            spacing: 16
            SectionTitle {
                Layout.fillWidth: true
                title: "Buttons"
                subtitle: "Filled, outlined, danger, busy, disabled and expanded"
                trailing: StatusChip { kind: "info"; label: "UI kit" }
            }
            RowLayout {
                spacing: 12
                AppButton { objectName: "filledButton"; label: "Send to Tally"; iconName: "upload"; pressAction: () => {} }
                AppButton { label: "Refresh"; iconName: "refresh"; outlined: true; pressAction: () => {} }
                AppButton { label: "Sign out"; iconName: "logout"; danger: true; pressAction: () => {} }
                AppButton { label: "Delete"; danger: true; outlined: true; pressAction: () => {} }
                AppButton { objectName: "busyButton"; label: "Sending…"; iconName: "upload"; busy: true; pressAction: () => {} }
                AppButton { label: "Checking…"; outlined: true; busy: true; pressAction: () => {} }
                AppButton { objectName: "disabledButton"; label: "Nothing to do" }
            }
            AppButton { objectName: "expandedButton"; Layout.fillWidth: true; expand: true; label: "Expanded button"; iconName: "upload"; pressAction: () => {} }
            SectionTitle { Layout.fillWidth: true; title: "Check boxes and switches" }
            Flow {
                Layout.fillWidth: true
                spacing: 16
                AppCheckBox { objectName: "galleryCheckOff"; text: "Not ticked" }
                AppCheckBox { objectName: "galleryCheckOn"; text: "Ticked"; checked: true }
                AppSwitch { objectName: "gallerySwitchOff"; text: "Off" }
                AppSwitch { objectName: "gallerySwitchOn"; text: "On"; checked: true }
            }
            SectionTitle { Layout.fillWidth: true; title: "Chips, badges and banners" }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                StatusChip { kind: "success"; label: "Done" }
                StatusChip { kind: "danger"; label: "Failed" }
                StatusChip { kind: "info"; label: "Working" }
                StatusChip { kind: "info"; label: "New"; icon: "fiber_new" }
                StatusChip { kind: "warning"; label: "Changed" }
                StatusChip { kind: "neutral"; label: "Waiting" }
                IconBadge { icon: "sync"; size: 40 }
                IconBadge { icon: "warning"; iconColor: AppTheme.warning; background: AppTheme.warningSoft; size: 40 }
            }
            InfoBanner { Layout.fillWidth: true; kind: "warning"; message: "Tally is not reachable on port 9000." }
            InfoBanner {
                Layout.fillWidth: true
                kind: "error"
                message: "Could not load companies."
                action: AppButton { label: "Retry"; outlined: true; pressAction: () => {} }
            }
            InfoBanner { Layout.fillWidth: true; message: "Masters are sent one kind at a time."; background: AppTheme.accentBanner }
            OutcomeBanner { Layout.fillWidth: true; outcomeKind: "success"; outcomeTitle: "Sent to Tally"; message: "Created 3 · Altered 0 · 7 already in Tally" }
            OutcomeBanner { Layout.fillWidth: true; outcomeKind: "error"; outcomeTitle: "Tally"; message: "Tally did not answer in time. It may still be importing: check Tally before sending again." }
            RowLayout {
                spacing: 12
                StatTile { label: "Companies"; value: "3"; icon: "business"; Layout.preferredWidth: 220 }
                StatTile { label: "In Tally"; value: "128"; icon: "check_circle"; tone: AppTheme.success; background: AppTheme.successSoft; Layout.preferredWidth: 220 }
                AppCard {
                    Layout.preferredWidth: 260
                    tapAction: () => {}
                    Label { text: "A card you can click"; color: AppTheme.textStrong }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                LoadingView { Layout.fillWidth: true; message: "Loading companies…" }
                EmptyState {
                    Layout.fillWidth: true
                    icon: "inbox"
                    title: "No companies yet"
                    message: "Companies appear here once ZELVO lists them for your account."
                    action: AppButton { label: "Refresh"; iconName: "refresh"; outlined: true; pressAction: () => {} }
                }
            }
        }

        // Fields
        ColumnLayout {
            spacing: 16
            RowLayout {
                spacing: 16
                AppTextField {
                    id: email
                    objectName: "emailField"
                    Layout.preferredWidth: 360
                    label: "Email"
                    icon: "mail"
                    validator: text => text.trim().length === 0 ? "Enter your email" : ""
                }
                AppTextField {
                    Layout.preferredWidth: 360
                    label: "Password"
                    icon: "lock"
                    obscure: true
                    text: "secret"
                    suffix: MaterialIcon { name: "visibility"; color: AppTheme.textSecondary }
                }
                AppButton { label: "Validate"; outlined: true; pressAction: () => email.validate() }
            }
            RowLayout {
                spacing: 16
                AppTextField {
                    Layout.preferredWidth: 200
                    label: "Tally port"
                    icon: "settings_ethernet"
                    text: "9000"
                    inputFilter: IntValidator { bottom: 1; top: 65535 }
                }
                AppDropdown {
                    objectName: "typeDropdown"
                    Layout.preferredWidth: 260
                    label: "Voucher type"
                    icon: "receipt_long"
                    items: [{ value: 1, label: "Sales" }, { value: 2, label: "Receipt" }]
                    value: 1
                    onChosen: chosen => value = chosen
                }
                AppDropdown {
                    objectName: "staleDropdown"
                    Layout.preferredWidth: 260
                    label: "Stock group"
                    items: [{ value: 1, label: "Fabrics" }]
                    value: 7
                }
            }
            RowLayout {
                spacing: 16
                AppDateField {
                    objectName: "fromDate"
                    Layout.preferredWidth: 260
                    label: "From"
                    value: new Date(2024, 3, 1)
                    hasValue: true
                    onPicked: date => { value = date; hasValue = true }
                }
                AppDateField { objectName: "emptyDate"; Layout.preferredWidth: 260; label: "To" }
                SearchField { Layout.preferredWidth: 300; label: "Search"; placeholder: "Company name" }
            }
            Item { Layout.fillHeight: true }
        }

        // Table & chips
        ColumnLayout {
            spacing: 16
            AppTable {
                id: table
                objectName: "galleryTable"
                Layout.fillWidth: true
                Layout.preferredHeight: 360
                selectable: true
                columns: [{ label: "Voucher", width: 120 }, { label: "Date", width: 120 },
                          { label: "Party with a very long header label", flex: 2 }, { label: "Amount", flex: 1, align: "end" }]
                headerCheckbox: AppCheckBox { objectName: "galleryHeaderBox"; anchors.verticalCenter: parent.verticalCenter }
                footer: "50,000 vouchers"
                body: AppListView {
                    anchors.fill: parent
                    name: "Vouchers"
                    model: 50000
                    scrollBarName: "galleryTableScroll"
                    delegate: AppTableRow {
                        description: "Sales-" + (index + 1)
                        width: ListView.view.width
                        columns: table.columns
                        widths: table.widths
                        selectable: true
                        selected: index % 7 === 1
                        checkbox: AppCheckBox { checked: index % 7 === 1 }
                        TText { text: "Sales-" + (index + 1); bold: true }
                        TText { text: "05 Mar 2024"; muted: true }
                        TText { text: index === 0 ? "A party whose name is long enough to need more than two lines in this narrow column, so it ends with an ellipsis" : "Sharma Traders" }
                        TText { text: "1,180.00"; tabular: true }
                    }
                }
            }
            MultiSelectChips {
                Layout.fillWidth: true
                options: ["Sales", "Purchase", "Receipt", "Payment", "Journal", "Contra", "Credit Note", "Debit Note", "Stock Journal"]
                    .map(name => ({ key: name, label: name }))
                selected: ["Sales", "Receipt"]
            }
            MultiSelectChips {
                Layout.fillWidth: true
                options: [{ key: "1", label: "Sales" }, { key: "2", label: "Receipt" }]
                selected: []
            }
            MultiSelectChips { Layout.fillWidth: true; emptyText: "ZELVO has no voucher types for this company." }
            Item { Layout.fillHeight: true }
        }

        // Progress & results
        RowLayout {
            spacing: 16
            AppCard {
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 520
                SyncProgressList {
                    width: 484
                    rows: [{ label: "Sales", state: "done", detail: "Created 12 · Altered 0" },
                           { label: "Receipt", state: "running", detail: "" },
                           { label: "Payment", state: "failed", detail: "Cannot reach Tally on port 9000." },
                           { label: "Journal", state: "waiting", detail: "" },
                           { label: "Contra", state: "empty", detail: "" },
                           { label: "Debit Note", state: "attention", detail: "The period is locked." }]
                }
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 560
                spacing: 16
                ImportResultCard {
                    Layout.fillWidth: true
                    result: ({ created: 12, altered: 3, ignored: 0, errors: 0, exceptions: 0, understood: true, clean: true, lineErrors: [] })
                }
                ImportResultCard {
                    Layout.fillWidth: true
                    result: ({ created: 1, altered: 0, ignored: 1, errors: 2, exceptions: 1, understood: true, clean: false,
                               lineErrors: ["Ledger 'Nobody' does not exist!", "Voucher date is missing for 'Sales' voucher."] })
                }
                ImportResultCard {
                    Layout.fillWidth: true
                    result: ({ created: 0, altered: 0, ignored: 0, errors: 0, exceptions: 0, understood: false, clean: false, lineErrors: [] })
                }
            }
        }

        // Dialogs
        ColumnLayout {
            spacing: 12
            RowLayout {
                spacing: 12
                AppButton { label: "Confirm"; pressAction: () => { confirm.danger = false; confirm.open() } }
                AppButton { label: "Danger confirm"; danger: true; pressAction: () => { confirm.danger = true; confirm.open() } }
                AppButton { label: "Success"; outlined: true; pressAction: () => snack.show("success", "Sent to Tally", "Created 12 · Altered 0", 3000) }
                AppButton { label: "Error"; outlined: true; pressAction: () => snack.show("error", "Could not fetch vouchers", "Please try again.", 5000) }
                AppButton { label: "Info"; outlined: true; pressAction: () => snack.show("info", "Nothing selected", "", 3000) }
                AppButton { label: "Result dialog"; outlined: true; pressAction: () => resultDialog.open() }
            }
            Item { Layout.fillHeight: true }
        }
    }

    ConfirmDialog {
        id: confirm
        title: danger ? "Sign out?" : "Send 12 vouchers to Tally?"
        message: danger ? "You will need to sign in again to sync." : "Existing vouchers with the same number are updated in Tally."
        confirmLabel: danger ? "Sign out" : "Send"
        icon: danger ? "logout" : "upload"
    }
    ImportResultDialog {
        id: resultDialog
        importResult: ({ created: 12, altered: 3, ignored: 0, errors: 0, exceptions: 0, understood: true, clean: true, lineErrors: [] })
    }
    SnackBar { id: snack }

    Component.onCompleted: {
        if (show === "confirm" || show === "danger") {
            confirm.danger = show === "danger"
            confirm.open()
        } else if (show === "result") {
            resultDialog.open()
        } else if (show === "snack") {
            snack.show("error", "Could not fetch vouchers", "Please try again.", 60000)
        }
    }
}
