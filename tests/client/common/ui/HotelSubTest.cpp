// HotelSub over the in-memory store: pinyin initials and their table, the
// quick-phrase helpers with the picker, the key filters, recent lists and
// the safe claim of a record number.
#include "tests/support/GridTestSupport.h"

#include "tests/support/FakeRvlStore.h"
#include "client/common/ui/FastKeyin.h"
#include "client/common/ui/HotelSub.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "tests/support/RecordingMessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::test;

namespace {

// Runs the text helpers over tables of inputs and expected results, then drives the phrase picker
// through real key events and the two saving helpers against a scripted store. A phrase line reads
// text,number,initials; a combo box shows the text and carries the number in its tag. The picker
// is one instance shared by all tests, so those that fill it directly clear it first. The store
// tests prepare records or replies, make one call, then read back the records, the requests sent,
// the messages and the log.
const QStringList kPhrases = {QStringLiteral("标准间,01,BZJ"), QStringLiteral("豪华间,02,HHJ"),
                              QStringLiteral("标准套,03,BZT")};

// The key code is 0, so a handler can only go by the text. sendEvent delivers at once, and the
// effect is there when this returns.
void TypeInto(QWidget* target, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
}

}  // namespace

TEST(PinyinInitials, NamesAndCodesOutsideTheTable)
{
    EXPECT_EQ(GetPinyinInitials(QStringLiteral("李四")), QStringLiteral("LS"));
    EXPECT_EQ(GetPinyinInitials(QStringLiteral("刘房101")), QStringLiteral("LF101"));
    // Characters the table does not cover, such as 〇 or a full-width comma, come back as Z and are
    // not dropped. ASCII passes through as it is, without a change of case.
    EXPECT_EQ(GetPinyinInitials(QStringLiteral("〇")), QStringLiteral("Z"));
    EXPECT_EQ(GetPinyinInitials(QStringLiteral("，")), QStringLiteral("Z"));
    EXPECT_EQ(GetPinyinInitials(QStringLiteral("abc张")), QStringLiteral("abcZ"));
}

TEST(PinyinInitials, TableShape)
{
    const QString& table = GetPinyinTable();
    // Rows of 96 cells, 94 for the codes and two blanks, one row for each lead byte from B0 to F7.
    // The last row has no blanks: 71 * 96 + 94 = 6910.
    ASSERT_EQ(table.size(), 6910);
    // p counts from 1, so p = 95 is the first blank of the first row, at index 94. The last pass
    // is p = 6815, in the 71st row.
    for (int p = 95; p <= 6910; p += 96) {
        EXPECT_EQ(table.at(p - 1), u' ') << p;
        if (p + 1 <= 6910)
            EXPECT_EQ(table.at(p), u' ') << p + 1;
    }
    // The first code of each letter in the part of GB2312 that is ordered by pinyin. I, U and V
    // are absent because no pinyin syllable begins with them.
    const struct {
        char letter;
        int code;
    } runs[] = {{'A', 0xB0A1}, {'B', 0xB0C5}, {'C', 0xB2C1}, {'D', 0xB4EE}, {'E', 0xB6EA}, {'F', 0xB7A2},
                {'G', 0xB8C1}, {'H', 0xB9FE}, {'J', 0xBBF7}, {'K', 0xBFA6}, {'L', 0xC0AC}, {'M', 0xC2E8},
                {'N', 0xC4C3}, {'O', 0xC5B6}, {'P', 0xC5BE}, {'Q', 0xC6DA}, {'R', 0xC8BB}, {'S', 0xC8F6},
                {'T', 0xCBFA}, {'W', 0xCDDA}, {'X', 0xCEF4}, {'Y', 0xD1B9}, {'Z', 0xD4D1}};
    // The lead byte picks the row and the trail byte the cell: B2C1 gives 2 * 96 + 0x20 = 224.
    auto at = [&](int code) { return table.at(((code >> 8) - 0xB0) * 96 + (code & 0xFF) - 0xA1); };
    char previous = 0;
    for (const auto& run : runs) {
        EXPECT_EQ(at(run.code), QChar(run.letter)) << std::hex << run.code;
        // The code before each run start belongs to the previous run (or is a
        // row-end blank).
        const int before = (run.code & 0xFF) == 0xA1 ? run.code - 0x100 + 0x5D : run.code - 1;
        // A has no run before it, and its preceding code would give an index below 0, so the first
        // pass has to skip this check.
        if (previous)
            EXPECT_EQ(at(before), QChar(previous)) << std::hex << run.code;
        previous = run.letter;
    }
    // The last character in pinyin order; the cells after it in this row have no character and
    // stay blank.
    EXPECT_EQ(at(0xD7F9), u'Z');
    EXPECT_EQ(at(0xD7FA), u' ');
    const QString rowD8 = QStringLiteral("CJWGNSPGCGNE Y BTYYZDXYKYGT JNNJQMBSGZSCYJSYY PGKBZGY YWYKGK");
    // From lead byte D8 on, GB2312 orders characters by radical, so the letters no longer form
    // runs and a stretch is compared literally. The row starts at 40 * 96 = 3840.
    EXPECT_EQ(table.mid((0xD8 - 0xB0) * 96, rowD8.size()), rowD8);
    EXPECT_TRUE(table.endsWith(QStringLiteral("CAFYWYXQHZ")));
}

