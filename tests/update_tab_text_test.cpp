// What the update tab and the update's question say: version fields, the
// device header, the manufacturing prompts, the choice of type for a module
// in safe boot, and what a failed update's module holds.
#include "app/UpdateTabText.h"
#include "catalog/CAssemblyCatalog.h"
#include "model/CModuleInfo.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace
{

using namespace UpdateTabText;

// Sets nothing but the version; all other members keep their defaults, which is enough for the
// functions tested here.
CAssemblyInfo Release(int major, int minor)
{
    CAssemblyInfo release;
    release.mRelease = CVersion(major, minor);
    return release;
}

// Covers two kinds of absence: an unknown version reads "Unknown", while a false flag leaves the
// installed field empty. In the header a false flag outweighs a version and serial number that are
// known.
TEST(UpdateTabTextTest, VersionFieldsAndHeaderSayUnknownWhereNothingMatches)
{
    const CAssemblyInfo release = Release(1, 1);
    UpdateTexts t = Versions(&release, true, CVersion(1, 0));
    EXPECT_EQ(t.desired, "1.1");
    EXPECT_EQ(t.installed, "1.0");
    t = Versions(nullptr, true, CVersion::None());
    EXPECT_EQ(t.desired, "Unknown");
    EXPECT_EQ(t.installed, "Unknown");
    EXPECT_TRUE(Versions(&release, false, CVersion::None()).installed.isEmpty());

    EXPECT_EQ(DeviceHeader(true, CVersion(1, 0), "KG000003"), "Version: 1.0  Sn: KG000003");
    EXPECT_EQ(DeviceHeader(true, CVersion::None(), "KG000003"), "Version: Unknown  Sn: KG000003");
    EXPECT_EQ(DeviceHeader(false, CVersion(1, 0), "KG000003"), "Unknown Device");
}

TEST(UpdateTabTextTest, ManufacturingPromptFollowsTheStep)
{
    // A single character 0xFF stands for a name or serial number not yet written. It is not an
    // empty string, so a test for emptiness alone would take it for a real name.
    const QString erased(1, QChar(0xFF));
    CModuleInfo blank; // no application
    CModuleInfo unnamed;
    unnamed.mCncApp = CFirmwareFile{CVersion(1, 0), QString()};
    unnamed.mName = erased;
    unnamed.mSerialNumber = erased;
    // Copied from unnamed, so it keeps the application and differs only in having a name and
    // serial number.
    CModuleInfo programmed = unnamed;
    programmed.mName = "cam 1";
    programmed.mSerialNumber = "KG000003";
    // The prompt depends on the module and the step together. A module without an application at
    // step 3 falls back to step 0, whereas at step 1 it is asked for a power cycle and stays
    // there. An unnamed module moves from 0 to 2, gets no text while its serial is erased, and is
    // asked for the FPGA update once both are set. At step 3 the erased name no longer matters.
    const struct {
        const char* name;
        const CModuleInfo& module;
        int step;
        const char* text;
        int nextStep;
    } cases[] = {
        {"blank, after its first update", blank, 1, "Manufacturing - Power Cycle", 1},
        {"blank", blank, 0, "Manufacturing - First Birthday Update", 0},
        {"blank, at step 3", blank, 3, "Manufacturing - First Birthday Update", 0},
        {"no name yet", unnamed, 0, "Manufacturing - Set Info", 2},
        {"info being set, serial still erased", unnamed, 2, "", 2},
        {"info set", programmed, 2, "Manufacturing - FPGA Update", 2},
        {"done", unnamed, 3, "", 3},
        {"named", programmed, 0, "", 0},
    };
    for (const auto& c : cases) {
        // The next step comes back in the result, so the caller has to store it and pass it in
        // next time.
        const ManufacturingPrompt p = ManufacturingPromptFor(c.module, c.step);
        EXPECT_EQ(p.text, c.text) << c.name;
        EXPECT_EQ(p.step, c.nextStep) << c.name;
    }
}

TEST(UpdateTabTextTest, TypeIsOfferedOnlyForASafeBootModuleWithoutRecordAndSeveralTypes)
{
    const std::vector<int> three{1, 2, 3};
    // index is a position in the list of installed types, not a type number: type 2 in {1, 2, 3}
    // gives 1. It is -1 when nothing is chosen, which recoveryType 0 expresses, or when the choice
    // is hidden.
    const struct {
        const char* name;
        bool needsRecovery;
        bool hasRecord;
        int recoveryType;
        std::vector<int> installed;
        bool shown;
        int index;
    } cases[] = {
        {"running module", false, false, 0, three, false, -1},
        {"record says the type", true, true, 1, three, false, -1},
        {"one type installed", true, false, 1, {1}, false, -1},
        {"none chosen yet", true, false, 0, three, true, -1},
        {"chosen", true, false, 2, three, true, 1},
    };
    for (const auto& c : cases) {
        const RecoveryTypeChoice choice = RecoveryTypeChoiceFor(c.needsRecovery, c.hasRecord, c.recoveryType, c.installed);
        EXPECT_EQ(choice.shown, c.shown) << c.name;
        EXPECT_EQ(choice.index, c.index) << c.name;
        // The list is compared only when the choice is shown; for a hidden one its content is left
        // open.
        if (choice.shown)
            EXPECT_EQ(choice.types, c.installed) << c.name;
    }
}

// The last argument picks the advice: false speaks of the Update button, true of the calyx-cli
// command. The messages are compared whole, so any change of wording has to be made here as well.
TEST(UpdateTabTextTest, AfterAFailureSaysWhatTheModuleHoldsAndWhatToDo)
{
    const UpdateTexts texts{QStringLiteral("1.0"), QStringLiteral("1.1")};
    using H = HeldAfterFailure;
    EXPECT_EQ(AfterFailure("KG000003", H::NoApplication, texts, false),
              "KG000003 has no application now (the update stopped before its application ran); until then it runs "
              "its safe-boot firmware. Press Update again to finish it.");
    EXPECT_EQ(AfterFailure("KG000003", H::NoApplication, texts, true),
              "KG000003 has no application now (the update stopped before its application ran); until then it runs "
              "its safe-boot firmware. Run calyx-cli update again to finish it.");
    // With an empty serial number the sentence starts with "The module" instead.
    EXPECT_EQ(AfterFailure("", H::NotBack, texts, true),
              "The module did not answer after the update. Plug it in again (or power it off and on) and run "
              "calyx-cli update again to finish it. If it is only slow to come back from its reboot, run it with "
              "--reconnect-wait SECONDS.");
    EXPECT_EQ(AfterFailure("KG000003", H::Rebooting, texts, true),
              "KG000003 was rebooting into its new application when the update stopped. Once it answers, run "
              "calyx-cli update again to finish it.");
    // Both versions come from texts: desired 1.1 is the release the module lacks, installed 1.0
    // the one it reports.
    EXPECT_EQ(AfterFailure("KG000003", H::OtherRelease, texts, false),
              "KG000003 runs its application but does not carry release 1.1 (installed release: 1.0). Press Update "
              "again to finish it.");
    // Once the release is there, no advice to run the update again follows.
    EXPECT_EQ(AfterFailure("KG000003", H::Release, UpdateTexts{"1.1", "1.1"}, false), "KG000003 carries release 1.1.");
}

// With type 0 the note says that the type is unknown and promises no restore, even though a
// release is passed in.
TEST(UpdateTabTextTest, RecoveryNoteSaysWhatIsMissingAndWhatUpdateDoes)
{
    const CAssemblyInfo release = Release(1, 1);
    EXPECT_EQ(RecoveryNote("no application", 1, &release), "Needs recovery: no application. Update restores 1.1.");
    EXPECT_EQ(RecoveryNote("FPGA 0 erased", 1, &release), "Needs recovery: FPGA 0 erased. Update restores 1.1.");
    EXPECT_EQ(RecoveryNote("no application", 0, &release), "Needs recovery: no application; module type unknown.");
}

// The first argument picks the opening sentence, the second is the upper bound in minutes, and the
// third, when not empty, becomes the last paragraph word for word. Only fragments are compared, so
// the text between them may change freely.
TEST(UpdateTabTextTest, QuestionNamesAnOlderRelease)
{
    EXPECT_TRUE(UpdateQuestion(false, 7, QString()).startsWith("<p>Are you sure you want to update Converter firmware?"));
    EXPECT_TRUE(UpdateQuestion(false, 7, QString()).contains("up to 7 minutes"));
    EXPECT_TRUE(UpdateQuestion(true, 3, QString()).startsWith("<p>Your converter appears to be up to date."));
    EXPECT_TRUE(UpdateQuestion(false, 7, "1.2 -> 1.1 (older than the module's)").endsWith("<p>1.2 -> 1.1 (older than the module's)"));
}

}
