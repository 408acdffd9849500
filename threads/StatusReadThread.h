#pragma once

#include <QThread>

#include <array>

class CCmdEngine;
class CSerialIF;

// Reads the connected module's status registers off the owner's thread, so
// that a module that answers slowly, stays busy or not at all holds only this
// thread. It uses the engine and its serial link exclusively while it runs;
// the owner starts no other use of them until finished() and then takes the
// result on its own thread.
class StatusReadThread : public QThread
{
    Q_OBJECT

public:
    static constexpr int kRegisterCount = 64;
    // Longest time the read rides busy replies before the module counts as
    // stuck: with the one-second tick, a module stuck in busy replies is
    // reported within 2.5 s, as a silent one is.
    static constexpr int kBusyTimeLimitMs = 1500;

    explicit StatusReadThread(QObject* parent = nullptr) : QThread(parent) {}

    // Before start(), on the owner's thread: registers 0..count-1, every
    // reply awaited at most readTimeoutCapMs (0: the link's own time-outs);
    // with readConfiguration, after a successful read also the module's
    // configuration (into the configuration blocks the engine holds; the
    // owner leaves them alone until finished()).
    void Prepare(CCmdEngine* engine, CSerialIF* link, int count, int readTimeoutCapMs,
                 bool readConfiguration = false);

    // After finished(), on the owner's thread.
    int Result() const { return mResult; }
    int Count() const { return mCount; }
    bool ReadConfiguration() const { return mReadConfiguration; }
    // Engine code of the configuration read (when it was asked for and ran).
    int ConfigurationResult() const { return mConfigurationResult; }
    const std::array<unsigned char, kRegisterCount>& Registers() const { return mRegisters; }

protected:
    void run() override;

private:
    CCmdEngine* mEngine = nullptr;
    CSerialIF* mLink = nullptr;
    int mCount = 0;
    int mReadTimeoutCapMs = 0;
    int mResult = 0;
    bool mReadConfiguration = false;
    int mConfigurationResult = 0;
    std::array<unsigned char, kRegisterCount> mRegisters{};
};
