#pragma once

#include "engine/ParamBlockMap.h"
#include "link/CModuleProtocol.h"
#include "link/CProgressIF.h"
#include "model/CModuleInfo.h"

#include <atomic>
#include <istream>

class CAppIF;
class CAssemblyCatalog;
class CModuleTypes;
class CSerialIF;

// The one object through which the program works with the connected module:
// identification, module type selection, every module operation with its
// result translated into an engine status code, and the progress sink of
// the protocol. Not locked: driven by one thread at a time.
class CCmdEngine : public CProgressIF
{
public:
    CCmdEngine(CSerialIF* serial, CAppIF* app, CModuleTypes* moduleTypes, int moduleType);
    ~CCmdEngine() override = default;

    CCmdEngine(const CCmdEngine&) = delete;
    CCmdEngine& operator=(const CCmdEngine&) = delete;

    // The fraction kept is always within 0..1 (a NaN counts as 0).
    void SetProgress(float fraction) override { mProgressFraction.store(ClampFraction(fraction)); }
    float GetProgress() const override { return mProgressFraction.load(); }

    int Probe();
    int Identify();
    // The engine code of the exchange that ended the last identification
    // before the module was described (protocol version or module status; 0
    // when none failed), e.g. a time-out of a module that does not answer.
    int IdentifyFailure() const { return mIdentifyFailure; }
    // The module type the module reported at the last identification (0 for
    // none or safe boot), also when the program handles it as another type.
    int ReportedModuleType() const { return mReportedType; }
    int ConfigureModule(int type, CVersion release);
    void SelectModuleType(int type, CVersion release);
    void LoadAssemblyCatalog(int type, CAssemblyCatalog& catalog);
    void ReadInstalledVersions();
    // Asks the module for its status and takes its firmware versions and run
    // state into Module(); returns the protocol result (0 on success).
    int ReadModuleStatus();
    int ReadConfiguration();
    // The protocol result that ended the last configuration read: 0 when it
    // succeeded or failed without asking the module (no FPGA described).
    int ConfigurationReadFailure() const { return mConfigReadFailure; }
    // The blocks the configuration is read into and written from; kept by the
    // owner of the settings, who keeps it alive while the engine exists. The
    // engine empties it whenever it replaces the module's description. Null
    // (the start) means no block is kept.
    void SetParamBlocks(ParamBlockMap* blocks) { mParamBlocks = blocks ? blocks : &mNoParamBlocks; }
    // True when the parameter block exists; writeResult, when given, gets the
    // engine code of the write itself.
    bool WriteConfigBlock(int fpgaId, int blockId, int* writeResult = nullptr);

    int GetModuleName(QString& text);
    int SetModuleName(const QString& text);
    int SetBoardAssembly(const QString& text);
    int GetSerialNumber(QString& text);
    int SetSerialNumber(const QString& text);
    int SetReleaseVersion(int major, int minor);
    int RebootModule();
    int ReadDeviceMemory(int interface, int device, unsigned address, unsigned char* buffer, int count);
    int WriteRegister(int interface, int device, unsigned address, unsigned char value);

    int UpdateCncApp(std::istream& stream, long long size);
    int UpdateFpga(int fpgaId, std::istream& stream, unsigned size);
    int UpdateLut(int fpgaId, int lutId, std::istream& stream, unsigned size);

    // The link, the services and the module types stay owned by the caller.
    CSerialIF* Serial() const { return mSerial; }
    CAppIF* App() const { return mApp; }
    CModuleProtocol& Protocol() { return mProtocol; }
    CModuleInfo& Module() { return mModule; }
    const CModuleInfo& Module() const { return mModule; }
    // Whether the last identification found a module that is still taken as
    // connected. Read by worker threads and the owner's thread.
    bool IsConnected() const { return mConnected.load(); }
    // The owner drops the module (closed link, module gone).
    void MarkDisconnected() { mConnected = false; }
    // Whether the last configuration read succeeded.
    bool IsDataConfigEnabled() const { return mDataConfigEnabled.load(); }

private:
    static float ClampFraction(float fraction)
    {
        if (!(fraction > 0.0f))
            return 0.0f;
        return fraction > 1.0f ? 1.0f : fraction;
    }

    int WriteConfigHeader();
    int WriteDeviceMemory(int interface, int device, unsigned address, const unsigned char* data, int count);
    void ReadFpgaRevisionInto(CFpgaInfo& fpga);
    void ReadLutRevisionInto(const CFpgaInfo& fpga, CLookupTableInfo& table);
    void DropParamBlocks();

    std::atomic<float> mProgressFraction{0.0f};
    std::atomic<int> mConfigReadFailure{0};
    int mIdentifyFailure = 0;
    // The module type whose description mModule holds; -1 for none.
    int mDescribedType = -1;
    int mReportedType = 0;

    CSerialIF* mSerial;
    CAppIF* mApp;
    CModuleProtocol mProtocol;
    CModuleInfo mModule;
    CModuleTypes* mModuleTypes;
    ParamBlockMap mNoParamBlocks;
    ParamBlockMap* mParamBlocks = &mNoParamBlocks;
    // Read by worker threads and the owner's thread; written by whoever drives the engine.
    std::atomic<bool> mConnected{false};
    std::atomic<bool> mDataConfigEnabled{false};
};
