/*
 * Compares two releases by number and words the note for a step back.
 */
#include "app/ReleaseDirection.h"

#include "catalog/ReleaseSelection.h"

#include <QCoreApplication>

namespace ReleaseDirection
{

namespace
{
// 1.2 gives 258 and 1.1 gives 257; minor must stay below 256 to keep the order.
int Key(CVersion v)
{
    return v.mMajor * 256 + v.mMinor;
}
}

bool IsOlder(CVersion moduleRelease, CVersion target)
{
    return !moduleRelease.IsNone() && !target.IsNone() && Key(target) < Key(moduleRelease);
}

QString OlderNote(CVersion moduleRelease, CVersion target)
{
    return QCoreApplication::translate("ModuleSession", "%1 -> %2 (older than the module's)")
        .arg(VersionText(moduleRelease), VersionText(target));
}

}
