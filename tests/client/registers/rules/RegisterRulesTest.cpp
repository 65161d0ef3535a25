// The registers' rules over the in-memory store: keys, archive and history
// names, the delete rule, the required fields and the free-key search.
#include "client/core/ParameterSet.h"
#include "client/registers/rules/RegisterMember.h"
#include "client/registers/rules/RegisterRules.h"
#include "client/registers/rules/ShopUnit.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

using namespace hostra;
namespace cmd = tavo::protocol::cmd;

namespace {

// Lends the parameter map to the rules for the length of one test. The map starts empty, so the
// built-in folders apply until a test sets a value.
class RegisterRulesTest : public ::testing::Test {
protected:
    void SetUp() override { SetParaTexts(&paras); }
    // The rules hold a plain pointer to the map, so it is withdrawn before the fixture and its map
    // are destroyed.
    void TearDown() override { SetParaTexts(nullptr); }
    ParameterTextMap paras;
};

TEST_F(RegisterRulesTest, AKeyIsExactlyTwelveDigits)
{
    // Several of the refused keys are exactly twelve characters long, so the length alone cannot
    // sort them out. The full-width digits count as digits in Unicode, and a general digit test
    // would let them through.
    const struct {
        const char16_t* key;
        bool ok;
    } cases[] = {{u"270130093000", true}, {u"27013012000A", false}, {u"2701300930", false},
                 {u"2701300930001", false}, {u"", false},           {u"２７０１３００９３０００", false},
                 {u"..\\x.jpg0000", false}, {u" 70130093000", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsRegisterKey(QString::fromUtf16(c.key)), c.ok) << QString::fromUtf16(c.key).toStdString();
}

TEST_F(RegisterRulesTest, DatabasesAndArchivesFollowTheParameters)
{
    EXPECT_EQ(RegisterDatabase(ReceivablesMember()), QStringLiteral("yskzl\\ysk.RVL"));
    EXPECT_EQ(RegisterDatabase(RepairsMember()), QStringLiteral("wxzl\\wxzl.RVL"));
    EXPECT_EQ(RegisterDatabase(LostFoundMember()), QStringLiteral("swzl\\swzl.RVL"));
    // The first two digits of the key name the year folder and the first four the monthly file, so
    // 270130093000 leads to 27 and 2701.
    EXPECT_EQ(RegisterArchiveOfKey(ReceivablesMember(), QStringLiteral("270130093000")),
              QStringLiteral("yskzl\\27\\2701.RVL"));
    EXPECT_EQ(RegisterArchiveOfKey(LostFoundMember(), QStringLiteral("270531235959")),
              QStringLiteral("swzl\\27\\2705.RVL"));
    // No path is ever built from anything but a key.
    EXPECT_EQ(RegisterArchiveOfKey(ReceivablesMember(), QStringLiteral("..\\..\\x")), QString());
    // The parameter replaces the member's folder and brings its own trailing backslash. It takes
    // effect without any reload, since the rules look it up when they are called.
    paras.set(QStringLiteral("WxDbLj"), QStringLiteral("repairs\\"));
    EXPECT_EQ(RegisterArchiveOfKey(RepairsMember(), QStringLiteral("261231120000")),
              QStringLiteral("repairs\\26\\2612.RVL"));
}

TEST_F(RegisterRulesTest, HistorySearchesEveryMonthOfThePeriodOnce)
{
    const RegisterMember& m = ReceivablesMember();
    // The period is shorter than a month and still touches two files. Stepping a month at a time
    // from 20 January would land on 20 February, past the end, and miss the second file, so the
    // days must not count.
    EXPECT_EQ(RegisterHistoryDatabases(m, QDate(2027, 1, 20), QDate(2027, 2, 5)),
              QStringList({"yskzl\\27\\2701.rvl", "yskzl\\27\\2702.rvl"}));
    EXPECT_EQ(RegisterHistoryDatabases(m, QDate(2027, 5, 15), QDate(2027, 5, 20)), QStringList({"yskzl\\27\\2705.rvl"}));
    // Two days across New Year change both the year folder and the monthly file.
    EXPECT_EQ(RegisterHistoryDatabases(m, QDate(2026, 12, 31), QDate(2027, 1, 1)),
              QStringList({"yskzl\\26\\2612.rvl", "yskzl\\27\\2701.rvl"}));
    // A period that ends before it starts gives an empty list, not an error.
    EXPECT_TRUE(RegisterHistoryDatabases(m, QDate(2027, 3, 1), QDate(2027, 2, 28)).isEmpty());
}

// Rows as the server lists them after a reopening: newest first.
QStringList Row(const QString& key, const QString& unit, const QString& person, const QString& due = "2027-01-30")
{
    // Column 0 is the key, 4 the due date, 5 the unit and 6 the person. The ten columns match the
    // receivables register.
    return {key, "100.00", "未收", "房费", due, unit, person, "", "", ""};
}

TEST_F(RegisterRulesTest, OnlyTheOperatorsNewestEntryOfTodayMayGo)
{
    const RegisterMember& m = ReceivablesMember();
    const QDate today(2027, 1, 30);
    const QList<QStringList> rows = {Row("270130093000", "前厅部", "张三"), Row("270129170000", "前厅部", "张三"),
                                     Row("270130080000", "前厅部", "张三")};
    // The row passes three tests: it has the greatest key in the list, the key's date is today,
    // and both unit and person match.
    EXPECT_EQ(JudgeDelete(m, rows, 0, today, "张三", "前厅部"), DeleteVerdict::Allow);
    // Not the greatest key, wherever it stands.
    EXPECT_EQ(JudgeDelete(m, rows, 2, today, "张三", "前厅部"), DeleteVerdict::Ignore);
    // This row is from yesterday and still yields Ignore, not NotToday, so the newest-entry test
    // is made before the date test. An index of -1, no row selected, is ignored as well.
    EXPECT_EQ(JudgeDelete(m, rows, 1, today, "张三", "前厅部"), DeleteVerdict::Ignore);
    EXPECT_EQ(JudgeDelete(m, rows, -1, today, "张三", "前厅部"), DeleteVerdict::Ignore);
    // Added yesterday, though due today.
    const QList<QStringList> old = {Row("270129235959", "前厅部", "张三", "2027-01-30")};
    // The day is taken from the key: 270129 is not 270130, although the due date column holds
    // today.
    EXPECT_EQ(JudgeDelete(m, old, 0, today, "张三", "前厅部"), DeleteVerdict::NotToday);
    EXPECT_EQ(JudgeDelete(m, rows, 0, today, "李四", "前厅部"), DeleteVerdict::NotOwn);
    // A matching person is not enough here; the unit has to match too.
    EXPECT_EQ(JudgeDelete(m, rows, 0, today, "张三", "客房部"), DeleteVerdict::NotOwn);
}

TEST_F(RegisterRulesTest, LostAndFoundComparesThePersonOnly)
{
    const RegisterMember& m = LostFoundMember();
    // A lost-and-found row has seventeen columns with the person in column 7. No unit is compared,
    // so another department does not stop the deletion.
    QStringList row(17);
    row[0] = "270130093000";
    row[7] = "张三";
    EXPECT_EQ(JudgeDelete(m, {row}, 0, QDate(2027, 1, 30), "张三", "别的部门"), DeleteVerdict::Allow);
    EXPECT_EQ(JudgeDelete(m, {row}, 0, QDate(2027, 1, 30), "李四", "前厅部"), DeleteVerdict::NotOwn);
}

TEST_F(RegisterRulesTest, RequiredFieldsInTheMembersOrder)
{
    // Builds a row of ten empty cells and fills the listed columns. The key in column 0 stays
    // empty, and the check does not ask for it.
    const auto entry = [](std::initializer_list<std::pair<int, const char16_t*>> set) {
        QStringList cells(10);
        for (const auto& [col, text] : set)
            cells[col] = QString::fromUtf16(text);
        return cells;
    };
    const RegisterMember& ysk = ReceivablesMember();
    // The reason in column 3 is asked for first, then column 1, then the state in column 2. One
    // message is returned at a time, and an empty string means that nothing is missing.
    EXPECT_EQ(MissingFieldMessage(ysk, entry({})), "收款原因必须说明!");
    // The amount is judged as a number: 0 and a bare currency sign count as missing, while -20 and
    // a number followed by the sign are accepted.
    EXPECT_EQ(MissingFieldMessage(ysk, entry({{3, u"房费"}, {1, u"0"}})), "应收款金额必须说明!");
    EXPECT_EQ(MissingFieldMessage(ysk, entry({{3, u"房费"}, {1, u"元"}})), "应收款金额必须说明!");
    EXPECT_EQ(MissingFieldMessage(ysk, entry({{3, u"房费"}, {1, u"-20"}})), "目前应收款所处状态必须说明!");
    EXPECT_EQ(MissingFieldMessage(ysk, entry({{3, u"房费"}, {1, u"250.5元"}, {2, u"未收"}})), QString());

    const RegisterMember& wx = RepairsMember();
    EXPECT_EQ(MissingFieldMessage(wx, entry({})), "维修原因必须说明!");
    EXPECT_EQ(MissingFieldMessage(wx, entry({{3, u"漏水"}})), "维修房号必须说明!");
    // For repairs column 1 holds a room, so text that is not a number is enough.
    EXPECT_EQ(MissingFieldMessage(wx, entry({{3, u"漏水"}, {1, u"A-3"}})), "目前房间所处状态必须说明!");
    EXPECT_EQ(MissingFieldMessage(wx, entry({{3, u"漏水"}, {1, u"A-3"}, {2, u"停用"}})), QString());

    QStringList lost(17);
    EXPECT_EQ(MissingFieldMessage(LostFoundMember(), lost), "失物描述必须说明!");
    lost[1] = "钱包";
    EXPECT_EQ(MissingFieldMessage(LostFoundMember(), lost), "失物拾到地点必须说明!");
}

TEST_F(RegisterRulesTest, PhotoNamesAreBareJpegNames)
{
    // The extension may be in any case but needs a name before it. Separators, a drive colon and
    // two dots in a row are refused even when the extension is right.
    const struct {
        const char16_t* name;
        bool ok;
    } cases[] = {{u"270130093000.JPG", true}, {u"a.jpeg", true},     {u"A.JpG", true},       {u".jpg", false},
                 {u"..\\x.jpg", false},       {u"x/y.jpg", false},   {u"c:x.jpg", false},    {u"x.png", false},
                 {u"", false},                {u"x..jpg", false},    {u"Nul", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsRegisterPhotoName(QString::fromUtf16(c.name)), c.ok) << QString::fromUtf16(c.name).toStdString();
}

// Runs the key search against a clock that moves just when a test moves it. The start time,
// 09:30:00 on 30 January 2027, matches the key 270130093000 that the tests propose.
class FreeKeyTest : public RegisterRulesTest {
protected:
    const QString db = QStringLiteral("yskzl\\ysk.RVL");
    const QString item = QStringLiteral("应收款信息");
    FakeRvlStore store;
    FixedClock clock{QDateTime(QDate(2027, 1, 30), QTime(9, 30, 0))};
    int waited = 0;
    // Stands in for the pause between two tries without really sleeping. It must advance the
    // clock, because the next key is a stamp of the current time and a clock standing still would
    // give the taken key again.
    std::function<void(int)> wait = [this](int ms) {
        waited += ms;
        clock.advanceMs(ms);
    };
};

TEST_F(FreeKeyTest, AKeyTheServerDoesNotHoldIsFree)
{
    // The proposed key is tried first and returned unchanged when nobody holds it, without a
    // pause.
    const FreeKey free = FindFreeKey(store, db, item, "270130093000", {}, clock, wait);
    EXPECT_TRUE(free.found);
    EXPECT_EQ(free.key, "270130093000");
    EXPECT_EQ(waited, 0);
}

TEST_F(FreeKeyTest, AHeldKeyGivesWayToALaterStamp)
{
    store.putItem(db, item, {{"270130093000", "<金额>9.00</金额>"}});
    const FreeKey free = FindFreeKey(store, db, item, "270130093000", {}, clock, wait);
    EXPECT_TRUE(free.found);
    EXPECT_GT(free.key, QString("270130093000"));
    EXPECT_GE(waited, kRegisterKeyWaitMs);
    // The new key is the time after the wait, not the old key plus one.
    EXPECT_EQ(free.key, clock.now().toString("yyMMddHHmmss"));
}

TEST_F(FreeKeyTest, AListedKeyIsNeverUsedAgain)
{
    // The store is empty, so the list alone rules out the first two stamps. Each costs one second,
    // from :00 to :01 to :02, which makes 2000 ms.
    const FreeKey free = FindFreeKey(store, db, item, "270130093000", {"270130093000", "270130093001"}, clock, wait);
    EXPECT_TRUE(free.found);
    EXPECT_EQ(free.key, "270130093002");
    EXPECT_EQ(waited, 2000);
}

TEST_F(FreeKeyTest, AFailedReadEndsTheSearch)
{
    // An error reply does not say whether the key is held, so it must not pass for a free one. The
    // search gives up after one request, without waiting or retrying.
    store.scriptReply(cmd::kReadRecord, QStringLiteral("<ERROR>命令响应超时</ERROR>"));
    const FreeKey free = FindFreeKey(store, db, item, "270130093000", {}, clock, wait);
    EXPECT_FALSE(free.found);
    EXPECT_EQ(waited, 0);
    EXPECT_EQ(store.requestCount(cmd::kReadRecord), 1);
}

// A shop unit's change over the record as stored: a box counts only where it
// holds text other than its own start, and only a start of the same unit
// counts (boxes loaded with another unit, or none, are the clerk's wherever
// they hold text); the other tags stay as stored, typed text made safe.
TEST(ShopUnitChangeTest, OnlyBoxesChangedFromTheirOwnStartOfTheSameUnitAreWritten)
{
    // The stored floor is 3 although the clerk's window loaded 1, as when the record has changed
    // in the meantime. This is what tells a kept value from a written one.
    const QString stored = QStringLiteral("<铺面名>A铺</铺面名><楼层号>3</楼层号><面积>20.0</面积><房态>出租</房态>");
    // (Loaded with a blank the window trims away before it saves.)
    const QStringList loaded = {QStringLiteral("1 "), QStringLiteral("20.0"), QString(), QString(), QString()};
    const QStringList typed = {QStringLiteral("1"), QStringLiteral("44"), QString(), QString(), QStringLiteral("<临街>")};
    const struct {
        const char* what;
        ShopUnitStart start;
        QString floor, area, note;
    } cases[] = {
        {"started from A铺", {QStringLiteral("A铺"), loaded}, QStringLiteral("3"), QStringLiteral("44"),
         QStringLiteral("＜临街＞")},
        {"started from B铺", {QStringLiteral("B铺"), loaded}, QStringLiteral("1"), QStringLiteral("44"),
         QStringLiteral("＜临街＞")},
        {"no start", {}, QStringLiteral("1"), QStringLiteral("44"), QStringLiteral("＜临街＞")},
    };
    // With a start of the same unit, the floor box equals its start once the blank is trimmed, so
    // the stored 3 survives, while the area went from 20.0 to 44 and is written. With another
    // unit's start or none, the typed 1 replaces the 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString record = ShopUnitChange(stored, QStringLiteral("A铺"), typed, c.start);
        EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("楼层号")), c.floor);
        EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("面积")), c.area);
        EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("说明")), c.note);
        EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("房态")), QStringLiteral("出租"));
        // A box left empty writes nothing, so no empty tag is added for it.
        EXPECT_FALSE(record.contains(QStringLiteral("<电话号码>")));
    }
}

}  // namespace
