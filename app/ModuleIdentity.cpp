/*
 * Writes identity fields and the module type over a leased link, and hands each attempted write to
 * the session's history. The three text setters share Write, which checks, sends and, on failure,
 * restores the engine's module description. The type setter has its own path, because it
 * configures the module with a release instead of storing text. Both paths return the message to
 * show, and an empty string when there is none.
 */
#include "app/ModuleIdentity.h"

#include "app/InputChecks.h"
#include "app/ModuleAnswerState.h"
#include "app/SessionSink.h"
#include "catalog/CAssemblyCatalog.h"
#include "catalog/CatalogNames.h"
#include "engine/CCmdEngine.h"
#include "engine/FailureText.h"
#include "threads/LinkOwner.h"

namespace
{

// " (cause in words)" after a message that ends in an engine code.
QString ErrorCause(int code)
{
    return QStringLiteral(" (%1)").arg(FailureText(code));
}

}

ModuleIdentity::ModuleIdentity(LinkOwner& link, CCmdEngine& engine, const ModuleAnswerState& answer,
                               SessionSink& sink, QObject* parent)
    : QObject(parent)
    , mLink(link)
    , mEngine(engine)
    , mAnswer(answer)
    , mSink(sink)
{
}

QString ModuleIdentity::Write(IdentityText::Field field, const QString& text)
{
    // Held until return, so the write and any read-back happen under the same lease. A refused
    // lease is reported before a problem in the text.
    const LinkOwner::Lease lease = mSink.ActionLease(mLink);
    if (!lease)
        return lease.Refusal();
    // Checked before anything is sent: the module keeps only what its field can hold.
    const QString problem = IdentityText::Problem(field, text);
    if (!problem.isEmpty())
        return problem;
    // Without a module the result is empty, just as on success, and nothing is sent or recorded.
    if (!mEngine.IsConnected())
        return QString();
    if (mAnswer.NotAnswering())
        return mAnswer.RefusalText();
    CCmdEngine& engine = lease.Engine();
    CModuleInfo& module = engine.Module();
    QString* stored = nullptr;
    int (CCmdEngine::*write)(const QString&) = nullptr;
    QString failure;
    // Picks the description field, the setter and the message together. A new field needs a case
    // here and in the read-back switch below, since stored and write are used unconditionally
    // afterwards.
    switch (field) {
    case IdentityText::Field::Name:
        stored = &module.mName;
        write = &CCmdEngine::SetModuleName;
        failure = tr("Set Module Name failed with error %1");
        break;
    case IdentityText::Field::Assembly:
        stored = &module.mBoardAssembly;
        write = &CCmdEngine::SetBoardAssembly;
        failure = tr("Set Assembly ID failed with error %1");
        break;
    case IdentityText::Field::Serial:
        stored = &module.mSerialNumber;
        write = &CCmdEngine::SetSerialNumber;
        failure = tr("Set Serial ID failed with error %1");
        break;
    }
    // Copied before the write, because the engine changes this field even when the module rejects
    // the text. The history and the fallback below need the old value.
    const QString before = *stored;
    const int r = (engine.*write)(text);
    mSink.RecordExchange(r);
    if (r == 0) {
        mSink.RecordHistory(QStringLiteral("identity"), before, text, true, IdentityText::FieldWord(field));
        return QString();
    }
    // The engine keeps the rejected text: show what the module holds (read
    // back, else the value read before the write).
    QString held;
    // Starts as a failure code, so held is used only after a read that returned 0. If "A" is to
    // become "B" and both the write and the read-back fail, the description returns to "A".
    int readBack = -1;
    switch (field) {
    case IdentityText::Field::Name: readBack = engine.GetModuleName(held); break;
    case IdentityText::Field::Assembly: readBack = engine.Protocol().GetBoardAssembly(held); break;
    case IdentityText::Field::Serial: readBack = engine.GetSerialNumber(held); break;
    }
    *stored = readBack == 0 ? held : before;
    const QString message = failure.arg(r) + ErrorCause(r);
    mSink.RecordHistory(QStringLiteral("identity"), before, text, false, message);
    return message;
}

QString ModuleIdentity::InfoSetModuleName(const QString& text)
{
    return Write(IdentityText::Field::Name, text);
}

QString ModuleIdentity::InfoSetAssemblyId(const QString& text)
{
    return Write(IdentityText::Field::Assembly, text);
}

QString ModuleIdentity::InfoSetSerialId(const QString& text)
{
    return Write(IdentityText::Field::Serial, text);
}

// The check's verdict is dropped here: refused text shows up only as type 0.
int ModuleIdentity::ModuleTypeIdFromText(const QString& text)
{
    int type = 0;
    InputChecks::ModuleTypeFromText(text, &type);
    return type;
}

QString ModuleIdentity::InfoSetModuleTypeId(const QString& text, const CAssemblyInfo* release)
{
    // Refused before anything is sent: text that names no type, or a number
    // outside the type range.
    int type = 0;
    // Unlike in Write, the text is checked before the lease is asked for, so bad text is reported
    // even while the link is busy.
    if (!InputChecks::ModuleTypeFromText(text, &type))
        return tr("Invalid value for module type ID (%1)").arg(text);
    const LinkOwner::Lease lease = mSink.ActionLease(mLink);
    if (!lease)
        return lease.Refusal();
    if (mAnswer.NotAnswering())
        return mAnswer.RefusalText();
    // The release is dereferenced for the configure call below, so a null one has to stop here.
    if (!release)
        return tr("No release assembly is available for the selected module type.");
    // Taken before the configure call, so that the history names the type the module had until
    // then.
    const QString before = CatalogNames::ModuleTypeName(static_cast<int>(mEngine.Module().mTypeId));
    const int r = lease.Engine().ConfigureModule(type, release->mRelease);
    const QString message = r == 0 ? QString() : tr("Set Module Type ID command failed with error %1").arg(r) + ErrorCause(r);
    // The history gets catalog names for both types, not the text as typed. Its last field is the
    // word "type" on success and the failure message otherwise.
    mSink.RecordHistory(QStringLiteral("identity"), before, CatalogNames::ModuleTypeName(type), r == 0,
                        r == 0 ? QStringLiteral("type") : message);
    return message;
}