// The first two commas split the line and the third part takes all the rest, so JA,B stays whole.
// Without a comma the first part keeps the caller's value, while the other two are cleared.
TEST(SplitKeyEntry, Table)
{
    const struct {
        QString line, p1, p2, p3;
    } cases[] = {
        {QStringLiteral("标准间,01,BZJ"), QStringLiteral("标准间"), QStringLiteral("01"), QStringLiteral("BZJ")},
        {QStringLiteral("甲,01,JA,B"), QStringLiteral("甲"), QStringLiteral("01"), QStringLiteral("JA,B")},
        {QStringLiteral("乙,02"), QStringLiteral("乙"), QStringLiteral("02"), QString()},
        {QStringLiteral(",,"), QString(), QString(), QString()},
        {QStringLiteral("无逗号"), QStringLiteral("旧"), QString(), QString()},
    };
    for (const auto& c : cases) {
        // Old values in all three show which ones a call overwrites and which it leaves.
        QString p1 = QStringLiteral("旧"), p2 = QStringLiteral("x"), p3 = QStringLiteral("y");
        SplitKeyEntry(c.line, p1, p2, p3);
        EXPECT_EQ(p1, c.p1) << c.line.toStdString();
        EXPECT_EQ(p2, c.p2) << c.line.toStdString();
        EXPECT_EQ(p3, c.p3) << c.line.toStdString();
    }
}

// A full phrase line becomes its text, with the number in the tag. A text with a comma that
// matches no phrase clears both. A text without a comma is free input and leaves text and tag
// alone.
TEST(ResolveComboEntry, Table)
{
    const struct {
        QString text, wantText, wantTag;
    } cases[] = {
        {QStringLiteral("豪华间,02,HHJ"), QStringLiteral("豪华间"), QStringLiteral("02")},
        {QStringLiteral("豪华,99"), QString(), QString()},
        {QStringLiteral("随便写"), QStringLiteral("随便写"), QStringLiteral("旧")},
    };
    for (const auto& c : cases) {
        QComboBox combo;
        combo.setEditable(true);
        combo.addItems(kPhrases);
        combo.setEditText(c.text);
        SetComboTag(&combo, QStringLiteral("旧"));
        ResolveComboEntry(&combo);
        EXPECT_EQ(combo.currentText(), c.wantText) << c.text.toStdString();
        EXPECT_EQ(ComboTag(&combo), c.wantTag) << c.text.toStdString();
    }
}

