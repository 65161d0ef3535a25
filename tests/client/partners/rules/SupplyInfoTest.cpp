// Supply information: monthly database names, number checks, the record the
// card builds, and saving that never replaces another entry.
#include "client/common/rules/SettledWrite.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/partners/rules/SupplyInfo.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/TestWriteKeeper.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::partners;
namespace cmd = tavo::protocol::cmd;

namespace {

// SupplyInfoDatabase gives the extension in capitals, while GetSupplyInfoDbName and
// SupplyInfoQueryDatabases give it in small letters, so the expected names in these tests are not
// interchangeable.
const QString kSept = QStringLiteral("Gyxx\\27\\2709.RVL");
// Serves two purposes: scripted as a reply it makes a request fail, and placed inside a stored
// value it must pass through as plain data.
const QString kTimeout = QStringLiteral("<ERROR>命令响应超时</ERROR>");

// GoogleTest builds a new fixture object for each test, so a test starts with its own store and
// login. The write timing is reached through a function outside the fixture, which is why tests
// that change it keep a copy and assign it back.
class SupplyInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The parameter texts are handed over as a pointer to a member of this fixture. TearDown
        // replaces it with nullptr while the member still exists, so the pointer does not outlast
        // the map.
        SetParaTexts(&paras);
        login.setUserName(QStringLiteral("张三"));
    }
    void TearDown() override { SetParaTexts(nullptr); }

    // Joins the two tags with CRLF, the separator BuildSupplyInfoRecord also writes. The
    // two-argument arg() fills both places in one pass, so a percent sign in the key is not
    // expanded again. Markup in the name is not mended here.
    static QString Entry(const QString& key, const QString& name)
    {
        return QStringLiteral("<供应信息编号>%1</供应信息编号>\r\n<名称>%2</名称>").arg(key, name);
    }
    QString name(const QString& key) const
    {
        const std::optional<QString> record = fake.record(kSept, kSupplyInfoItem, key);
        return record ? tavo::GetTagValue(*record, QStringLiteral("名称")) : QStringLiteral("<none>");
    }
    // Returns a builder that receives the key as an argument, so an add that moves to another
    // minute can put the number it ends up with into the entry. The text is captured by copy
    // because the caller's string may be a temporary.
    static auto Named(const QString& text)
    {
        return [text](const QString& key) { return Entry(key, text); };
    }

    ParameterTextMap paras;
    MemoryLoginState login;
    FakeRvlStore fake;
};

}  // namespace

TEST_F(SupplyInfoTest, DatabasesFollowTheMonthOfTheDayOrOfTheNumber)
{
    // The folder is the two-digit year and the file is year and month: 5 March 2026 gives 26 and
    // 2603. For a number the same parts come from its first four digits, so 2709141006 leads to 27
    // and 2709.
    EXPECT_EQ(GetSupplyInfoDbName(QDate(2026, 3, 5)), QStringLiteral("Gyxx\\26\\2603.rvl"));
    EXPECT_EQ(SupplyInfoDatabase(QStringLiteral("2709141006")), kSept);
    // The number is year, month, day, hour and minute with two digits each. Seconds are dropped,
    // not rounded: 10:05:40 gives 1005. Two cards opened within one minute therefore start from
    // the same number.
    EXPECT_EQ(SupplyInfoNumber(QDateTime(QDate(2027, 9, 14), QTime(10, 5, 40))), QStringLiteral("2709141005"));
}

TEST_F(SupplyInfoTest, OnlyTenDigitsNameADatabase)
{
    // Besides the wrong lengths, four of these have exactly ten characters, so a length check
    // alone would let them through: one with a letter, one with a leading space, one made of path
    // parts, and one in full-width digits, which a Unicode digit test would accept. The leading
    // digits become a folder and file name, so only plain ASCII digits will do.
    const QString bad[] = {QString(),
                           QStringLiteral("270914100"),
                           QStringLiteral("27091410061"),
                           QStringLiteral("27091410a6"),
                           QStringLiteral(" 270914100"),
                           QStringLiteral("..\\..\\1234"),
                           QStringLiteral("２７０９１４１００６")};
    for (const QString& number : bad) {
        EXPECT_FALSE(IsSupplyInfoNumber(number)) << number.toStdString();
        // A refused number yields an empty database name. QString compares null and empty as
        // equal, so this check does not tell the two apart.
        EXPECT_EQ(SupplyInfoDatabase(number), QString()) << number.toStdString();
    }
    // Leading zeros are allowed: this is year 00, 1 January, 00:00.
    EXPECT_TRUE(IsSupplyInfoNumber(QStringLiteral("0001010000")));
}

