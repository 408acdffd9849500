#pragma once

// Receives the completion fraction (0 .. 1) of a running transfer. The fraction
// is set by the thread that runs the transfer and may be read from any thread.
class CProgressIF
{
public:
    virtual ~CProgressIF() = default;
    virtual void SetProgress(float fraction) = 0;
    virtual float GetProgress() const = 0;
};
