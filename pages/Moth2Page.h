#pragma once

#include "pages/DevicePage.h"

#include <memory>

namespace Ui
{
class Moth2Ui;
}

// The MOTH2 page: "Video" and "Audio" settings tabs, and the module picture
// with the live state of the SDI input and loop output, the DVI/HDMI output
// and the analog audio read from status registers 0..47.
class Moth2Page : public DevicePage
{
    Q_OBJECT

public:
    Moth2Page(PageContext& context, QWidget* container);
    ~Moth2Page() override;

    int PageType() const override { return 2; }
    void FillPage(bool controlEnabled) override;
    void RenderStatus(const StatusRegisters& registers) override;

public slots:
    void Moth2SelectVideoOutFormat(int index);
    void Moth2SelectVideoOutDeepColor(int index);
    void Moth2SelectVideoOutColorRange(int index);
    void Moth2SelectVideoOutStandard(int index);
    void Moth2SelectVideoOutHDMIDVI(int index);
    void Moth2SelectVideoOutFrameRate(int index);
    void Moth2SelectVideoOutScaling(int index);
    void Moth2SelectVideoOutSDFormat(int index);
    void Moth2SelectAudioOutHDMI(int index);
    void Moth2SelectAudioOutAnalog(int index);

    void Moth2UpdatePushButtonChanged();
    void Moth2InfoSetPushButtonChanged();
    void Moth2InfoRecallPushButtonChanged();
    void Moth2GroupBoxChanged(int index);

private:
    QList<QComboBox*> ComboBoxes() const;

    std::unique_ptr<Ui::Moth2Ui> ui;
    bool mControlEnabled = false;
};
