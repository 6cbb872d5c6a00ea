/*
 * Loads the embedded translation into a translator the application object owns; a call before that
 * object exists does nothing, and a failed load is logged and not retried.
 */
#include "app/utils/plural_forms.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcPlurals, "corvane.plurals")

void installPluralForms()
{
    static QTranslator *forms = nullptr;
    if (forms || !QCoreApplication::instance())
        return;
    forms = new QTranslator(QCoreApplication::instance());
    if (!forms->load(QStringLiteral(":/i18n/corvane-sync_en.qm"))) {
        qCWarning(lcPlurals) << "The plural forms are missing from the program";
        return;
    }
    QCoreApplication::installTranslator(forms);
}