// True means the key is to be swallowed. Control keys pass, a full-width digit does not, and of
// several characters typed at once every one must be allowed: 12 passes and 1a is refused whole.
TEST(KeyFilters, Table)
{
    const struct {
        QString typed;
        bool digitsSwallow, numberSwallow;
    } cases[] = {
        {QStringLiteral("7"), false, false},  {QStringLiteral("."), true, false},
        {QStringLiteral("\b"), false, false}, {QStringLiteral("\r"), false, false},
        {QStringLiteral("\n"), false, false}, {QStringLiteral("a"), true, true},
        {QStringLiteral("-"), true, true},    {QStringLiteral("１"), true, true},
        {QStringLiteral("12"), false, false}, {QStringLiteral("1a"), true, true},
        {QStringLiteral("五"), true, true},   {QString(), false, false},
    };
    for (const auto& c : cases) {
        QLineEdit box(QStringLiteral("123"));
        EXPECT_EQ(KeyDigitsOnly(c.typed, &box), c.digitsSwallow) << c.typed.toStdString();
        EXPECT_EQ(KeyNumberOnly(c.typed, &box), c.numberSwallow) << c.typed.toStdString();
        // The filters only judge the key; adding it to the box is left to the box itself.
        EXPECT_EQ(box.text(), QStringLiteral("123"));
    }
    QLineEdit box(QStringLiteral("1.2.3"));
    // The decision rests on the key alone, not on the dots already in the box.
    EXPECT_FALSE(KeyNumberOnly(QStringLiteral("."), &box));
    // Escape passes both filters but empties the box on the way.
    EXPECT_FALSE(KeyDigitsOnly(QStringLiteral("\x1b"), &box));
    EXPECT_TRUE(box.text().isEmpty());
    box.setText(QStringLiteral("9"));
    EXPECT_FALSE(KeyNumberOnly(QStringLiteral("\x1b"), &box));
    EXPECT_TRUE(box.text().isEmpty());
}

TEST(QuickKeyIn, PickerNarrowsAndTakesTheSingleLine)
{
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems(kPhrases);
    combo.setEditText(QStringLiteral("BZ"));

    fast_keyin& picker = fast_keyin::Instance();
    QStringList shown;
    bool visible = false;
    // QuickKeyIn blocks in the picker's loop, so the typing has to be queued beforehand; it runs
    // once that loop is turning. J extends BZ to BZJ, which leaves one line, and the picker closes
    // by itself.
    QTimer::singleShot(0, [&] {
        shown = picker.Lines();
        visible = picker.isVisible();
        TypeInto(picker.lst(), QStringLiteral("J"));
    });
    // If the picker does not close, it is hidden after three seconds and the checks below fail
    // instead of the run hanging.
    QTimer guard;  // never leave a test hanging in the modal loop
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { picker.hide(); });
    guard.start(3000);

    int key = 13;
    QuickKeyIn(key, &combo);
    EXPECT_EQ(key, 13);
    EXPECT_TRUE(visible);
    // BZ begins the initials of the first and third phrases, BZJ and BZT, but not HHJ.
    EXPECT_EQ(shown, QStringList({kPhrases.at(0), kPhrases.at(2)}));
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.Lines(), QStringList{kPhrases.at(0)});
    EXPECT_EQ(combo.currentText(), QStringLiteral("标准间"));
    // A line taken through the picker leaves the tag empty, unlike the exact text in the next
    // test, which sets it to the number.
    EXPECT_TRUE(ComboTag(&combo).isEmpty());
}

