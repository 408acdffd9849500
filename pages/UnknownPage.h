#pragma once

#include "pages/DevicePage.h"

#include <memory>

namespace Ui
{
class UnknownUi;
}

// The page of a module of unknown type, or of no module: the Update and
// Info tabs only, so that such a module can be updated and given its identity.
class UnknownPage : public DevicePage
{
    Q_OBJECT

public:
    UnknownPage(PageContext& context, QWidget* container);
    ~UnknownPage() override;

    int PageType() const override { return 0; }
    void FillPage(bool controlEnabled) override;
    void RenderStatus(const StatusRegisters& registers) override;

public slots:
    void UnknownUpdatePushButtonChanged();
    void UnknownInfoSetPushButtonChanged();
    void UnknownInfoRecallPushButtonChanged();

private:
    std::unique_ptr<Ui::UnknownUi> ui;
};
