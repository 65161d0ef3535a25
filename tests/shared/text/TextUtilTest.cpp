#include "shared/text/TextUtil.h"

#include <gtest/gtest.h>

using namespace tavo;

TEST(TextUtil, TrimBlanks)
{
    EXPECT_EQ(TrimBlanks(QString::fromUtf8("\u3000中\r\n")), QString::fromUtf8("中"));
    EXPECT_EQ(TrimBlanks(" \t a b \r\n"), "a b");
    EXPECT_EQ(TrimBlanks(QString::fromUtf8(" \u3000 ")), "");
    EXPECT_EQ(TrimBlanks(""), "");
}

TEST(TextUtil, TrimSpacesRemovesOnlySpaces)
{
    EXPECT_EQ(TrimSpaces("  a b  "), "a b");
    EXPECT_EQ(TrimSpaces("\t a \r\n"), "\t a \r\n");
    EXPECT_EQ(TrimSpaces(QString::fromUtf8("\u3000x ")), QString::fromUtf8("\u3000x"));
    EXPECT_EQ(TrimSpaces("   "), "");
}

TEST(TextUtil, LeftTrimSpacesKeepsTheRightEnd)
{
    EXPECT_EQ(LeftTrimSpaces("  a b  "), "a b  ");
    EXPECT_EQ(LeftTrimSpaces("\t a"), "\t a");
    EXPECT_EQ(LeftTrimSpaces("   "), "");
    const QString text = "  x ";
    EXPECT_EQ(LeftTrimSpaces(QStringView(text)), QStringView(u"x "));
    EXPECT_EQ(TrimSpaces(QStringView(text)), QStringView(u"x"));
}

