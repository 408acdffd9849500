#pragma once

class CModuleProtocol;

// The contents of one parameter block of the module as the program keeps them
// (a model's configuration word): read from and written to the module.
class CParamBlockIF
{
public:
    virtual ~CParamBlockIF() = default;

    // Reads the block; returns its byte count, or 0 when the read failed.
    virtual int ReadFromModule(CModuleProtocol& protocol) = 0;
    // The protocol result of the last read (0 after a successful read, or before any).
    virtual int LastReadResult() const = 0;
    // Sends the whole block; returns the protocol result (0 on success).
    virtual int WriteToModule(CModuleProtocol& protocol) = 0;
};
