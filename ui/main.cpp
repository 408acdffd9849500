/*
 * Sets the run mode, application identity and translations before building the window, so that its
 * texts are created translated, then runs the event loop.
 */
#include "app/Translations.h"
#include "engine/RunMode.h"
#include "ui/MainWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    gRunMode = RunModeFromArguments(argc, argv);

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvex"));
    QApplication::setOrganizationDomain(QStringLiteral("orvex.local"));
    QApplication::setApplicationName(QStringLiteral("Orvex Calyx"));
    QApplication::setApplicationVersion(QStringLiteral(CALYX_VERSION));
    Translations::Install(&app);

    auto* window = new MainWindow;
    window->show();
    const int result = app.exec();
    // Widgets must be destroyed while the application object still exists.
    delete window;
    return result;
}
