#pragma once

// Installs the English plural forms of every counted sentence ("%n voucher(s)": "1 voucher",
// "2 vouchers"), built into the program from i18n/corvane-sync_en.ts, as the first translation of the
// running application: Qt's tr() with a count says a sentence in its source language only through a
// translation. Once per process, after the application object exists.
void installPluralForms();