TEST(QuickKeyIn, KeysAndExactTexts)
{
    QWidget form;
    auto* combo = new QComboBox(&form);
    combo->setEditable(true);
    combo->addItems(kPhrases);
    auto* next = new QLineEdit(&form);
    form.show();
    // Focus can only move in an active window, and the check on the next box depends on that.
    QApplication::setActiveWindow(&form);
    combo->setFocus();
    ASSERT_TRUE(combo->hasFocus());

    SetComboTag(combo, QStringLiteral("09"));
    int key = 'b';
    QuickKeyIn(key, combo);
    // A letter is turned into its capital in the caller's variable, and the old number in the tag
    // is dropped.
    EXPECT_EQ(key, 'B');
    EXPECT_TRUE(ComboTag(combo).isEmpty());

    combo->setEditText(QStringLiteral("豪华间"));
    key = 13;
    QuickKeyIn(key, combo);
    EXPECT_EQ(key, 13);
    // Enter on a text equal to a phrase needs no picker: the number goes into the tag and focus
    // moves to the next box.
    EXPECT_EQ(ComboTag(combo), QStringLiteral("02"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("豪华间"));
    EXPECT_TRUE(next->hasFocus());

    // One line whose number begins with the text is taken without the picker.
    combo->setEditText(QStringLiteral("03"));
    key = 13;
    QuickKeyIn(key, combo);
    EXPECT_EQ(combo->currentText(), QStringLiteral("标准套"));

    // No line: the box stays as typed.
    combo->setEditText(QStringLiteral("XY"));
    key = 13;
    QuickKeyIn(key, combo);
    EXPECT_EQ(combo->currentText(), QStringLiteral("XY"));

    key = 27;
    QuickKeyIn(key, combo);
    // Escape is used up here, so the key is set to 0 and the box is emptied; Enter stays 13 in the
    // cases above.
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(combo->currentText().isEmpty());
}

TEST(FastKeyin, DigitsAndLettersFollowTheFirstFilter)
{
    fast_keyin& picker = fast_keyin::Instance();
    // Changing a filter narrows the list at once, so the filters are emptied before the new lines
    // go in.
    picker.key_in()->clear();
    picker.Key_code()->clear();
    picker.lst()->clear();
    picker.lst()->addItems({QStringLiteral("一,11,YA"), QStringLiteral("二,12,EA"), QStringLiteral("三,1A,SA"),
                            QStringLiteral("四,2,SI")});
    picker.SetTag(QString());
    // The first key decides which filter is used. A digit picks the number filter, which keeps 11,
    // 12 and 1A and drops 2.
    EXPECT_FALSE(picker.lst_KeyPress(QStringLiteral("1")));
    EXPECT_EQ(picker.Key_code()->text(), QStringLiteral("1"));
    EXPECT_TRUE(picker.key_in()->text().isEmpty());
    EXPECT_EQ(picker.Lines().size(), 3);
    picker.lst_KeyPress(QStringLiteral("a"));
    // The letter follows the digit into the number filter as a capital, not into the initials
    // filter. One line is left, and its text becomes the picker's tag.
    EXPECT_EQ(picker.Key_code()->text(), QStringLiteral("1A"));
    EXPECT_EQ(picker.Lines(), QStringList{QStringLiteral("三,1A,SA")});
    EXPECT_EQ(picker.Tag(), QStringLiteral("三"));
    // Narrowing only: a shorter filter brings nothing back.
    picker.Key_code()->setText(QStringLiteral("1"));
    // Filtering removes lines from the list itself, so 11 and 12 stay gone although they match
    // again.
    EXPECT_EQ(picker.Lines().size(), 1);
}

TEST(FastKeyin, WidthRule)
{
    fast_keyin& picker = fast_keyin::Instance();
    picker.lst()->clear();
    picker.lst()->addItem(QStringLiteral("短,1,D"));
    picker.Form_Activate();
    // Short lines get this least width; a longer one sets the width itself.
    EXPECT_EQ(picker.ListWidthTwips(), 3750);
    EXPECT_EQ(picker.lst()->currentRow(), 0);
    const QString wide(200, QLatin1Char('W'));
    picker.lst()->addItem(wide);
    picker.Form_Activate();
    const int px = QFontMetrics(picker.lst()->font()).horizontalAdvance(wide);
    // There are 1440 twips to an inch, and 250 are added as a margin. At 96 dpi a text of 2000
    // pixels gives 30000 + 250 = 30250.
    EXPECT_EQ(picker.ListWidthTwips(), px * 1440 / picker.logicalDpiX() + 250);
}

TEST(SaveRecentList, FiftyRowsAtMostAndNoForgedNames)
{
    FakeRvlStore store;
    MemoryLoginState login;
    login.setUserName(QStringLiteral("张三"));
    const QString db = RecentListDatabase(QStringLiteral("张三"));
    store.setDatabase(db);
    store.putItem(db, kRecentListItem, {});

    FlexGrid grid;
    grid.SetCols(2);
    // The caption row and 60 data rows, ten more than the list keeps.
    grid.SetRows(61);
    for (int r = 1; r <= 60; ++r) {
        grid.SetTextMatrix(r, 0, QStringLiteral("客户%1").arg(r));
        grid.SetTextMatrix(r, 1, QStringLiteral("K<%1>").arg(r));
    }
    SaveRecentList(store, login, grid, QStringLiteral("供应商信息管理的最近访问记录"));
    const auto value = store.record(db, kRecentListItem, QStringLiteral("供应商信息管理的最近访问记录"));
    ASSERT_TRUE(value.has_value());
    // Tags are written in row order: the 50th is the last, and asking for a 51st gives an empty
    // name.
    EXPECT_EQ(tavo::ClientTag::GetTagNameAt(*value, 50), QStringLiteral("客户50"));
    EXPECT_TRUE(tavo::ClientTag::GetTagNameAt(*value, 51).isEmpty());
    // Angle brackets in a value are stored full-width, so they cannot be read as tags of the
    // record.
    EXPECT_EQ(tavo::GetTagValue(*value, QStringLiteral("客户1")), QStringLiteral("K＜1＞"));
    EXPECT_EQ(grid.MousePointer(), 0);

    // Forgets the first save, so the count below covers only the second one.
    store.clearRequests();
    grid.SetTextMatrix(3, 0, QStringLiteral("a<b"));
    SaveRecentList(store, login, grid, QStringLiteral("供应信息管理的最近访问记录"));
    // A bracket in a name is handled differently from one in a value: the whole save is dropped
    // and no change request is sent, although only one row has such a name.
    EXPECT_EQ(store.requestCount(QStringLiteral("修改记录")), 0);
}

TEST(ClaimNextRecordNo, SkipsANumberTakenMeanwhileAndRestoresIt)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    const QString db = QStringLiteral("ZH\\1001.RVL");
    store.putItem(db, QStringLiteral("账目"),
                  {{QStringLiteral("4"), QStringLiteral("<金额>40</金额>")},
                   {QStringLiteral("3"), QStringLiteral("<金额>30</金额>")}});
    // The search still answers 3, as on a terminal that looked before 4 was written.
    store.scriptReply(QStringLiteral("字段查找"), QStringLiteral("<记录清单>\r\n3\r\n</记录清单>\r\n"), -1);

    // The search answers 3, so 4 is tried first. It already holds 40, so the claim moves on to 5.
    EXPECT_EQ(ClaimNextRecordNo(store, login, db, QStringLiteral("账目"), QStringLiteral("<金额>50</金额>")),
              QStringLiteral("5"));
    // A record that does not exist reads as empty text, so a lost entry fails the comparison.
    auto stored = [&](const char* key) {
        return tavo::TrimBlanks(store.record(db, QStringLiteral("账目"), QString::fromUtf8(key)).value_or(QString()));
    };
    EXPECT_EQ(stored("4"), QStringLiteral("<金额>40</金额>"));
    EXPECT_EQ(stored("5"), QStringLiteral("<金额>50</金额>"));
    // A number that was taken but could be put back is no event for the operator: no message and
    // no log entry.
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_TRUE(login.log().isEmpty());
}