TEST(TextUtil, PrepareRecordValueTakesOneLineBreakOffEachEnd)
{
    const struct {
        const char* value;
        const char* stored;
    } cases[] = {
        {"  <a>1</a>  ", "<a>1</a>"},
        {"\r\n<a>1</a>\r\n", "<a>1</a>"},
        {" \r\n\r\n<a>1</a>\r\n\r\n ", "\r\n<a>1</a>\r\n"},  // one line break each
        {"\r\n  <a>1</a>", "  <a>1</a>"},                    // spaces go before the line break only
        {"\t<a>1</a>\n", "\t<a>1</a>\n"},                    // tabs and lone line feeds stay
        {"  ", ""},
        {"\r\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrepareRecordValue(QString::fromUtf8(c.value)), QString::fromUtf8(c.stored)) << c.value;
}

TEST(TextUtil, TheStoresWritersRefuseWhatWouldBreakTheTags)
{
    for (const char* name : {"房间", "a b", "a/b", "", "a:b", "a/CmdID:1", "cmdid:1", "CmdID"})
        EXPECT_TRUE(IsWritableTagName(QString::fromUtf8(name))) << name;
    // The last two: "<CmdID:1>" and "</CmdID:1>" are a reply's frame marks.
    // "/a": its opening tag "</a>" closes every element named "a".
    for (const char* name : {"a<b", "a>", "a\rb", "a\n", "/a", "/", "CmdID:1", "/CmdID:1"})
        EXPECT_FALSE(IsWritableTagName(QString::fromUtf8(name))) << name;

    const struct {
        const char* item;
        const char* key;
        const char* value;
        bool bare;
        bool writable;
    } cases[] = {
        {"客房", "101", "<房型>大床</房型>", false, true},
        {"客房", "101", "x</101><102>y", false, false},  // would close the record early
        {"客房", "101", "x</客房>", false, false},       // would close the item early
        {"", "101", "x</客房>", false, false},           // a closing tag without its opening one
        {"", "101", "<客房>x</客房>", false, true},       // no item to close
        {"客房", "K04", "note: <K05> see next", false, false},  // an opening tag left unclosed
        {"客房", "", "x</>y", true, true},               // a bare value has no key's tags
        {"客房", "", "x</客房>", true, false},
        {"客房", "1<1", "x", false, false},
        {"客<房", "101", "", false, false},
        {"客房", "101", "", false, true},
        {"客房", "客房", "x", false, false},  // the record's end would end the item
        {"客房", "客房", "", false, false},
        {"客房", "/客房", "x", false, false},  // the record's opening tag would end the item
        {"客房", "/客房", "", false, false},
        {"/客房", "客房", "x", false, false},  // the record's closing tag would open the item again
        {"客房", "/101", "x", false, false},   // "</101>" ends the record 101
        {"客房", "1/01", "x", false, true},
        // A reply's frame marks, "<CmdID:" and "</CmdID:", in a value, a key
        // or an item (as its tags would hold them), bare values too.
        {"客房", "101", "<x>1</x><CmdID:000>y</CmdID:000>", false, false},
        {"客房", "101", "<CmdID:000>", false, false},
        {"客房", "101", "x</CmdID:000>", false, false},
        {"客房", "", "<CmdID:000>y</CmdID:000>", true, false},
        {"客房", "101", "CmdID:000 <cmdid:1>y</cmdid:1>", false, true},
        {"客房", "CmdID:005", "<房型>大床</房型>", false, false},
        {"客房", "/CmdID:005", "", false, false},
        {"CmdID:005", "101", "x", false, false},
        {"/CmdID:005", "101", "x", false, false},
        {"客房:1", "101:A", "x", false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWritableRecord(QString::fromUtf8(c.item), QString::fromUtf8(c.key), QString::fromUtf8(c.value),
                                   c.bare),
                  c.writable)
            << c.item << " " << c.key << " " << c.value;
}

TEST(TextUtil, ValFollowsVbRules)
{
    struct Case { const char* text; double value; } cases[] = {
        {"123", 123},
        {"  12.5", 12.5},
        {"-3", -3},
        {"+4.5e2", 450},
        {"1.5D3", 1500},
        {"2e", 2},
        {"2e+", 2},
        {"1 2 3", 123},          // blanks inside are ignored
        {"\t7\n8", 78},
        {".5", 0.5},
        {"-.25", -0.25},
        {"1.2.3", 1.2},
        {"12abc", 12},
        {"1,000", 1},
        {"abc", 0},
        {"", 0},
        {"--1", 0},
        {"-", 0},
        {"&HFF", 255},
        {"&hffff", -1},          // 16-bit Integer
        {"&H10000", 65536},
        {"&HFFFFFFFF", -1},      // 32-bit Long
        {"&O17", 15},
        {"&o777", 511},
        {"&H", 0},
        {"&HZZ", 0},
        {"1e400", 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_DOUBLE_EQ(Val(QString::fromUtf8("１２")), 0);  // full-width digits are not digits
}

TEST(TextUtil, SanitizeFieldTextMapsOnlyAngleBrackets)
{
    EXPECT_EQ(SanitizeFieldText("<a>b</a>"), QString::fromUtf8("＜a＞b＜/a＞"));
    const QString plain = QString::fromUtf8("张三 & Room 101 / \"x\"\r\n");
    EXPECT_EQ(SanitizeFieldText(plain), plain);
}

TEST(TextUtil, IsValidTagName)
{
    // Other names with ":" stay valid; so do names that only resemble the
    // frame's (the marks are matched as the client cuts replies, exactly).
    for (const char* ok : {"姓名", "a1", "记录01", "IP地址", "A:1", "房间:101", "CmdID", "cmdid:005", "xCmdID:005",
                           "CmdID005", "CmdID：005"})
        EXPECT_TRUE(IsValidTagName(QString::fromUtf8(ok))) << ok;
    for (const char* bad : {"", "<a", "a>", "a/b", "a b", " a", "a\r\n", "a\tb", "甲\u3000乙", "CmdID:005", "CmdID:",
                            "/CmdID:005"})
        EXPECT_FALSE(IsValidTagName(QString::fromUtf8(bad))) << bad;
}

TEST(TextUtil, FrameMarksAreFoundInTextAndInTheTagsOfANames)
{
    for (const char* text : {"<CmdID:000>", "a</CmdID:1>b", "<x>1</x><CmdID:000>y</CmdID:000>", "<CmdID:"})
        EXPECT_TRUE(HoldsFrameMark(QString::fromUtf8(text))) << text;
    for (const char* text : {"", "CmdID:000", "<cmdid:000>", "< CmdID:1>", "<CmdID>", "</ CmdID:1>", "<<CmdID"})
        EXPECT_FALSE(HoldsFrameMark(QString::fromUtf8(text))) << text;
    for (const char* name : {"CmdID:5", "/CmdID:5", "CmdID:", "a<CmdID:5", "a</CmdID:"})
        EXPECT_TRUE(FormsFrameMark(QString::fromUtf8(name))) << name;
    for (const char* name : {"", "5:CmdID", "a/CmdID:5", "//CmdID:5", "CmdID", " CmdID:5"})
        EXPECT_FALSE(FormsFrameMark(QString::fromUtf8(name))) << name;
}

// An edit of a text as one splice: the marks it would leave that did not
// stand there are those across its joints and those it adds inside.
TEST(TextUtil, ASpliceAddsAFrameMarkOnlyWhereItsJointsOrItsTextMakeOne)
{
    struct Case {
        const char* what;
        const char* text;
        qsizetype position, removed;
        const char* inserted;
        bool adds;
    } cases[] = {
        {"a nested record deleted joins an opening mark", "x<<K1>z</K1>CmdID:1>", 2, 10, "", true},
        {"a nested record deleted joins a closing mark", "</<K2>z</K2>CmdID:1>", 2, 10, "", true},
        {"a deletion inside the mark's word", "<CmdIzzD:1>", 5, 2, "", true},
        {"a deletion that joins nothing", "x<<K1>z</K1>y", 2, 10, "", false},
        {"an insertion completing a mark before it", "ab<Cmd", 6, 0, "ID:1>", true},
        {"an insertion completing a mark after it", "ID:1>", 0, 0, "<Cmd", true},
        {"an insertion holding a mark", "ab", 1, 0, "<CmdID:1>", true},
        {"a mark that stood there, left alone", "<CmdID:1>abc", 10, 1, "", false},
        {"a mark that stood there, right before the joint", "<CmdID:zz", 7, 2, "", false},
        {"a mark that stood there, deleted", "a<CmdID:1>b", 1, 9, "", false},
        {"a mark deleted and another joined", "<<CmdID:1>CmdID:2>", 1, 9, "", true},
        {"a mark rewritten as it stood", "a<CmdID:1>b", 1, 9, "<CmdID:1>", false},
        {"text carried over whole with its mark", "<A>\r\n<CmdID:1>\r\n", 0, 16,
         "<B>\r\nb\r\n<A>\r\n<CmdID:1>\r\n</I>", false},
        {"text carried over with one mark more", "<A>\r\n<CmdID:1>\r\n", 0, 16, "<CmdID:1><CmdID:1>", true},
        {"an edit at the very start and end", "CmdID:1>", 0, 8, "x", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpliceAddsFrameMark(QString::fromUtf8(c.text), c.position, c.removed, QString::fromUtf8(c.inserted)),
                  c.adds)
            << c.what;
    }
}
