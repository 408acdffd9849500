#pragma once

#include "threads/LinkOwner.h"

#include <QObject>
#include <QString>

#include <array>

class CCmdEngine;
class CSerialIF;
class ModuleAnswerState;
class SessionSink;
class StatusReadThread;

// The connected module's status registers: the page's status reads (in the
// background on the status timer, or on the owner's thread for the register
// panel), and the developer's register writes. A module that is silent,
// stays busy or trickles holds the status read's thread, never the owner's:
// the read holds a lease that gives way to every other use of the link, and
// a module that does not answer is asked again soon, so that its page comes
// back quickly once it answers. Lives on the session's thread.
class ModuleRegisters : public QObject
{
    Q_OBJECT

public:
    static constexpr int kStatusInterface = 1;
    static constexpr int kStatusDevice = 0;
    static constexpr int kStatusRegisterCount = 64;
    static constexpr int kInvalidRegisterInput = 1;
    // Every reply of a status read in the background is awaited this long at
    // most, so that a silent module is reported within a tick and this.
    static constexpr int kStatusReadTimeoutMs = 1000;
    // Pause before the next read while the module does not answer.
    static constexpr int kNotAnsweringRetryMs = 200;

    ModuleRegisters(LinkOwner& link, CCmdEngine& engine, CSerialIF& serial, const ModuleAnswerState& answer,
                    SessionSink& sink, QObject* parent = nullptr);
    // Waits for a running read (its result goes nowhere).
    ~ModuleRegisters() override;

    // Number of status registers a module of that type has (Kite-3G 15,
    // MOTH2 48, Kite-3D 16, else 0).
    static int CountOfModuleType(int moduleType);
    // Of the connected module.
    int Count() const;
    const std::array<unsigned char, kStatusRegisterCount>& Values() const { return mValues; }

    // Reads registers 0..count-1; emits StatusRegistersRead on success.
    // Refused with kNotConnected while the link is busy or the module does
    // not answer.
    int Read(int count);
    // One status timer tick on this thread: connected, no pass or update →
    // reads the registers of that module type, emits StatusRegistersRead and
    // returns true; otherwise false without touching the link.
    bool Tick(int moduleType);
    // One status timer tick off this thread: connected, nothing else on the
    // link, no read pending and a module type with status registers → starts
    // a read and returns true; otherwise false without touching the link.
    // The result arrives as StatusReadFinished (and the answer state's change
    // through the session) on this thread.
    bool StartRead(int moduleType);
    bool ReadPending() const;
    // The session closes the link or goes away: no read starts any more
    // (Stop) and what a read found is not kept for the next tick (Forget).
    void Forget() { mFresh = false; }
    void Stop();

    // Developer register write from hexadecimal texts, address 0..3F, value
    // 0..FF; kInvalidRegisterInput for other input or without a module.
    int Poke(const QString& addressText, const QString& valueText);
    // Why Poke would write nothing for that input; empty when it would write.
    QString PokeProblem(const QString& addressText, const QString& valueText) const;

signals:
    // Values() holds fresh values.
    void StatusRegistersRead();
    // A read started by StartRead ended (registers or not).
    void StatusReadFinished(bool registersRead);
    // The read that found the module answering again read its configuration
    // too (engine code of that read): the settings take it from here.
    void ConfigurationReadInBackground(int engineCode);

private:
    bool Connected() const;
    // A lease for asking the module: none (the refusal shown) while the link
    // is busy or the module does not answer.
    LinkOwner::Lease LeaseToAsk();
    void OnReadFinished();

    LinkOwner& mLink;
    CCmdEngine& mEngine; // read here; its exchanges go through a lease
    CSerialIF& mSerial;
    const ModuleAnswerState& mAnswer;
    SessionSink& mSink;
    std::array<unsigned char, kStatusRegisterCount> mValues{};

    StatusReadThread* mThread = nullptr; // a child of this
    LinkOwner::Lease mReadLease;
    bool mDropped = false; // the running read was taken back; its result goes nowhere
    int mReadModuleType = 0;
    bool mStopped = false;
    // The read that found the module answering again also read its
    // registers: the tick that follows takes them without asking again.
    bool mFresh = false;
};