TEST(ClaimNextRecordNo, AnUnrestorableEntryIsReportedAndLogged)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    const QString db = QStringLiteral("ZH\\1002.RVL");
    store.putItem(db, QStringLiteral("账目"), {{QStringLiteral("1"), QStringLiteral("<金额>10</金额>")}});
    // An answer of 0 makes 1 the first number tried, which already holds an entry.
    store.scriptReply(QStringLiteral("字段查找"), QStringLiteral("<记录清单>\r\n0\r\n</记录清单>\r\n"), -1);
    store.scriptReply(QStringLiteral("修改记录"), QStringLiteral("<ERROR>\r\n记录保存错误！\r\n</ERROR>\r\n"), 2);

    EXPECT_EQ(ClaimNextRecordNo(store, login, db, QStringLiteral("账目"), QStringLiteral("<金额>20</金额>")),
              QStringLiteral("1"));
    EXPECT_EQ(store.requestCount(QStringLiteral("修改记录")), 2);
    ASSERT_EQ(sink.of(tavo::ui::RecordingMessageSink::Kind::Message).size(), 1);
    ASSERT_EQ(login.log().size(), 1);
    // The log remark carries the entry's old text, so the amount of 10 can still be found there
    // after the failed restore.
    EXPECT_TRUE(login.log().at(0).remark.contains(QStringLiteral("<金额>10</金额>")));
}
