#pragma once

#include "app/ModuleAnswerState.h"
#include "threads/LinkOwner.h"

#include <QString>

// What a part of a module session tells the session while it acts: the words
// for the status line, the result of an exchange with the module (whether it
// still answers), and a record for the module's history. Called on the
// session's thread; a part never calls back into the session otherwise.
class SessionSink
{
public:
    virtual ~SessionSink() = default;

    virtual void ShowStatus(const QString& text) = 0;
    // The engine code of an exchange the part made with the module; a change
    // of whether the module answers is shown.
    virtual void RecordExchange(int engineCode) = 0;
    // The engine code of a status read, recorded without showing the change
    // (the part shows it with ShowAnswerChange once its result is in place).
    virtual ModuleAnswerState::Change RecordStatusRead(int engineCode) = 0;
    virtual void ShowAnswerChange(ModuleAnswerState::Change change) = 0;
    virtual void RecordHistory(const QString& action, const QString& from, const QString& to, bool ok,
                               const QString& message) = 0;

    // A lease for an action on the owner's thread; a refusal with words is
    // shown on the status line.
    LinkOwner::Lease ActionLease(LinkOwner& link)
    {
        LinkOwner::Lease lease = link.ForAction();
        if (!lease && !lease.Refusal().isEmpty())
            ShowStatus(lease.Refusal());
        return lease;
    }
};
