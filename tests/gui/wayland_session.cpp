// The window on a Wayland compositor (started by wayland_session.sh): the
// device list and its popup, a menu, dialogs, the update question and the
// kept window geometry, each checked once the compositor has mapped it.
#include "GuiTestSupport.h"

#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "app/UpdateChain.h"
#include "pages/DevicePage.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace
{

using calyxsim::Model;
using namespace guitest;
using namespace std::chrono_literals;

QSettings Store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvex"),
                     QStringLiteral("Orvex Calyx"));
}

// Shown and drawn by the compositor, not only by Qt.
bool Mapped(QWidget* w)
{
    return w && w->isVisible() && w->window()->windowHandle() && w->window()->windowHandle()->isExposed();
}

// Answers a message box once the compositor shows it.
std::function<bool(QWidget*)> PressWhenMapped(QMessageBox::StandardButton button, QString* title)
{
    return [button, title](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !Mapped(box) || !box->button(button))
            return false;
        *title = box->windowTitle();
        box->button(button)->click();
        return true;
    };
}

// The whole compositor output through weston's screenshooter, into `path`.
bool Screenshot(const QString& path)
{
    QTemporaryDir dir;
    QProcess shooter;
    shooter.setWorkingDirectory(dir.path());
    shooter.start(QStringLiteral("weston-screenshooter"), QStringList());
    if (!shooter.waitForFinished(60000) || shooter.exitCode() != 0) {
        qWarning() << "weston-screenshooter:" << shooter.errorString() << shooter.readAllStandardError();
        return false;
    }
    const QStringList shots = QDir(dir.path()).entryList({QStringLiteral("*.png")});
    if (shots.isEmpty())
        return false;
    QFile::remove(path);
    return QFile::copy(dir.filePath(shots.first()), path) && !QImage(path).isNull();
}

TEST(WaylandSessionTest, WindowWorksOnTheCompositor)
{
    ASSERT_TRUE(QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        << "running on " << QGuiApplication::platformName().toStdString();

    // A position stored by an earlier session on X11.
    ClearPreferences();
    Store().setValue(QStringLiteral("position"), QPoint(321, 234));

    VirtualModules modules;
    ASSERT_TRUE(modules.Add(1, Model::Kite3g));
    ASSERT_TRUE(modules.Add(2, Model::Moth2));
    auto w = MakeWindow(modules);
    DeviceListLocator& c = w->Locator();
    auto* combo = w->findChild<QComboBox*>(QStringLiteral("mGlobalDeviceComboBox"));
    ASSERT_TRUE(WaitUntil([&] { return Mapped(w.get()); }, 60s)) << "the compositor never showed the window";
    ASSERT_TRUE(WaitUntil([&] { return combo->count() == 2 && c.Session().IsConnected() && !c.IsDiscovering(); }, 60s));
    const int first = w->CurrentPageType();

    // The device list's popup is mapped as wide as its entries; the other
    // module is chosen with the keyboard in it.
    combo->setFocus();
    combo->showPopup();
    QWidget* popup = combo->view()->window();
    ASSERT_TRUE(WaitUntil([&] { return Mapped(popup); }, 30s)) << "the device list did not open";
    EXPECT_GE(combo->view()->width(), combo->view()->sizeHintForColumn(0));
    const int other = combo->currentIndex() == 0 ? 1 : 0;
    QTest::keyClick(combo->view(), other == 1 ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return !popup->isVisible(); }));
    ASSERT_TRUE(WaitUntil([&] { return w->CurrentPageType() != first && c.Session().IsConnected() && !c.IsDiscovering(); },
                          60s))
        << "choosing the other module did not show its page";
    EXPECT_EQ(combo->currentIndex(), other);

    // The File menu opens on the compositor; its Open entry, chosen by its
    // mnemonic, shows the file dialog, which is cancelled once it is mapped.
    QMenu* file = nullptr;
    for (QAction* a : w->menuBar()->actions())
        if (a->menu() && a->text() == QObject::tr("&File"))
            file = a->menu();
    ASSERT_TRUE(file);
    QTest::mouseClick(w->menuBar(), Qt::LeftButton, {}, w->menuBar()->actionGeometry(file->menuAction()).center());
    ASSERT_TRUE(WaitUntil([&] { return Mapped(file); }, 30s)) << "the File menu did not open";
    {
        bool fileDialog = false;
        ModalAnswer cancel([&](QWidget* dialog) {
            if (!qobject_cast<QFileDialog*>(dialog) || !Mapped(dialog))
                return false;
            fileDialog = true;
            QTest::keyClick(dialog, Qt::Key_Escape);
            return true;
        });
        QTest::keyClick(file, Qt::Key_O);
        ASSERT_TRUE(WaitUntil([&] { return cancel.Done(); }, 30s)) << "no file dialog";
        EXPECT_TRUE(fileDialog);
    }
    ASSERT_TRUE(WaitUntil([&] { return !file->isVisible() && !QApplication::activeModalWidget(); }));

    // The About box, answered once it is mapped.
    {
        QString title;
        ModalAnswer about(PressWhenMapped(QMessageBox::Ok, &title));
        ASSERT_TRUE(Trigger(w.get(), "mAboutAction"));
        EXPECT_TRUE(about.Done());
        EXPECT_EQ(title, "QMessageBox::question()");
    }

    // Back on the Kite-3G, the update question is mapped and cancelled.
    if (w->CurrentPageType() != 1) {
        const int kite = combo->findText(QStringLiteral("KITE"), Qt::MatchContains);
        ASSERT_GE(kite, 0);
        combo->setCurrentIndex(kite);
        emit combo->activated(kite);
        ASSERT_TRUE(WaitUntil([&] { return w->CurrentPageType() == 1 && c.Session().IsConnected() && !c.IsDiscovering(); },
                              60s));
    }
    {
        QString title;
        ModalAnswer question(PressWhenMapped(QMessageBox::Cancel, &title));
        auto* update = w->VisiblePage()->findChild<QPushButton*>(QStringLiteral("mUpdatePushButton"));
        ASSERT_TRUE(update);
        QTest::mouseClick(update, Qt::LeftButton);
        EXPECT_TRUE(question.Done()) << "no update question";
    }
    EXPECT_FALSE(c.Session().Chain().UpdateInProgress()) << "a cancelled question starts no update";

    const QString shot = qEnvironmentVariable("CALYX_WAYLAND_SCREENSHOT");
    if (!shot.isEmpty()) {
        w->repaint();
        QApplication::processEvents();
        EXPECT_TRUE(Screenshot(shot)) << "no screenshot in " << shot.toStdString();
    }

    // The window keeps the size of its run mode; the position stored on
    // X11 is neither applied nor overwritten.
    EXPECT_EQ(w->size(), w->minimumSize());
    EXPECT_EQ(w->size(), w->maximumSize());
    EXPECT_TRUE(w->close());
    EXPECT_EQ(Store().value(QStringLiteral("position")).toPoint(), QPoint(321, 234));
}

}
