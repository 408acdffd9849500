/*
 * Shows a module of unknown type, or placeholders when the device list is empty. FillPage picks
 * between the two by asking the context, and every field it writes itself goes through
 * SetTextIfDifferent. The three slots only pass button events on to the handlers shared through
 * DevicePage.
 */
#include "pages/UnknownPage.h"

#include "pages/PageContext.h"

#include "ui_UnknownPage.h"

UnknownPage::UnknownPage(PageContext& context, QWidget* container)
    : DevicePage(context, container)
    , ui(std::make_unique<Ui::UnknownUi>())
{
    ui->setupUi(this);
    SetupCommonWidgets(QStringLiteral("Unknown"));
}

// Defined here because unique_ptr needs the complete Ui::UnknownUi to delete it.
UnknownPage::~UnknownPage() = default;

// The control-enabled flag is ignored: both branches hide the offline line.
void UnknownPage::FillPage(bool)
{
    if (Context().HasDevices()) {
        FillCommon();
        SetTextIfDifferent(ui->mImageUnknownNameLabel, tr("Unknown"));
        Context().SetOfflineLineVisible(false);
        ui->mImageUnknownUSBStatusLabel->show();
        return;
    }
    Context().SetOfflineLineVisible(false);
    const QString noDevice = tr("No Device");
    SetTextIfDifferent(ui->mImageUnknownNameLabel, noDevice);
    SetTextIfDifferent(ui->mImageSerialNumberLabel, noDevice);
    SetTextIfDifferent(InstalledVersionEdit(), QStringLiteral("0.0"));
    SetTextIfDifferent(DesiredVersionEdit(), QStringLiteral("0.0"));
    // Blanked so that no identity of a removed module stays on the page.
    for (QLineEdit* e : {InfoNameEdit(), InfoTypeEdit(), InfoAssemblyEdit(), InfoSerialEdit()})
        SetTextIfDifferent(e, QString());
    ui->mImageUnknownUSBStatusLabel->hide();
}

void UnknownPage::RenderStatus(const StatusRegisters&)
{
    // A module of unknown type has no status registers to show.
}

void UnknownPage::UnknownUpdatePushButtonChanged()
{
    UpdatePushButtonChanged();
}

void UnknownPage::UnknownInfoSetPushButtonChanged()
{
    InfoSetPushButtonChanged();
}

void UnknownPage::UnknownInfoRecallPushButtonChanged()
{
    InfoRecallPushButtonChanged();
}
