// The template brace check and the list cell editor's keys.
#include "client/messaging/rules/CellEditKey.h"
#include "client/messaging/rules/TemplateBraces.h"

#include <gtest/gtest.h>

using namespace hostra;

// Only text outside closed braces counts: "{称谓}{联系人}ab" gives 2, and the five fields and signs of
// the nested case leave 您好 and 再见, 4. An unclosed brace is expected with length 0.
TEST(TemplateBraces, OpenBraceAndLiteralLength)
{
    const struct {
        const char* text;
        bool open;
        int length;
    } cases[] = {
        {"", false, 0},
        {"{称谓}{联系人}ab", false, 2},
        {"{称谓}{联系人", true, 0},
        {"{称谓}{联系人}", false, 0},
        {"您好{{姓名}再见", false, 4},  // braces do not nest: the first "}" closes
        {"a}b", false, 2},             // a stray "}" counts nothing
        {"第一行\r\n第二行", false, 8},  // line breaks are literal text
    };
    for (const auto& c : cases) {
        const TemplateBraces braces = CheckTemplateBraces(QString::fromUtf8(c.text));
        EXPECT_EQ(braces.open, c.open) << c.text;
        EXPECT_EQ(braces.literalLength, c.length) << c.text;
    }
}

TEST(EditedCellText, Keys)
{
    // The key column holds either a character code or one of the kKey constants. A typed 'c'
    // arrives as "C", while pasted text keeps its case. Backspace on an empty cell must stay
    // harmless, and code 10 adds nothing although a space does.
    const struct {
        const char* cell;
        int key;
        const char* clipboard;
        const char* result;
    } cases[] = {
        {"ab", 'c', "", "abC"},
        {"", u'张', "", "张"},
        {"AB", kKeyBackspace, "", "A"},
        {"", kKeyBackspace, "", ""},
        {"AB", kKeyEsc, "", ""},
        {"AB", kKeyCtrlV, "xy 李", "ABxy 李"},
        {"AB", kKeyCtrlC, "ignored", "AB"},
        {"AB", kKeyEnter, "", "AB"},
        {"AB", kKeyTab, "", "AB"},
        {"AB", 10, "", "AB"},
        {"AB", ' ', "", "AB "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditedCellText(QString::fromUtf8(c.cell), c.key, QString::fromUtf8(c.clipboard)),
                  QString::fromUtf8(c.result))
            << c.cell << " " << c.key;
}

TEST(EditedCellText, CharactersBeyondTheBasicPlaneAreWholeCharacters)
{
    // These four UTF-8 bytes are U+1F600, which QString stores as two UTF-16 units. Backspace has
    // to remove both, or half a character would stay behind the "A".
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString typed = EditedCellText(QStringLiteral("A"), 0x1F600, QString());
    EXPECT_EQ(typed, QStringLiteral("A") + emoji);
    EXPECT_EQ(EditedCellText(typed, kKeyBackspace, QString()), QStringLiteral("A"));
}
