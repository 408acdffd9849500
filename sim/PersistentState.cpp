/*
 * Builds a module's state from factory values, state file and options, in that order, so that a
 * later source wins, and writes it back after each change made through Update.
 */
#include "PersistentState.h"

#include <QDebug>

namespace calyxsim
{

PersistentState::PersistentState(const ModuleOptions& options)
    : mOptions(options), mState(ModuleState::Factory(options.model))
{
    if (!mOptions.stateFile.isEmpty())
        ModuleState::Load(mOptions.stateFile, &mState, &mLoadError);
    // The width limits bytes, not characters, so the cut comes after the conversion to UTF-8.
    if (mOptions.name)
        mState.name = StripField(mOptions.name->toUtf8().left(ModuleState::kNameWidth));
    if (mOptions.board)
        mState.board = StripField(mOptions.board->toUtf8().left(ModuleState::kBoardWidth));
    if (mOptions.serial)
        mState.serial = StripField(mOptions.serial->toUtf8().left(ModuleState::kSerialWidth));
    Persist();
}

const HardwareLayout* PersistentState::Layout() const
{
    if (const HardwareLayout* board = LayoutForModel(mOptions.model))
        return board;
    // A blank module's board is the one of the module type it was given.
    return LayoutForType(mState.moduleType);
}

int PersistentState::LayoutTypeId() const
{
    const HardwareLayout* layout = Layout();
    return layout ? layout->typeId : -1;
}

// The choice of firmware is made here, so an application installed while the module is powered
// does not run until the next call.
void PersistentState::PowerUp()
{
    mPowered = true;
    mRunsApplication = mState.HasApplication();
}

void PersistentState::Changed(int previousLayoutType)
{
    if (LayoutTypeId() != previousLayoutType && mLayoutChanged)
        mLayoutChanged();
    Persist();
}

void PersistentState::Persist()
{
    if (mOptions.stateFile.isEmpty() || !mLoadError.isEmpty())
        return;
    QString error;
    if (!mState.Save(mOptions.stateFile, &error)) {
        // A failure that repeats with the same text is logged once; a successful save clears the
        // text, so a later failure is logged again.
        if (error != mSaveError)
            qWarning().noquote() << "calyx-sim:" << error;
        mSaveError = error;
    } else {
        mSaveError.clear();
    }
}

}
