// Engine status codes: translation of protocol results and the user's texts.
#include "engine/StatusCodes.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace
{

using namespace EngineStatus;

// Sends each protocol result through all five translations, because one result can mean different
// things by operation: -2 becomes -24 for a reboot but -13 elsewhere, and -9 becomes -14 for
// firmware and FPGA but -11 for the rest. Zero stays zero, and -99, which stands for an unlisted
// result, ends as -11 in every column.
TEST(EngineStatus, TranslationTablesByOperation)
{
    // Columns: protocol result, then standard, device memory, reboot, firmware, FPGA.
    const struct { int protocol; int standard, memory, reboot, firmware, fpga; } rows[] = {
        {0, 0, 0, 0, 0, 0},
        {-1, -11, -11, -11, -11, -11},
        {-2, -13, -13, -24, -13, -13},
        {-4, -10, -10, -10, -10, -10},
        {-5, -13, -13, -13, -13, -13},
        {-6, -13, -13, -13, -13, -13},
        {-7, -11, -11, -11, -13, -13},
        {-9, -11, -11, -11, -14, -14},
        {-10, -11, -11, -11, -12, -12},
        {-11, -11, -11, -11, -12, -12},
        {-12, -11, -11, -11, -11, -11},
        {-15, -11, -11, -11, -11, -11},
        {-16, -11, -18, -11, -11, -11},
        {-17, -11, -11, -11, -11, -11},
        {-19, -11, -11, -11, -11, -19},
        {-20, -11, -11, -11, -11, -25},
        {-21, -11, -11, -11, -11, -26},
        {-99, -11, -11, -11, -11, -11},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(FromStandard(r.protocol), r.standard) << r.protocol;
        EXPECT_EQ(FromDeviceMemory(r.protocol), r.memory) << r.protocol;
        EXPECT_EQ(FromReboot(r.protocol), r.reboot) << r.protocol;
        EXPECT_EQ(FromFirmware(r.protocol), r.firmware) << r.protocol;
        EXPECT_EQ(FromFpga(r.protocol), r.fpga) << r.protocol;
    }
    // A module type request gives -14 for -9, as the firmware column does, where the standard
    // column has -11.
    EXPECT_EQ(FromModuleTypeRequest(-9), -14);
    EXPECT_EQ(FromModuleTypeRequest(-4), -10);
}

TEST(EngineStatus, Texts)
{
    // Codes without a text of their own, such as -42 and the positive 7, share the wording of -10,
    // so that text alone does not identify the code.
    const struct { int code; const char* text; } rows[] = {
        {0, "Ok"}, {-1, "Unknown device"}, {-2, "Protocol mismatch"}, {-3, "Bad read of Module Type ID"},
        {-4, "No Module Type"}, {-5, "Bad Module Type"}, {-6, "No module information"}, {-7, "Not connected"},
        {-8, "Bad FPGA version"}, {-9, "Data config disabled"}, {-10, "Unknown error code"},
        {-21, "Type Support Not Installed"}, {-23, "Wrong module"}, {-42, "Unknown error code"},
        {7, "Unknown error code"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(StatusCodeText(r.code), QString::fromLatin1(r.text)) << r.code;
}

}
