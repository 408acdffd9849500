#pragma once

// Error report sink of the owner of the engine; the engine only keeps it.
class CErrorReportIF
{
public:
    virtual ~CErrorReportIF() = default;
};
