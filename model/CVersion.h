#pragma once

#include <cstdint>

// A two-byte version, major then minor. 0.0 and 255.255 both mean "no version".
struct CVersion
{
    uint8_t mMajor = 0;
    uint8_t mMinor = 0;

    constexpr CVersion() = default;
    constexpr CVersion(uint8_t major, uint8_t minor) : mMajor(major), mMinor(minor) {}

    static constexpr CVersion None() { return CVersion(255, 255); }

    constexpr bool IsNone() const { return (mMajor == 0 && mMinor == 0) || (mMajor == 255 && mMinor == 255); }
    // Ordering key: major * 256 + minor.
    constexpr uint16_t Key() const { return static_cast<uint16_t>(mMajor * 256 + mMinor); }

    friend constexpr bool operator==(CVersion a, CVersion b) { return a.mMajor == b.mMajor && a.mMinor == b.mMinor; }
    friend constexpr bool operator!=(CVersion a, CVersion b) { return !(a == b); }
};
