// Entry of the GUI tests: an offscreen QApplication with widget-based
// dialogs, a preferences store and a runtime folder of its own (the state
// folder is PrivateStateFolder.cpp's, as for every test program).
#include "app/Translations.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // Update claims live in the runtime folder: one of its own, so that the
    // claims of tests running beside this one never reach its windows.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvex"));
    QApplication::setApplicationName(QStringLiteral("Orvex Calyx"));
    // English unless the test names a language (LANGUAGE=de, or en_XA for the
    // pseudo-translation); a language named but not loaded is a fault.
    if (Translations::Install(&app).isEmpty() && !qEnvironmentVariableIsEmpty("LANGUAGE")) {
        std::fprintf(stderr, "No translation for LANGUAGE=%s\n", qgetenv("LANGUAGE").constData());
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
