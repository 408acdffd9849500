#include "app/Translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace Translations
{

QString Install(QCoreApplication* app, const QLocale& locale)
{
    QString loaded;
    auto* own = new QTranslator(app);
    if (own->load(locale, QStringLiteral("calyx"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
        app->installTranslator(own);
        loaded = QFileInfo(own->filePath()).completeBaseName().mid(int(qstrlen("calyx_")));
    } else {
        delete own;
    }
    // Qt's texts only with a Calyx translation: the window stays in one
    // language when Calyx has none for the user's.
    if (!loaded.isEmpty()) {
        auto* qt = new QTranslator(app);
        if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            app->installTranslator(qt);
        else
            delete qt;
    }
    return loaded;
}

}
