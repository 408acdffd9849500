// Writes a picture of the main window for each module in the device list
// (or of the page without a module), as the program shows them. Runs the
// real window; meant for the offscreen platform. With --dark the window
// runs with the dark palette of a dark desktop theme; QT_SCALE_FACTOR scales
// it as on a high-density screen; -d runs it in the developer run mode (with
// the register panel); --all takes every tab of each page (not only the one
// the page opens with), the question before a revert, the About box, the
// message history and the menus too.
#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "app/ModuleSettings.h"
#include "config/CConfigBlockIF.h"
#include "config/ConfigSettings.h"
#include "app/Translations.h"
#include "engine/RunMode.h"
#include "catalog/CatalogNames.h"
#include "engine/CCmdEngine.h"
#include "engine/RunMode.h"
#include "pages/DevicePage.h"
#include "ui/MainWindow.h"
#include "app/ModuleHistory.h"
#include "ui/CompareSettingsDialog.h"
#include "ui/HistoryDialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace
{

bool WaitUntil(const std::function<bool()>& cond, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void Settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

QString FileName(int index, MainWindow& w)
{
    const QString type = w.Session().IsConnected()
        ? CatalogNames::ModuleTypeName(int(w.Session().Engine().Module().mTypeId)).toLower()
        : QStringLiteral("no-device");
    return QStringLiteral("%1-%2.png").arg(index).arg(type);
}

// The palette of a dark desktop theme.
QPalette DarkPalette()
{
    QPalette p;
    const QColor window(53, 53, 53);
    const QColor base(35, 35, 35);
    const QColor text(230, 230, 230);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(127, 127, 127));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(127, 127, 127));
    return p;
}

}

