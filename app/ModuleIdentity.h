#pragma once

#include "engine/IdentityText.h"

#include <QObject>
#include <QString>

struct CAssemblyInfo;
class CCmdEngine;
class LinkOwner;
class ModuleAnswerState;
class SessionSink;

// The connected module's identity, as the Info tab's Set actions write it:
// its name, assembly ID, serial number and module type. Text a field cannot
// hold is refused before anything is sent; after a failed write the module
// description holds the module's value again. Every write leaves a record in
// the module's history. Lives on the session's thread; every exchange holds
// a lease on the link.
class ModuleIdentity : public QObject
{
    Q_OBJECT

public:
    ModuleIdentity(LinkOwner& link, CCmdEngine& engine, const ModuleAnswerState& answer, SessionSink& sink,
                   QObject* parent = nullptr);

    // Each returns the message to show, empty on success (and without a module).
    QString InfoSetModuleName(const QString& text);
    QString InfoSetAssemblyId(const QString& text);
    QString InfoSetSerialId(const QString& text);
    // Gives the module the type the text names, with release (the one
    // selected for that type) as its release; refused without one.
    QString InfoSetModuleTypeId(const QString& text, const CAssemblyInfo* release);
    // The type ID a type text stands for (InputChecks::ModuleTypeFromText);
    // 0 for text the type Set action refuses.
    static int ModuleTypeIdFromText(const QString& text);

private:
    QString Write(IdentityText::Field field, const QString& text);

    LinkOwner& mLink;
    CCmdEngine& mEngine; // its module description is read here; exchanges go through a lease
    const ModuleAnswerState& mAnswer;
    SessionSink& mSink;
};
