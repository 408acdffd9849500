// Text from a module or a file is shown with its control characters written
// out: an escape sequence in a module's name must not clear a terminal or
// set its title.
#include "app/ModuleHistory.h"
#include "engine/IdentityText.h"
#include "model/ShownText.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace
{

TEST(ShownTextTest, ControlCharactersAreWrittenOut)
{
    const struct
    {
        QString text;
        QString escaped;
        QString forTerminal;
    } cases[] = {
        {"KITE 3G #1", "KITE 3G #1", "KITE 3G #1"},
        {"\x1b[2J\x1b]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07", "\\x1b[2J\\x1b]0;owned\\x07"},
        {"a\rb", "a\\x0db", "a\\x0db"},
        {"line\nnext\tcol", "line\\x0anext\\x09col", "line\nnext\tcol"},
        {QString("del") + QChar(0x7f), "del\\x7f", "del\\x7f"},
        {QString("csi") + QChar(0x9b) + "2J", "csi\\u009b2J", "csi\\u009b2J"},
        {QString::fromUtf8("Grüße ✓"), QString::fromUtf8("Grüße ✓"), QString::fromUtf8("Grüße ✓")},
        {"back\\slash", "back\\slash", "back\\slash"},
    };
    // A backslash passes through unchanged, so the escaped form cannot be turned back: a typed
    // \x1b and a real escape character look the same.
    for (const auto& c : cases) {
        EXPECT_EQ(ShownText::Escaped(c.text), c.escaped);
        EXPECT_EQ(ShownText::ForTerminal(c.text), c.forTerminal);
    }
}

TEST(ShownTextTest, NamesSerialsAndHistoryAreShownEscaped)
{
    EXPECT_EQ(IdentityText::DisplayName("KG\x1b[2J"), "KG\\x1b[2J");
    EXPECT_EQ(IdentityText::EditableText("SN\x1b]0;x\x07"), "SN\\x1b]0;x\\x07");
    HistoryRecord r;
    r.serial = "KG\x1b[2J";
    r.action = "update";
    r.result = "failed";
    r.message = "bad\x1b]0;title\x07";
    // Serial and message each carry an escape character, so the line is clean of raw ones only if
    // both fields were escaped.
    const QString line = ModuleHistory::TextLine(r);
    EXPECT_FALSE(line.contains(QChar(0x1b))) << line;
    EXPECT_TRUE(line.contains("KG\\x1b[2J") && line.contains("bad\\x1b]0;title\\x07")) << line;
}

}