int main(int argc, char* argv[])
{
    // The pictures must not touch the user's preferences, nor leave module
    // history or recovery records of the virtual modules in the user's state.
    QTemporaryDir preferences;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, preferences.path());
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvex"));
    QApplication::setApplicationName(QStringLiteral("Orvex Calyx"));
    Translations::Install(&app);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: calyx-screenshots OUTPUT_DIR [-d] [--dark] [--all]\n");
        return 2;
    }
    const QDir out(args.at(1));
    QDir().mkpath(out.path());
    gRunMode = args.contains(QStringLiteral("-d")) ? 3 : 0;
    const bool all = args.contains(QStringLiteral("--all"));
    if (args.contains(QStringLiteral("--dark"))) {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(DarkPalette());
    }

    MainWindowOptions options;
    options.watchHotPlug = false;
    MainWindow w(options);
    w.show();
    const DeviceListLocator& c = w.Locator();
    WaitUntil([&] { return !c.IsDiscovering(); }, 30000);
    Settle(300);

    auto* combo = w.findChild<QComboBox*>(QStringLiteral("mGlobalDeviceComboBox"));
    const int count = combo->count();
    int written = 0;
    for (int i = 0; i < std::max(count, 1); ++i) {
        if (count > 0) {
            combo->setCurrentIndex(i);
            emit combo->activated(i);
            // Identified and settled: no action waits for the module.
            WaitUntil([&] { return c.Session().IsConnected() && !c.IsDiscovering() && !c.Session().ActionRunning(); },
                      10000);
            Settle(1200); // one status tick
        }
        DevicePage* page = w.VisiblePage();
        QTabWidget* tabs = all && page ? page->TabWidget() : nullptr;
        const int opened = tabs ? tabs->currentIndex() : 0;
        for (int t = 0; t < (tabs ? tabs->count() : 1); ++t) {
            QString name = FileName(i + 1, w);
            if (tabs) {
                tabs->setCurrentIndex(t);
                Settle(200);
                name.replace(QStringLiteral(".png"), QStringLiteral("-tab%1.png").arg(t + 1));
            }
            const QString path = out.filePath(name);
            if (w.grab().save(path)) {
                std::printf("%s\n", qPrintable(QDir::toNativeSeparators(path)));
                ++written;
            }
        }
        if (tabs)
            tabs->setCurrentIndex(opened);
    }
    // The dialogs, over the last module with settings: Compare against a file
    // that differs in a few settings, and a history with a failed record.
    for (int i = count - 1; i >= 0 && !(w.Session().IsConnected() && w.Session().Settings().ConfigBlock()); --i) {
        combo->setCurrentIndex(i);
        emit combo->activated(i);
        WaitUntil([&] { return c.Session().IsConnected() && !c.IsDiscovering(); }, 10000);
        Settle(1200);
    }
    int shot = count + 1;
    const auto saved = [&](QWidget* widget, const QString& what) {
        const QString path = out.filePath(QStringLiteral("%1-%2.png").arg(shot++).arg(what));
        if (widget->grab().save(path))
            std::printf("%s\n", qPrintable(QDir::toNativeSeparators(path)));
    };
    if (count > 0 && w.Session().IsConnected() && w.Session().Settings().ConfigBlock()) {
        QTemporaryDir work;
        const QString file = work.filePath(QStringLiteral("settings.ini"));
        QFile f(file);
        if (f.open(QIODevice::WriteOnly)) {
            const CConfigBlockIF* block = w.Session().Settings().ConfigBlock();
            QByteArray text = "[" + block->GroupName().toUtf8() + "]\n";
            for (const CSettingDef& def : block->Layout().mSettings)
                if (def.mEntries.size() > 1)
                    text += def.mKey.toUtf8() + "=" + QByteArray::number(def.mEntries.back().mValue) + "\n";
            f.write(text);
            f.close();
        }
        CompareSettingsDialog compare(w.Session(), file, &w);
        compare.show();
        Settle(300);
        saved(&compare, QStringLiteral("dialog-compare"));
        compare.close();

        const QString historyFile = work.filePath(QStringLiteral("history.jsonl"));
        HistoryRecord r;
        r.serial = w.Session().Engine().Module().mSerialNumber;
        r.user = QStringLiteral("operator");
        r.time = QDateTime::currentDateTimeUtc();
        r.action = QStringLiteral("update");
        r.from = QStringLiteral("1.0");
        r.to = QStringLiteral("2.0");
        r.result = QStringLiteral("failed");
        r.message = QStringLiteral("Update Failed: Error=-10 (the module did not answer in time while its FPGA image "
                                   "was being written; the module keeps its old firmware)");
        ModuleHistory::AppendTo(historyFile, r);
        r.action = QStringLiteral("revert");
        r.result = QStringLiteral("succeeded");
        r.message.clear();
        r.time = r.time.addSecs(60);
        ModuleHistory::AppendTo(historyFile, r);
        HistoryDialog history(r.serial, historyFile, &w);
        history.show();
        Settle(300);
        saved(&history, QStringLiteral("dialog-history"));
        history.close();

    }
    if (all && count > 0 && w.Session().IsConnected() && w.Session().Settings().ConfigBlock()) {
        // The question before a revert and the About box: taken while they
        // wait for their answer, then cancelled.
        const auto modal = [&](const char* action, const QString& what) {
            auto* a = w.findChild<QAction*>(QString::fromLatin1(action));
            if (!a)
                return;
            int seen = 0;
            QTimer poll;
            poll.setInterval(50);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!box || ++seen < 3) // laid out and drawn first
                    return;
                saved(box, what);
                box->reject();
            });
            poll.start();
            a->trigger();
            poll.stop();
        };
        modal("mRevertAction", QStringLiteral("dialog-revert"));
        modal("mAboutAction", QStringLiteral("dialog-about"));
        if (auto* messages = w.findChild<QAction*>(QStringLiteral("mMessageHistoryAction"))) {
            messages->trigger();
            Settle(300);
            if (auto* dialog = w.findChild<QDialog*>(QStringLiteral("mMessageHistoryDialog"))) {
                saved(dialog, QStringLiteral("dialog-messages"));
                dialog->close();
            }
        }
        // The menus as they open.
        int menus = 0;
        for (QAction* entry : w.menuBar()->actions()) {
            QMenu* menu = entry->menu();
            if (!menu)
                continue;
            menu->popup(w.mapToGlobal(QPoint(0, 0)));
            Settle(200);
            saved(menu, QStringLiteral("menu%1").arg(++menus));
            menu->hide();
        }
    }
    w.close();
    return written > 0 ? 0 : 1;
}
