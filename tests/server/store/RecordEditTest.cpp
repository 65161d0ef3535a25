// The record edit on texts alone: no file, no store.
#include "server/store/RecordEdit.h"
#include "shared/text/TextUtil.h"
#include "shared/text/WireCodec.h"

#include <gtest/gtest.h>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tavo {
namespace {

const QString kRooms = QStringLiteral(
    "<库说明>\r\n</库说明>\r\n"
    "<客房>\r\n<101>\r\n<房型>标准</房型>\r\n</101>\r\n<102>\r\n<房型>套房</房型>\r\n</102>\r\n</客房>\r\n"
    "<早餐>\r\n<101>\r\n<份数>2</份数>\r\n</101>\r\n</早餐>\r\n");

struct Edited {
    RecordEdit edit;
    QString text;  // the text with the splice applied
};

Edited Edit(const QString& text, const QString& item, const QString& key, const QString& value,
            RecordEditMode mode = RecordEditMode::Set, int step = 2)
{
    const StoreText st(text);
    Edited e{EditRecord(st, item, key, value, mode, step), {}};
    e.text = e.edit.ok() ? ApplySplice(text, e.edit.splice) : text;
    return e;
}

TEST(RecordEdit, EachWriteIsOneSpliceOfTheText)
{
    const QString room = QStringLiteral("客房");
    struct Case {
        const char* what;
        QString item, key, value;
        RecordEditMode mode;
        RecordOutcome outcome;
        QString previous;
        QString text;
    } cases[] = {
        {"new record goes first in its item", room, QStringLiteral("103"), QStringLiteral(" \r\nabc\r\n "), RecordEditMode::Set,
         RecordOutcome::Created, {},
         QStringLiteral("<库说明>\r\n</库说明>\r\n<客房>\r\n<103>\r\nabc\r\n</103>\r\n<101>\r\n<房型>标准</房型>\r\n</101>\r\n"
                        "<102>\r\n<房型>套房</房型>\r\n</102>\r\n</客房>\r\n<早餐>\r\n<101>\r\n<份数>2</份数>\r\n</101>\r\n</早餐>\r\n")},
        {"a replaced record keeps its place", room, QStringLiteral("102"), QStringLiteral("<房型>大床</房型>"), RecordEditMode::Set,
         RecordOutcome::Replaced, QStringLiteral("\r\n<房型>套房</房型>\r\n"),
         QStringLiteral("<库说明>\r\n</库说明>\r\n<客房>\r\n<101>\r\n<房型>标准</房型>\r\n</101>\r\n"
                        "<102>\r\n<房型>大床</房型>\r\n</102>\r\n</客房>\r\n<早餐>\r\n<101>\r\n<份数>2</份数>\r\n</101>\r\n</早餐>\r\n")},
        {"an empty value deletes", room, QStringLiteral("101"), QString(), RecordEditMode::Set, RecordOutcome::Deleted,
         QStringLiteral("\r\n<房型>标准</房型>\r\n"),
         QStringLiteral("<库说明>\r\n</库说明>\r\n<客房>\r\n<102>\r\n<房型>套房</房型>\r\n</102>\r\n</客房>\r\n"
                        "<早餐>\r\n<101>\r\n<份数>2</份数>\r\n</101>\r\n</早餐>\r\n")},
        {"a missing item is appended, its record indented", QStringLiteral("新"), QStringLiteral("1"), QStringLiteral("x"),
         RecordEditMode::Set, RecordOutcome::ItemCreated, {}, kRooms + QStringLiteral("<新>\r\n  <1>\r\nx\r\n  </1>\r\n</新>\r\n")},
        {"the whole-item form replaces the item in place", QString(), room, QStringLiteral("<9>\r\nx\r\n</9>"),
         RecordEditMode::Set, RecordOutcome::Replaced,
         QStringLiteral("\r\n<101>\r\n<房型>标准</房型>\r\n</101>\r\n<102>\r\n<房型>套房</房型>\r\n</102>\r\n"),
         QStringLiteral("<库说明>\r\n</库说明>\r\n<客房>\r\n<9>\r\nx\r\n</9>\r\n</客房>\r\n"
                        "<早餐>\r\n<101>\r\n<份数>2</份数>\r\n</101>\r\n</早餐>\r\n")},
        {"a bare value opens the item", QStringLiteral("早餐"), QString(), QStringLiteral("<注>x</注>"), RecordEditMode::Create,
         RecordOutcome::Replaced, {},
         QStringLiteral("<库说明>\r\n</库说明>\r\n<客房>\r\n<101>\r\n<房型>标准</房型>\r\n</101>\r\n<102>\r\n<房型>套房</房型>\r\n</102>\r\n"
                        "</客房>\r\n<早餐>\r\n<注>x</注>\r\n<101>\r\n<份数>2</份数>\r\n</101>\r\n</早餐>\r\n")},
        {"a bare value without item ends the text", QString(), QString(), QStringLiteral("tail"), RecordEditMode::Create,
         RecordOutcome::Replaced, {}, kRooms + QStringLiteral("tail\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Edited e = Edit(kRooms, c.item, c.key, c.value, c.mode);
        ASSERT_TRUE(e.edit.ok());
        EXPECT_EQ(e.edit.outcome, c.outcome);
        EXPECT_EQ(e.edit.previous, c.previous);
        EXPECT_EQ(e.text, c.text);
        EXPECT_TRUE(e.edit.changes(kRooms));
    }
}

TEST(RecordEdit, WritingWhatIsThereChangesNothing)
{
    const QString text = QStringLiteral("<客房>\r\n<101>\r\nx\r\n</101>\r\n</客房>\r\n");
    const Edited same = Edit(text, QStringLiteral("客房"), QStringLiteral("101"), QStringLiteral("x"));
    EXPECT_EQ(same.edit.outcome, RecordOutcome::Replaced);
    EXPECT_FALSE(same.edit.changes(text));
    EXPECT_EQ(same.text, text);
    // Deleting a key the item does not hold: nothing to do either.
    EXPECT_FALSE(Edit(text, QStringLiteral("客房"), QStringLiteral("9"), QString()).edit.changes(text));
}

TEST(RecordEdit, AnItemWithoutClosingTagIsClosedAtTheEnd)
{
    const QString text = QStringLiteral("<客房>\r\n<101>\r\na\r\n</101>\r\n");
    const Edited e = Edit(text, QStringLiteral("客房"), QStringLiteral("102"), QStringLiteral("b"));
    EXPECT_EQ(e.edit.outcome, RecordOutcome::ItemCreated);
    EXPECT_EQ(e.text, QStringLiteral("<客房>\r\n<102>\r\nb\r\n</102>\r\n<101>\r\na\r\n</101>\r\n</客房>\r\n"));
}

TEST(RecordEdit, ValuesThatAreNotWellFormedAreRefused)
{
    const QString room = QStringLiteral("客房");
    const QString key = QStringLiteral("101");
    struct Case {
        const char* value;
        bool refused;
    } cases[] = {
        {"note: <K05> see next", true},          // an opening tag left unclosed
        {"a</K05>b", true},                      // a closing tag without an open partner
        {"<a><b></a>", true},
        {"<a>1</a><a>2", true},
        {"</b><b>", true},
        {"<a>x</a>\r\n<b><c>y</c></b>", false},
        {"<a />", false},                        // a whole empty element
        {"a < b, c > d", false},                 // "<" that opens no tag is text
        {"<1 2>", false},
        {"<>", false},
        {"<a/>", false},
        {"<a><b></a></b>", false},               // crossed, but every tag has its partner
        {"plain", false},
    };
    for (const Case& c : cases) {
        const QString value = QString::fromUtf8(c.value);
        const StoreError expected = c.refused ? StoreError::Refused : StoreError::None;
        EXPECT_EQ(CheckRecordEdit(room, key, value, RecordEditMode::Set), expected) << c.value;
        EXPECT_EQ(Edit(kRooms, room, key, value).edit.error, expected) << c.value;
        EXPECT_EQ(CheckRecordEdit(room, QString(), value, RecordEditMode::Create), expected) << c.value;
    }
    // Names and values that would close the record or the item early.
    EXPECT_EQ(CheckRecordEdit(QStringLiteral("a<b"), key, QStringLiteral("v"), RecordEditMode::Set), StoreError::Refused);
    EXPECT_EQ(CheckRecordEdit(room, QStringLiteral("k\n1"), QStringLiteral("v"), RecordEditMode::Set), StoreError::Refused);
    EXPECT_EQ(CheckRecordEdit(room, key, QStringLiteral("<101>x</101>"), RecordEditMode::Set), StoreError::Refused);
    EXPECT_EQ(CheckRecordEdit(room, key, QStringLiteral("<客房>x</客房>"), RecordEditMode::Set), StoreError::Refused);
    EXPECT_EQ(CheckRecordEdit(room, key, QString(), RecordEditMode::Set), StoreError::None);
}

// A character GBK lacks (here U+FFFD, what an undefined byte pair arrives
// as) is stored as "?": the checks must hold for the stored text, or a
// value's tag completes the record's or the item's closing tag in the file.
TEST(RecordEdit, AQuestionMarkStoredForALackingCharacterCannotCloseTheRecordOrTheItem)
{
    const QString lacking = QStringLiteral("\uFFFD");
    const QString text = QStringLiteral("<房?>\r\n<1>\r\nv\r\n</1>\r\n</房?>\r\n");
    const QString item = QStringLiteral("房?");
    // Stored first in the item, "</房?>" would end it before the record 1.
    const QString itemTags = QStringLiteral("<房%1>z</房%1>").arg(lacking);
    EXPECT_EQ(CheckRecordEdit(item, QStringLiteral("2"), itemTags, RecordEditMode::Set), StoreError::Refused);
    EXPECT_EQ(Edit(text, item, QStringLiteral("2"), itemTags).edit.error, StoreError::Refused);
    // The record's own closing tag, from the value's side and from the key's.
    EXPECT_EQ(Edit(text, item, QStringLiteral("a?"), QStringLiteral("<a%1>z</a%1>").arg(lacking)).edit.error,
              StoreError::Refused);
    EXPECT_EQ(Edit(text, item, QStringLiteral("a") + lacking, QStringLiteral("<a?>z</a?>")).edit.error,
              StoreError::Refused);

    // Lacking characters that close nothing are written as before, "?" in their place.
    const Edited fine = Edit(text, item, QStringLiteral("a") + lacking, QStringLiteral("<b%1>z</b%1>").arg(lacking));
    ASSERT_TRUE(fine.edit.ok());
    EXPECT_EQ(DecodeGbk(EncodeWireText(fine.text)),
              QStringLiteral("<房?>\r\n<a?>\r\n<b?>z</b?>\r\n</a?>\r\n<1>\r\nv\r\n</1>\r\n</房?>\r\n"));
}

// The fault the refusal prevents: a value holding the opening tag of a later
// key made the next write of that key rewrite the earlier record.
TEST(RecordEdit, AnUnclosedTagInAValueCannotMakeALaterWriteDestroyARecord)
{
    QString text = QStringLiteral("<笔记>\r\n</笔记>\r\n");
    const QString item = QStringLiteral("笔记");
    EXPECT_EQ(Edit(text, item, QStringLiteral("K04"), QStringLiteral("note: <K05> see next")).edit.error, StoreError::Refused);
    text = Edit(text, item, QStringLiteral("K04"), QStringLiteral("note: K05 see next")).text;
    const Edited five = Edit(text, item, QStringLiteral("K05"), QStringLiteral("five"));
    EXPECT_EQ(five.edit.outcome, RecordOutcome::Created);
    EXPECT_EQ(five.text, QStringLiteral("<笔记>\r\n<K05>\r\nfive\r\n</K05>\r\n<K04>\r\nnote: K05 see next\r\n</K04>\r\n</笔记>\r\n"));

    // A file that already holds such a value is edited as before.
    const QString damaged = QStringLiteral("<笔记>\r\n<K04>\r\nnote: <K05> see next\r\n</K04>\r\n</笔记>\r\n");
    const Edited old = Edit(damaged, item, QStringLiteral("K05"), QStringLiteral("five"));
    ASSERT_TRUE(old.edit.ok());
    EXPECT_EQ(old.text, QStringLiteral("<笔记>\r\n<K04>\r\nnote: <K05>\r\nfive\r\n</K05>\r\n see next\r\n</K04>\r\n</笔记>\r\n"));
}

// A name starting with "/" has a closing tag for its opening tag: a key
// "/客房" written first in its item closed the item there, leaving the item's
// records outside it (and every later write of the key added another); a
// key "/101" was found at the end of the record 101 and rewrote it; a key
// "客房" in an item "/客房" reopened the item. All are refused, deletions
// too, and change nothing.
TEST(RecordEdit, ANameWhoseOpeningTagIsAClosingTagIsRefused)
{
    const QString slashRoom = QStringLiteral("/客房");
    const QString reopened = QStringLiteral("</客房>\r\n<1>\r\nv\r\n</1>\r\n<//客房>\r\n");
    const struct {
        const char* what;
        QString text, item, key;
    } cases[] = {
        {"the item's closing tag", kRooms, QStringLiteral("客房"), slashRoom},
        {"the item's closing tag, the item absent", QStringLiteral("<早餐>\r\n</早餐>\r\n"), QStringLiteral("客房"), slashRoom},
        {"another record's closing tag", kRooms, QStringLiteral("客房"), QStringLiteral("/101")},
        {"another record's closing tag, no item", kRooms, QString(), QStringLiteral("/101")},
        {"an item named so", reopened, slashRoom, QStringLiteral("客房")},
        {"an item named so, its records elsewhere", kRooms, QStringLiteral("/101"), QStringLiteral("9")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const RecordEditMode mode : {RecordEditMode::Set, RecordEditMode::Create}) {
            for (const QString& value : {QStringLiteral("x"), QString()}) {
                const Edited e = Edit(c.text, c.item, c.key, value, mode);
                EXPECT_EQ(e.edit.error, StoreError::Refused);
                EXPECT_EQ(e.text, c.text);
            }
        }
    }
    // A "/" inside a name is no tag's end: such a record is written.
    const Edited inside = Edit(kRooms, QStringLiteral("客房"), QStringLiteral("1/01"), QStringLiteral("x"));
    ASSERT_TRUE(inside.edit.ok());
    EXPECT_EQ(inside.edit.outcome, RecordOutcome::Created);
}

// A value may hold the pieces of a reply's frame mark around a record of
// its own: the store finds that record first (also without an item, and as
// an item's name), and deleting it would join the pieces into a mark in the
// file. Every such edit is refused and leaves the text as it was; an edit
// whose joints make no mark goes through, also in a file that holds a mark
// from before.
TEST(RecordEdit, AnEditWhoseJointsWouldFormAFrameMarkIsRefused)
{
    const QString item = QStringLiteral("结账号信息");
    const QString value = QStringLiteral(
        "x<<K1>z</K1>CmdID:001><SUCCESS>\r\n记录比较替换成功\r\n</SUCCESS><<K2>z</K2>/CmdID:001>");
    const Edited written = Edit(QStringLiteral("<库说明>\r\n</库说明>\r\n<结账号信息>\r\n</结账号信息>\r\n"), item,
                                QStringLiteral("F1"), value);
    ASSERT_TRUE(written.edit.ok());  // the value itself holds no mark
    const QString text = written.text;
    ASSERT_FALSE(HoldsFrameMark(text));

    struct Case {
        const char* what;
        QString item, key, value;
        RecordEditMode mode;
    } refused[] = {
        {"the first piece's record deleted", item, QStringLiteral("K1"), QString(), RecordEditMode::Set},
        {"the second piece's record deleted", item, QStringLiteral("K2"), QString(), RecordEditMode::Set},
        {"deleted without an item", QString(), QStringLiteral("K1"), QString(), RecordEditMode::Set},
        {"deleted as 创建记录 with an empty value", item, QStringLiteral("K2"), QString(), RecordEditMode::Create},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        const Edited e = Edit(text, c.item, c.key, c.value, c.mode);
        EXPECT_EQ(e.edit.error, StoreError::Refused);
        EXPECT_EQ(e.edit.splice.removed, 0);
        EXPECT_TRUE(e.edit.splice.inserted.isEmpty());
        EXPECT_EQ(e.text, text);
    }

    // Joints that make no mark: the nested record written over, the record
    // holding the pieces deleted whole.
    const Edited over = Edit(text, item, QStringLiteral("K1"), QStringLiteral("w"));
    ASSERT_TRUE(over.edit.ok());
    EXPECT_FALSE(HoldsFrameMark(over.text));
    const Edited gone = Edit(text, item, QStringLiteral("F1"), QString());
    ASSERT_TRUE(gone.edit.ok());
    EXPECT_EQ(gone.text, QStringLiteral("<库说明>\r\n</库说明>\r\n<结账号信息>\r\n</结账号信息>\r\n"));

    // A file that holds a mark already (stored before marks were refused):
    // other edits go through, the mark's record may be deleted, but no joint
    // may make a second one.
    const QString marked = QStringLiteral("<项>\r\n<A>\r\n<CmdID:002>\r\n</A>\r\n<B>\r\na<<C>c</C>CmdID:3>\r\n</B>\r\n</项>\r\n");
    const QString it = QStringLiteral("项");
    EXPECT_TRUE(Edit(marked, it, QStringLiteral("D"), QStringLiteral("d")).edit.ok());
    const Edited noMark = Edit(marked, it, QStringLiteral("A"), QString());
    ASSERT_TRUE(noMark.edit.ok());
    EXPECT_FALSE(HoldsFrameMark(noMark.text));
    EXPECT_EQ(Edit(marked, it, QStringLiteral("C"), QString()).edit.error, StoreError::Refused);

    // An item without its closing tag: the record written goes before the
    // rest, which is carried over whole with its mark, and the item closed.
    const QString unclosed = QStringLiteral("<项>\r\n<A>\r\n<CmdID:002>\r\n</A>\r\n");
    const Edited closed = Edit(unclosed, it, QStringLiteral("B"), QStringLiteral("b"));
    ASSERT_TRUE(closed.edit.ok());
    EXPECT_EQ(closed.edit.outcome, RecordOutcome::ItemCreated);
    EXPECT_EQ(closed.text, QStringLiteral("<项>\r\n<B>\r\nb\r\n</B>\r\n<A>\r\n<CmdID:002>\r\n</A>\r\n</项>\r\n"));
}

TEST(RecordEdit, IndentTagLineFollowsTheDepth)
{
    int depth = 0;
    EXPECT_EQ(IndentTagLine(depth, QStringLiteral("  <a>"), 3), QStringLiteral("<a>"));
    EXPECT_EQ(IndentTagLine(depth, QStringLiteral("<b>x</b>"), 3), QStringLiteral("   <b>x</b>"));
    EXPECT_EQ(IndentTagLine(depth, QStringLiteral("</a>"), 3), QStringLiteral("</a>"));
    EXPECT_EQ(depth, 0);
    for (const auto& [setting, step] : {std::pair{"2", 2}, {"11", 4}, {"-1", 0}, {"x", 0}, {"2.6", 3}})
        EXPECT_EQ(IndentStepOf(QString::fromUtf8(setting)), step) << setting;
}

}  // namespace
}  // namespace tavo