TEST_F(SupplyInfoTest, AQueryRangeSearchesEachMonthOnce)
{
    struct Case {
        QDate first, last;
        QStringList databases;
    };
    // The range goes by calendar months touched, not by whole months elapsed. Stepping a month at
    // a time from 20 January would reach 20 March, past the end on 3 March, and miss the March
    // database. Two days across New Year need two databases in different year folders. The
    // reversed range lies within one month and still gives an empty list, so the days themselves
    // count.
    const Case cases[] = {
        {QDate(2027, 1, 20), QDate(2027, 3, 3),
         {"Gyxx\\27\\2701.rvl", "Gyxx\\27\\2702.rvl", "Gyxx\\27\\2703.rvl"}},
        {QDate(2027, 5, 2), QDate(2027, 5, 30), {"Gyxx\\27\\2705.rvl"}},
        {QDate(2026, 12, 31), QDate(2027, 1, 1), {"Gyxx\\26\\2612.rvl", "Gyxx\\27\\2701.rvl"}},
        {QDate(2027, 3, 4), QDate(2027, 3, 3), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SupplyInfoQueryDatabases(c.first, c.last), c.databases) << c.first.toString().toStdString();
}

TEST_F(SupplyInfoTest, ANewRecordHoldsTheFilledFieldsInOrderWithDatesAndMarkupMended)
{
    // With no stored record the output follows the order of this list. The angle brackets in the
    // name become full-width ones, so the value cannot be read as a tag, and 2027-9-4 is padded to
    // 2027-09-04.
    const SupplyInfoFields fields = {{QStringLiteral("供应信息编号"), QStringLiteral("2709141006")},
                                     {QStringLiteral("名称"), QStringLiteral("<甲>商行")},
                                     {QStringLiteral("电话"), QStringLiteral("123")},
                                     {QStringLiteral("建立日期"), QStringLiteral("2027-9-4")},
                                     {QStringLiteral("操作员"), QStringLiteral("张三")}};
    EXPECT_EQ(BuildSupplyInfoRecord(QString(), fields),
              QStringLiteral("<供应信息编号>2709141006</供应信息编号>\r\n<名称>＜甲＞商行</名称>\r\n<电话>123</电话>\r\n"
                             "<建立日期>2027-09-04</建立日期>\r\n<操作员>张三</操作员>"));
}

TEST_F(SupplyInfoTest, ASavedRecordKeepsItsOrderLosesEmptiedFieldsAndAppendsNewOnes)
{
    // The three stored tags cover the three cases. 名称 is given a new value and changes in its
    // place; 联系人 is missing from the fields and is dropped; 备注 is missing too but stays, because
    // it was not written by the card. 邮箱 is new and goes to the end.
    const QString stored = QStringLiteral("<名称>甲</名称>\r\n<联系人>李四</联系人>\r\n<备注>别处写的</备注>");
    const SupplyInfoFields fields = {{QStringLiteral("名称"), QStringLiteral("乙")},
                                     {QStringLiteral("邮箱"), QStringLiteral("a@b")}};
    EXPECT_EQ(BuildSupplyInfoRecord(stored, fields),
              QStringLiteral("<名称>乙</名称>\r\n<备注>别处写的</备注>\r\n<邮箱>a@b</邮箱>"));
    // A verdict's text among the stored values is data, kept as it stands.
    EXPECT_EQ(BuildSupplyInfoRecord(QStringLiteral("<备注>") + kTimeout + QStringLiteral("</备注>"), fields),
              QStringLiteral("<备注>") + kTimeout + QStringLiteral("</备注>\r\n<名称>乙</名称>\r\n<邮箱>a@b</邮箱>"));
}

TEST_F(SupplyInfoTest, AddingUnderAFreeNumberCreatesTheDatabaseAndTheEntry)
{
    // Nothing was put into the store beforehand, so the add starts without a September database.
    // Leaving out the pending writes is allowed; the save then has no earlier claim to tell.
    const SupplyInfoSave saved = AddSupplyInfo(fake, login, QStringLiteral("2709141006"), Named("甲"));
    EXPECT_EQ(saved.outcome, SupplyInfoSave::Outcome::Saved);
    EXPECT_EQ(saved.key, QStringLiteral("2709141006"));
    EXPECT_EQ(name(QStringLiteral("2709141006")), QStringLiteral("甲"));
}

TEST_F(SupplyInfoTest, AddingUnderATakenNumberMovesToTheNextFreeMinuteAcrossTheHour)
{
    // Both 10:59 and 11:00 are taken. The search steps by clock time, so after 1059 comes 1100,
    // not 1060, and the first free minute is 1101.
    fake.putItem(kSept, kSupplyInfoItem,
                 {{QStringLiteral("2709141059"), Entry(QStringLiteral("2709141059"), QStringLiteral("甲"))},
                  {QStringLiteral("2709141100"), Entry(QStringLiteral("2709141100"), QStringLiteral("乙"))}});
    const SupplyInfoSave saved = AddSupplyInfo(fake, login, QStringLiteral("2709141059"), Named("丙"));
    EXPECT_EQ(saved.outcome, SupplyInfoSave::Outcome::Saved);
    EXPECT_EQ(saved.key, QStringLiteral("2709141101"));
    EXPECT_EQ(name(QStringLiteral("2709141059")), QStringLiteral("甲"));
    EXPECT_EQ(name(QStringLiteral("2709141100")), QStringLiteral("乙"));
    EXPECT_EQ(name(QStringLiteral("2709141101")), QStringLiteral("丙"));
}

TEST_F(SupplyInfoTest, AddingAtTheMonthsLastMinuteMayMoveIntoTheNextMonthsDatabase)
{
    // One minute after 30 September 23:59 is 1 October 00:00. The database has to be worked out
    // again from the new number, or the October entry would land in the September file. The name()
    // helper reads September only, hence the direct lookup below.
    const QString last = QStringLiteral("2709302359");
    fake.putItem(QStringLiteral("Gyxx\\27\\2709.RVL"), kSupplyInfoItem, {{last, Entry(last, QStringLiteral("甲"))}});
    const SupplyInfoSave saved = AddSupplyInfo(fake, login, last, Named("乙"));
    EXPECT_EQ(saved.key, QStringLiteral("2710010000"));
    EXPECT_TRUE(fake.record(QStringLiteral("Gyxx\\27\\2710.RVL"), kSupplyInfoItem, saved.key).has_value());
}

TEST_F(SupplyInfoTest, AWriteRefusedTwiceFails)
{
    // Only the write is scripted to time out; reads are left alone. That separates this case from
    // the unconfirmed ones below, where the reads after the write are refused as well: here the
    // outcome is Failed and no entry is stored.
    fake.scriptReply(cmd::kReplaceRecord, kTimeout, -1);
    const SupplyInfoSave saved = AddSupplyInfo(fake, login, QStringLiteral("2709141006"), Named("甲"));
    EXPECT_EQ(saved.outcome, SupplyInfoSave::Outcome::Failed);
    EXPECT_EQ(name(QStringLiteral("2709141006")), QStringLiteral("<none>"));
}

// The card's number comes from the clock: the next save a minute later
// finds the entry left unconfirmed stored and tells it (the card asks the
// clerk before an equal entry is saved); never taken for it in silence, it
// then stores its own under its own minute.
TEST_F(SupplyInfoTest, AnAddThatCouldNotBeConfirmedIsFoundAndToldByTheNextSave)
{
    const SettleTiming timing = WriteSettleTiming();
    // Without a pause the repeated settling reads run at once and the test does not wait.
    WriteSettleTiming().pauseMs = 0;
    fake.putItem(kSept, kSupplyInfoItem, {});
    // The same object goes into both saves. It carries the unanswered claim from the first to the
    // second, and without it the second save would have nothing to report as earlier.
    UnconfirmedWrites pending = test::FreshWrites();
    // The write takes effect in the store but its answer is lost, and the refusals last as long as
    // one round of settling reads. The first save therefore cannot learn what became of its entry.
    fake.loseAndRefuseNext(cmd::kReplaceRecord, WriteSettleTiming().reads);
    const SupplyInfoSave first = AddSupplyInfo(fake, login, QStringLiteral("2709141006"), Named("甲"), &pending);
    EXPECT_EQ(first.outcome, SupplyInfoSave::Outcome::Unconfirmed);
    fake.interceptor = nullptr;

    const SupplyInfoSave again = AddSupplyInfo(fake, login, QStringLiteral("2709141007"), Named("甲"), &pending);
    EXPECT_EQ(again.outcome, SupplyInfoSave::Outcome::Saved);
    EXPECT_EQ(again.key, QStringLiteral("2709141007"));
    // ASSERT stops the test here if nothing was told, since the lines below dereference the
    // optional.
    ASSERT_TRUE(again.earlier.has_value());
    EXPECT_EQ(again.earlier->record, QStringLiteral("供应信息 2709141006 甲"));
    EXPECT_TRUE(again.earlier->written);
    EXPECT_EQ(name(QStringLiteral("2709141006")), QStringLiteral("甲"));
    EXPECT_EQ(name(QStringLiteral("2709141007")), QStringLiteral("甲"));
    // Once the earlier write has been found and told, its claim is dropped, so a third save would
    // not tell it again.
    EXPECT_TRUE(pending.isEmpty());
    WriteSettleTiming() = timing;
}

// An edited number claimed without an answer: found stored by the next save,
// it is told (the card asks the clerk before it saves an equal entry) and
// the number is in use: nothing is written over it.
TEST_F(SupplyInfoTest, AnEditedNumberThatCouldNotBeConfirmedIsToldAndInUse)
{
    const SettleTiming timing = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    const QString opened = QStringLiteral("2709141006");
    const QString edited = QStringLiteral("2709141010");
    fake.putItem(kSept, kSupplyInfoItem, {{opened, Entry(opened, QStringLiteral("甲"))}});
    // The stored text is ignored and the entry is built for the edited number, so both saves offer
    // exactly the same record.
    const auto build = [&](const QString&) { return Entry(edited, QStringLiteral("甲")); };
    UnconfirmedWrites pending = test::FreshWrites();
    fake.loseAndRefuseNext(cmd::kReplaceRecord, WriteSettleTiming().reads);
    EXPECT_EQ(ModifySupplyInfo(fake, login, opened, edited, build, &pending).outcome,
              SupplyInfoSave::Outcome::Unconfirmed);
    fake.interceptor = nullptr;
    // The same call again is still refused, although the entry stored under the edited number
    // equals its own: an equal entry is not counted as this save's success.
    const SupplyInfoSave again = ModifySupplyInfo(fake, login, opened, edited, build, &pending);
    EXPECT_EQ(again.outcome, SupplyInfoSave::Outcome::NumberInUse);
    ASSERT_TRUE(again.earlier.has_value());
    EXPECT_EQ(again.earlier->record, QStringLiteral("供应信息 2709141010 甲"));
    EXPECT_TRUE(again.earlier->written);
    EXPECT_EQ(name(edited), QStringLiteral("甲"));
    // The one request is the first save's lost write, so the second save sent none.
    EXPECT_EQ(fake.requestCount(cmd::kReplaceRecord), 1);
    EXPECT_TRUE(pending.isEmpty());
    WriteSettleTiming() = timing;
}

// The card's next add after an add left unknown: whether it holds the same
// entry (its number and date aside) or another, the kept one found stored is
// told and the add takes the next free minute (the card asks the clerk
// before an equal entry is saved).
TEST_F(SupplyInfoTest, AKeptAddFoundStoredIsToldWhateverTheNextAddHolds)
{
    const SettleTiming timing = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    // Builds entries through BuildSupplyInfoRecord, so they carry a date as well. The inner lambda
    // copies the name and day, because the references they arrive by end before the builder is
    // called.
    const auto entry = [](const QString& name, const QString& day) {
        return [=](const QString& key) {
            SupplyInfoFields fields;
            fields.insert(kSupplyInfoNumberTag, key);
            fields.insert(QStringLiteral("名称"), name);
            fields.insert(kSupplyInfoDateTag, day);
            return BuildSupplyInfoRecord(QString(), fields);
        };
    };
    for (const bool same : {true, false}) {
        SCOPED_TRACE(same ? "the same entry" : "another entry");
        // The store lives on through both rounds of the loop. Removing the database and taking
        // fresh pending writes lets the second round start as the first did, without the entries
        // saved there.
        fake.removeDatabase(kSept);
        fake.putItem(kSept, kSupplyInfoItem, {});
        UnconfirmedWrites pending = test::FreshWrites();
        fake.loseAndRefuseNext(cmd::kReplaceRecord, WriteSettleTiming().reads);
        EXPECT_EQ(AddSupplyInfo(fake, login, QStringLiteral("2709141006"),
                                entry(QStringLiteral("甘肃果品"), QStringLiteral("2027-09-14")), &pending)
                      .outcome,
                  SupplyInfoSave::Outcome::Unconfirmed);
        fake.interceptor = nullptr;
        const QString retried = same ? QStringLiteral("甘肃果品") : QStringLiteral("青海蔬菜");
        // The next add comes a day later, 15 September 08:00. That minute is free, so the key is
        // kept as asked, and it is still in September, where name() can find it.
        const SupplyInfoSave next =
            AddSupplyInfo(fake, login, QStringLiteral("2709150800"), entry(retried, QStringLiteral("2027-09-15")), &pending);
        EXPECT_EQ(next.outcome, SupplyInfoSave::Outcome::Saved);
        EXPECT_EQ(next.key, QStringLiteral("2709150800"));
        EXPECT_EQ(name(QStringLiteral("2709141006")), QStringLiteral("甘肃果品"));
        EXPECT_EQ(name(QStringLiteral("2709150800")), retried);
        ASSERT_TRUE(next.earlier.has_value());
        // The told text names the entry that was kept from the first add, also in the round where
        // the second add holds a different name.
        EXPECT_EQ(next.earlier->record, QStringLiteral("供应信息 2709141006 甘肃果品"));
        EXPECT_TRUE(next.earlier->written);
        EXPECT_TRUE(pending.isEmpty());
    }
    WriteSettleTiming() = timing;
}

// An edited number whose kept claim holds another entry (another card's save
// of that number, left unknown) is in use: that entry is told as stored and
// this card's entry is not written over it.
TEST_F(SupplyInfoTest, AnEditedNumberWhoseKeptClaimHoldsAnotherEntryIsInUse)
{
    const SettleTiming timing = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    const QString edited = QStringLiteral("2709141010");
    // Two entries exist under their own numbers and 2709141010 is free. Both cards then try to
    // move to it, the first leaving its claim unanswered.
    fake.putItem(kSept, kSupplyInfoItem,
                 {{QStringLiteral("2709141006"), Entry(QStringLiteral("2709141006"), QStringLiteral("甲"))},
                  {QStringLiteral("2709141007"), Entry(QStringLiteral("2709141007"), QStringLiteral("乙"))}});
    UnconfirmedWrites pending = test::FreshWrites();
    fake.loseAndRefuseNext(cmd::kReplaceRecord, WriteSettleTiming().reads);
    EXPECT_EQ(ModifySupplyInfo(fake, login, QStringLiteral("2709141006"), edited,
                               [&](const QString&) { return Entry(edited, QStringLiteral("甲")); }, &pending)
                  .outcome,
              SupplyInfoSave::Outcome::Unconfirmed);
    fake.interceptor = nullptr;
    // Counted after the first save, so its own write is included. Both write commands are added up
    // because a save could change the store with either; an unchanged sum shows that the second
    // card wrote nothing.
    const int writes = fake.requestCount(cmd::kReplaceRecord) + fake.requestCount(cmd::kSetRecord);
    const SupplyInfoSave other = ModifySupplyInfo(fake, login, QStringLiteral("2709141007"), edited,
                                                  [&](const QString&) { return Entry(edited, QStringLiteral("乙")); },
                                                  &pending);
    EXPECT_EQ(other.outcome, SupplyInfoSave::Outcome::NumberInUse);
    ASSERT_TRUE(other.earlier.has_value());
    EXPECT_EQ(other.earlier->record, QStringLiteral("供应信息 2709141010 甲"));
    EXPECT_EQ(name(edited), QStringLiteral("甲"));
    EXPECT_EQ(fake.requestCount(cmd::kReplaceRecord) + fake.requestCount(cmd::kSetRecord), writes);
    EXPECT_TRUE(pending.isEmpty());
    WriteSettleTiming() = timing;
}

TEST_F(SupplyInfoTest, ModifyingUnderItsOwnNumberEditsTheStoredRecord)
{
    const QString key = QStringLiteral("2709141006");
    // The extra 备注 tag is not part of what the builder sets. Seeing it in the text passed to the
    // builder proves that the record was read from the store first and that the edit works on that
    // text.
    fake.putItem(kSept, kSupplyInfoItem, {{key, Entry(key, QStringLiteral("甲")) + QStringLiteral("<备注>x</备注>")}});
    QString seen;
    const SupplyInfoSave saved = ModifySupplyInfo(fake, login, key, key, [&seen](const QString& stored) {
        seen = stored;
        return tavo::ClientTag::SetTagValue(stored, QStringLiteral("名称"), QStringLiteral("乙"));
    });
    EXPECT_EQ(saved.outcome, SupplyInfoSave::Outcome::Saved);
    EXPECT_TRUE(seen.contains(QStringLiteral("<备注>x</备注>")));
    EXPECT_EQ(name(key), QStringLiteral("乙"));
}

TEST_F(SupplyInfoTest, AnEditedNumberIsStoredOnlyWhereNoEntryIs)
{
    const QString opened = QStringLiteral("2709141006");
    const QString other = QStringLiteral("2709141010");
    // One target number is taken and one is free. The taken one must leave both entries as they
    // were.
    fake.putItem(kSept, kSupplyInfoItem,
                 {{opened, Entry(opened, QStringLiteral("甲"))}, {other, Entry(other, QStringLiteral("乙"))}});
    const auto build = [](const QString& stored) {
        return tavo::ClientTag::SetTagValue(stored, QStringLiteral("名称"), QStringLiteral("丙"));
    };

    EXPECT_EQ(ModifySupplyInfo(fake, login, opened, other, build).outcome, SupplyInfoSave::Outcome::NumberInUse);
    EXPECT_EQ(name(opened), QStringLiteral("甲"));
    EXPECT_EQ(name(other), QStringLiteral("乙"));

    const QString free = QStringLiteral("2709141020");
    const SupplyInfoSave saved = ModifySupplyInfo(fake, login, opened, free, build);
    EXPECT_EQ(saved.outcome, SupplyInfoSave::Outcome::Saved);
    EXPECT_EQ(name(free), QStringLiteral("丙"));
    // Saving under a new number adds an entry there and leaves the opened one in place, so it is a
    // copy, not a move.
    EXPECT_EQ(name(opened), QStringLiteral("甲"));
}

TEST_F(SupplyInfoTest, ABadNumberOrAFailedReadWritesNothing)
{
    const auto build = [](const QString&) { return QStringLiteral("<名称>甲</名称>"); };
    // Eight digits are refused as a bad number before anything is written.
    EXPECT_EQ(ModifySupplyInfo(fake, login, QString(), QStringLiteral("27091410"), build).outcome,
              SupplyInfoSave::Outcome::BadNumber);
    // Here the number is good but the stored record cannot be read. The save has to stop, since
    // building on an unread record could lose fields written elsewhere.
    fake.scriptReply(cmd::kReadRecord, kTimeout);
    const QString key = QStringLiteral("2709141006");
    EXPECT_EQ(ModifySupplyInfo(fake, login, key, key, build).outcome, SupplyInfoSave::Outcome::Failed);
    // The sum covers both saves above: neither the bad number nor the failed read sent a write of
    // either kind.
    EXPECT_EQ(fake.requestCount(cmd::kSetRecord) + fake.requestCount(cmd::kReplaceRecord), 0);
}
