#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;

// The texts in the user's language. Calyx's own translations are built into
// the programs; Qt's own texts (standard buttons, dialogs, command-line
// errors) come from the Qt translations installed on the system, where present.
namespace Translations
{
// Installs the translators for `locale` (the default: the user's locale,
// which Qt reads from LANGUAGE, LC_ALL, LC_MESSAGES and LANG) on `app`.
// Returns the name of the Calyx translation loaded ("de"), or an empty
// string when the texts stay in English.
QString Install(QCoreApplication* app, const QLocale& locale = QLocale());
}
