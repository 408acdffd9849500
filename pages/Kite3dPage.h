#pragma once

#include "config/Kite3dStatus.h"
#include "pages/DevicePage.h"

#include <memory>

namespace Ui
{
class Kite3dUi;
}

// The Kite-3D page: Video and Audio settings lists, and the picture of the
// unit with its inputs' and outputs' eye pictures and format texts drawn
// from status registers 0..15.
class Kite3dPage : public DevicePage
{
    Q_OBJECT

public:
    Kite3dPage(PageContext& context, QWidget* container);
    ~Kite3dPage() override;

    int PageType() const override { return 3; }
    void FillPage(bool controlEnabled) override;
    void RenderStatus(const StatusRegisters& registers) override;

public slots:
    void Kite3dVideoSdiInSelectComboBoxChanged(int index);
    void Kite3dVideoLeftFlipComboBoxChanged(int index);
    void Kite3dVideoRightFlipComboBoxChanged(int index);
    void Kite3dVideo3dModeComboBoxChanged(int index);
    void Kite3dVideoHdmiProtocolComboBoxChanged(int index);
    void Kite3dVideoHdmiColorSpaceComboBoxChanged(int index);
    void Kite3dVideoHdmiColorRangeComboBoxChanged(int index);
    void Kite3dAnalogAudioSelectComboBoxChanged(int index);
    void Kite3dHdmiAudioSelectComboBoxChanged(int index);
    void Kite3dGroupBoxChanged(int index);
    void Kite3dUpdatePushButtonChanged();
    void Kite3dInfoSetPushButtonChanged();
    void Kite3dInfoRecallPushButtonChanged();

private:
    Kite3dStatus::Settings CurrentSettings();
    // The lists are enabled by `enable`, the switched labels shown by `show`;
    // each only when it differs from the current state.
    void ApplyEnableVisibility(bool enable, bool show);

    std::unique_ptr<Ui::Kite3dUi> ui;
    // The HDMI and SDI output icon rectangles as designed; every eye-picture
    // layout starts from them.
    Kite3dStatus::IconRects mIconRects;
    bool mControlEnabled = false;
};
