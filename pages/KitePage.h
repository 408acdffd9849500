#pragma once

#include "pages/DevicePage.h"

#include <memory>

namespace Ui
{
class KiteUi;
}

// The Kite-3G page: "Input" and "Output" settings tabs, and the module
// picture with the live state of both SDI links, the HDMI/DVI output and the
// analog audio read from status registers 0..14.
class KitePage : public DevicePage
{
    Q_OBJECT

public:
    KitePage(PageContext& context, QWidget* container);
    ~KitePage() override;

    int PageType() const override { return 1; }
    void FillPage(bool controlEnabled) override;
    void RenderStatus(const StatusRegisters& registers) override;

public slots:
    void KiteSelectVideoInFormat(int index);
    void KiteSelectVideoInBitDepth(int index);
    void KiteSelectVideoInColor(int index);
    void KiteSelectVideoInColorRange(int index);
    void KiteSelectVideoInColor3GMode(int index);
    void KiteSelectOutputFormat(int index);
    void KiteSelectOutputBitDepth(int index);
    void KiteSelectOutputColorRange(int index);
    void KiteSelectOutputHDMIDVI(int index);
    void KiteSelectOutput2xHD(int index);
    void KiteSelectOutputCenterCut(int index);
    void KiteSelectOutputAnalogAudio(int index);
    void KiteSelectOutputHDMIAudio(int index);

    void KiteUpdatePushButtonChanged();
    void KiteInfoSetPushButtonChanged();
    void KiteInfoRecallPushButtonChanged();
    void KiteGroupBoxChanged(int index);

private:
    QList<QComboBox*> ComboBoxes() const;

    std::unique_ptr<Ui::KiteUi> ui;
    bool mControlEnabled = false;
};
