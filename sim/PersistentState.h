#pragma once

// A module's flash and power: the state that survives power cycles (loaded
// from the state file at start, saved after every change), the board layout
// that follows from it, and which firmware runs since the last power-up.

#include "ModuleOptions.h"
#include "ModuleState.h"
#include "SimTypes.h"

#include <QString>

#include <functional>

namespace calyxsim
{

class PersistentState
{
public:
    explicit PersistentState(const ModuleOptions& options);

    const ModuleState& State() const { return mState; }
    // Changes the state and saves it when a state file is in use.
    template <typename Fn>
    void Update(Fn&& fn)
    {
        const int layoutType = LayoutTypeId();
        fn(mState);
        Changed(layoutType);
    }
    // Called after a change that gave the module another board layout.
    void OnLayoutChange(std::function<void()> listener) { mLayoutChanged = std::move(listener); }
    // Set when the state file exists but could not be read; the module then
    // never writes it (so a damaged file is not replaced by a factory state).
    QString LoadError() const { return mLoadError; }

    // The board: the model's, else (a blank module) the one of its module type.
    const HardwareLayout* Layout() const;
    int LayoutTypeId() const;

    // Power-up boots the application if flash holds one, else the safe-boot
    // firmware.
    void PowerUp();
    void PowerDown() { mPowered = false; }
    bool Powered() const { return mPowered; }
    bool RunsApplication() const { return mRunsApplication; }
    // The application was erased: the boot loader runs until a reboot.
    void EnterBootLoader() { mRunsApplication = false; }

private:
    void Changed(int previousLayoutType);
    void Persist();

    const ModuleOptions& mOptions;
    ModuleState mState;
    std::function<void()> mLayoutChanged;
    bool mPowered = false;
    bool mRunsApplication = false;
    QString mSaveError;
    QString mLoadError;
};

}
