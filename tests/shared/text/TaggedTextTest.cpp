#include "shared/text/TaggedText.h"
#include "shared/text/TimeStamp.h"

#include <gtest/gtest.h>

using namespace tavo;

namespace {
const QString CRLF = QStringLiteral("\r\n");
}

TEST(TaggedText, GetTagValueTakesFirstElementAndNeedsClosingAfterOpening)
{
    struct Case { QString text, name, expected; } cases[] = {
        {"<a>1</a><a>2</a>", "a", "1"},
        {"</a><a>x</a>", "a", ""},                       // first closing tag lies before
        {"<a>line1\r\nline2</a>", "a", "line1\r\nline2"},  // nothing trimmed
        {"<a><b>n</b></a>", "b", "n"},
        {"<a>1</a>", " a", ""},                           // names are used exactly
        {"<a />", "a", ""},                               // self-closing is not an element
        {"<a>1", "a", ""},
        {"", "a", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetTagValue(c.text, c.name), c.expected) << c.text.toStdString();
}

TEST(TaggedText, LookupsTreatHugeTextsAsEmpty)
{
    QString text = QStringLiteral("<a>x</a>");
    text += QString(kMaxLookupLength - text.size(), QLatin1Char(' '));
    ASSERT_EQ(text.size(), 2048000);
    EXPECT_EQ(GetTagValue(text, "a"), "");
    EXPECT_EQ(ServerTag::GetNthTagValue(text, "a", 1), "");
    EXPECT_EQ(ClientTag::GetNthTagValue(text, "a", 1), "");
    EXPECT_EQ(GetTagValueUnlimited(text, "a"), "x");
    text.chop(1);
    EXPECT_EQ(GetTagValue(text, "a"), "x");
}

// One scan of a text answers every lookup as GetTagValue does, odd texts
// included: the first opening tag and the first closing tag anywhere, tags
// that a stray "<" runs into, and names that can never be a tag.
TEST(TagLookup, AnswersWhatGetTagValueAnswers)
{
    QString manyTags;  // more tags than the scan notes before the looked-up ones
    for (int i = 0; i < 2 * TagLookup::kMaxTags; ++i)
        manyTags += QStringLiteral("<t%1>v</t%1>").arg(i % 70);
    struct Case { QString text, name, expected; } cases[] = {
        {"<a>1</a><a>2</a>", "a", "1"},
        {"</a><a>x</a>", "a", ""},      // the first closing tag lies before
        {"<a></a>", "a", ""},
        {"<a>1", "a", ""},
        {"1</a>", "a", ""},
        {"<<a>x</a>", "a", "x"},        // a stray "<" before the tag
        {"<a<b>x</b>", "b", "x"},
        {"<a<b>x</b>", "a<b", ""},      // "<a<b>" is no tag of a name with "<"
        {"<a>b>x</a>b>", "a>b", "x"},   // ... nor "<a>b>" of one with ">"
        {"<a>b>x</a>b>", "a", "b>x"},
        {"<>e</>", "", "e"},            // the empty name
        {"</a>x<//a>", "/a", "x"},      // a closing tag read as an opening one
        {"<//>x<//>", "/", ""},         // "<//>" opens and closes "/"
        {"<a><b>n</b></a>", "b", "n"},
        {"<a>1</a>", " a", ""},
        {"<a />", "a", ""},
        {"<a>1</b>", "b", ""},
        {"<a>1</a>", "b", ""},
        {"no tags", "a", ""},
        {"", "a", ""},
        {manyTags + "<t3>late</t3><z>last</z>", "t3", "v"},
        {manyTags + "<z>last</z>", "z", "last"},       // found past the noted tags
        {"<z>first" + manyTags + "</z>", "z", "first" + manyTags},
        {manyTags + "</z><z>x</z>", "z", ""},
        {"</z>" + manyTags + "<z>x</z>", "z", ""},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(GetTagValue(c.text, c.name), c.expected) << c.text.left(60).toStdString();
        const TagLookup lookup(c.text);
        EXPECT_EQ(lookup.value(c.name), c.expected) << c.text.left(60).toStdString() << " / " << c.name.toStdString();
        EXPECT_EQ(lookup.value(c.name, false), c.expected) << c.text.left(60).toStdString();
        EXPECT_EQ(lookup.value(c.name), c.expected) << "asked again: " << c.text.left(60).toStdString();
    }
}

TEST(TagLookup, TreatsHugeTextsAsEmptyOnlyWhenLimited)
{
    QString text = QStringLiteral("<a>x</a>");
    text += QString(kMaxLookupLength - text.size(), QLatin1Char(' '));
    const TagLookup lookup(text);
    EXPECT_EQ(lookup.value("a"), "");
    EXPECT_EQ(lookup.value("a", false), "x");
    EXPECT_EQ(lookup.value("a"), "");
}

// Where the two families agree and where they differ on purpose.
TEST(TaggedText, SetTagValueServerAndClientDifferOnlyInRemovalAndAppending)
{
    struct Case { QString text, name, value, server, client; } cases[] = {
        // replacing: identical
        {"<a>1</a>\r\n<b>2</b>", "a", "x", "<a>x</a>\r\n<b>2</b>", "<a>x</a>\r\n<b>2</b>"},
        {"</a><a>x</a>", "a", "y", "</a><a>y</a>", "</a><a>y</a>"},
        {" <a>1</a>", "  a ", "2", " <a>2</a>", " <a>2</a>"},
        // removal: the server takes out the element, the client up to the next tag
        {"<a>1</a>\r\n<b>2</b>", "a", "", "\r\n<b>2</b>", "<b>2</b>"},
        {"<b>2</b>\r\n<a>1</a>\r\n", "a", "", "<b>2</b>\r\n\r\n", "<b>2</b>\r\n\r\n"},
        // appending to an empty text / a text without tags
        {"", "a", "1", "<a>1</a>", "<a>1</a>"},
        {"plain", "a", "1", "plain<a>1</a>", "<a>1</a>"},
        // appending to a text ending with ">"
        {"<b>2</b>", "a", "1", "<b>2</b>\r\n<a>1</a>", "<b>2</b>\r\n<a>1</a>"},
        // appending to a text ending with a line end: server appends directly,
        // client drops what follows the last ">" and adds CR LF
        {"<b>2</b>\r\n", "a", "1", "<b>2</b>\r\n<a>1</a>", "<b>2</b>\r\n<a>1</a>"},
        {"<b>2</b>\r\nrest", "a", "1", "<b>2</b>\r\nrest<a>1</a>", "<b>2</b>\r\n<a>1</a>"},
        // unchanged: no closing tag, empty name, empty value for a missing element
        {"<a>1", "a", "2", "<a>1", "<a>1"},
        {"<a>1</a>", "", "2", "<a>1</a>", "<a>1</a>"},
        {"<a>1</a>", "b", "", "<a>1</a>", "<a>1</a>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ServerTag::SetTagValue(c.text, c.name, c.value), c.server) << "server: " << c.text.toStdString();
        EXPECT_EQ(ClientTag::SetTagValue(c.text, c.name, c.value), c.client) << "client: " << c.text.toStdString();
        EXPECT_EQ(ServerTag::PutTagValue(c.text, c.name, c.value), c.server);
        EXPECT_EQ(ClientTag::PutTagValue(c.text, c.name, c.value), c.client);
    }
}

TEST(TaggedText, NthTagValueEnumeratesAndRestarts)
{
    const QString text = "<a>1</a>\r\n<a>2</a>\r\n<a>3</a>";
    TagCursor cursor;
    EXPECT_EQ(ServerTag::GetNthTagValue(text, "a", 1, cursor), "1");
    EXPECT_EQ(ServerTag::GetNthTagValue(text, "a", 3, cursor), "3");  // skip: restarts
    EXPECT_EQ(ServerTag::GetNthTagValue(text, "a", 4, cursor), "");
    EXPECT_EQ(ServerTag::GetNthTagValue(text, "a", 1, cursor), "1");
    EXPECT_EQ(ServerTag::GetNthTagValue(text, "a", 2, cursor), "2");
    EXPECT_EQ(ServerTag::GetNthTagValue(text, "a", 0, cursor), "");
    EXPECT_EQ(ServerTag::GetNthTagValue(text, "a", 2), "2");
}

TEST(TaggedText, TwoScansWithTheirOwnCursorsDoNotDisturbEachOther)
{
    const QString t1 = "<a>1</a><a>2</a><a>3</a>";
    const QString t2 = "<a>x</a><a>y</a><a>z</a>";
    TagCursor c1, c2;
    EXPECT_EQ(ServerTag::GetNthTagValue(t1, "a", 1, c1), "1");
    EXPECT_EQ(ServerTag::GetNthTagValue(t2, "a", 1, c2), "x");
    EXPECT_EQ(ServerTag::GetNthTagValue(t1, "a", 2, c1), "2");
    EXPECT_EQ(ServerTag::GetNthTagValue(t2, "a", 2, c2), "y");
    // One cursor asked about another text with the next number restarts on that text.
    EXPECT_EQ(ServerTag::GetNthTagValue(t2, "a", 3, c1), "z");
}

TEST(TaggedText, ClientNthCountsSelfClosingFormServerDoesNot)
{
    const QString text = "<a />\r\n<a>2</a>";
    TagCursor cs, cc;
    EXPECT_EQ(ServerTag::GetNthTagValue(text, "a", 1, cs), "2");
    EXPECT_EQ(ServerTag::GetNthTagValue(text, "a", 2, cs), "");
    EXPECT_EQ(ClientTag::GetNthTagValue(text, "a", 1, cc), "");
    EXPECT_EQ(ClientTag::GetNthTagValue(text, "a", 2, cc), "2");
    EXPECT_EQ(ClientTag::GetNthTagValue(text, "a", 1), "");
    EXPECT_EQ(ClientTag::GetNthTagValue(text, "a", 2), "2");
    EXPECT_EQ(ClientTag::GetNthTagValue(text, "a", 3), "");
}

TEST(TaggedText, ClientTagNamesAtTopLevel)
{
    const QString text = "<甲>1</甲>\r\n<乙><丙>2</丙></乙>\r\n</x>";
    EXPECT_EQ(ClientTag::GetTagNameAt(text, 1), "甲");
    EXPECT_EQ(ClientTag::GetTagNameAt(text, 2), "乙");
    EXPECT_EQ(ClientTag::GetTagNameAt(text, 3), "/x");
    EXPECT_EQ(ClientTag::GetTagNameAt(text, 4), "");
    EXPECT_EQ(ClientTag::GetTagNameAt("<a>1</a>", 2), "");
    EXPECT_EQ(ClientTag::GetTagNameAt("< a >1</a>", 1), "a");
}

TEST(TaggedText, ClientLines)
{
    const QString two = "one\r\ntwo";
    EXPECT_EQ(ClientTag::GetLine(two, 1), "one");
    EXPECT_EQ(ClientTag::GetLine(two, 2), "two");
    EXPECT_EQ(ClientTag::GetLine(two, 3), "");
    const QString ended = "one\r\ntwo\r\n";
    EXPECT_EQ(ClientTag::GetLine(ended, 2), "two");
    EXPECT_EQ(ClientTag::GetLine(ended, 3), "");
    EXPECT_EQ(ClientTag::GetLine(ended, 1), "one");
    EXPECT_EQ(ClientTag::GetLine(two, 2), "two");  // another text: restarts
}

TEST(TaggedText, WellFormedTextPairsEveryTag)
{
    struct Case { QString text; bool wellFormed; } cases[] = {
        {"", true},
        {"plain, a < b and c > d", true},              // "<" that opens no tag is text
        {"<a>1</a>\r\n<b><c>2</c></b>", true},
        {"<a />", true},                                 // a whole empty element
        {"<a/> <1 2> <> </ x>", true},                  // no valid names: text
        {"<a><b></a></b>", true},                        // crossed, every tag has its partner
        {"<a<b>x</b>", true},                            // "<a" is text, <b> is a tag
        {"note: <K05> see next", false},                 // an opening tag left unclosed
        {"x</a>", false},                                // a closing tag without its open partner
        {"</a><a>", false},
        {"<a>1</a><a>2", false},
        {"<a><a>1</a>", false},
        {QString(100000, QLatin1Char('<')) + ">", true},  // linear, whatever the number of "<"
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWellFormedTaggedText(c.text), c.wellFormed) << c.text.left(40).toStdString();
}

TEST(TaggedText, AppendLineAddsOneLineEnd)
{
    QString t;
    AppendLine(t, "a");
    AppendLine(t, "b\r\n");
    AppendLine(t, "");
    EXPECT_EQ(t, "a\r\nb\r\n\r\n");
}

TEST(TimeStamp, FormatsFromTheInjectedClock)
{
    SetTimeStampSource([] { return QDateTime(QDate(2024, 3, 7), QTime(9, 5, 4, 996)); });
    EXPECT_EQ(MakeTimeStamp(), "240307090504");
    EXPECT_EQ(GetTimeStamp(), "09:05:04.99");
    EXPECT_EQ(GetTimeStamp(QTime(23, 0, 1, 5)), "23:00:01.00");
    SetTimeStampSource({});
    EXPECT_EQ(MakeTimeStamp().size(), 12);
}
