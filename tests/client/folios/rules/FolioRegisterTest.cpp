// The open-folio register against the in-memory store: entering guests by
// room and bed, taking beds and rooms out, and closing folios.
#include "client/common/rules/FolioClaims.h"
#include "client/common/rules/SettledWrite.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/FolioRegister.h"
#include "shared/text/TaggedText.h"
#include "tests/client/folios/rules/FoliosTestSupport.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestWriteKeeper.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::folios;
using namespace hostra::test;
namespace cmd = tavo::protocol::cmd;
using tavo::GetTagValue;
using tavo::ClientTag::GetTagNameAt;

namespace {

const QString kRegister = QStringLiteral("kzxx\\Jzh.Rvl");
const QString kF = QStringLiteral("261214093000");
const QString kG = QStringLiteral("261214101500");
const QString kFDb = QStringLiteral("kzxx\\26\\12\\14\\261214093000.rvl");
const QString kClosed = QStringLiteral("kzxx\\jzhls\\261215.rvl");

QStringList Names(const QString& text)
{
    QStringList names;
    for (int n = 1; !GetTagNameAt(text, n).isEmpty(); ++n)
        names.append(GetTagNameAt(text, n));
    return names;
}

class FolioRegisterTest : public ::testing::Test {
protected:
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(11, 5))};
    folios::FolioRegister folios{store, login, clock};

    QString registered(const QString& folio) const { return Stored(store, kRegister, kRegisterItem, folio); }
    int writes() const
    {
        return store.requestCount(cmd::kSetRecord) + store.requestCount(cmd::kReplaceRecord) +
               store.requestCount(cmd::kDeleteRecord);
    }
};

}  // namespace

TEST_F(FolioRegisterTest, GuestsEnterTheirOwnFoliosUnderRoomAndBed)
{
    QString stay;
    stay = tavo::ClientTag::SetTagValue(stay, QStringLiteral("客人01"), Guest(QStringLiteral("李四"), kG, QStringLiteral("1"), QStringLiteral("1")));
    stay = tavo::ClientTag::SetTagValue(stay, QStringLiteral("客人02"), Guest(QStringLiteral("张三"), kF, QStringLiteral("2"), QStringLiteral("1")));
    stay = tavo::ClientTag::SetTagValue(stay, QStringLiteral("客人05"), Guest(QStringLiteral("王五"), kF, QStringLiteral("5"), QStringLiteral("1")));
    // Incomplete (no price) and empty blocks enter nothing.
    stay = tavo::ClientTag::SetTagValue(stay, QStringLiteral("客人06"),
                                        QStringLiteral("<客人姓名>赵六</客人姓名><结账号>%1</结账号>").arg(kF));
    EXPECT_EQ(folios.UpdateJzhByRmRec(stay, QStringLiteral("101")), kRegisterEntered);

    const QString f = registered(kF);
    EXPECT_EQ(Names(f), (QStringList{QStringLiteral("101"), QStringLiteral("基本信息")}));
    const QString room = GetTagValue(f, QStringLiteral("101"));
    EXPECT_EQ(Names(room), (QStringList{QStringLiteral("床位02"), QStringLiteral("床位05")}));
    EXPECT_EQ(tavo::TrimBlanks(GetTagValue(room, QStringLiteral("床位05"))),
              QStringLiteral("<客人姓名>王五</客人姓名>\r\n<付费客人>1</付费客人>\r\n<证件号码>G5</证件号码>"));
    // The first paying guest stays 基本信息.
    EXPECT_TRUE(GetTagValue(f, QStringLiteral("基本信息")).contains(QStringLiteral("张三")));
    const QString g = registered(kG);
    EXPECT_EQ(Names(GetTagValue(g, QStringLiteral("101"))), QStringList{QStringLiteral("床位01")});
    EXPECT_FALSE(g.contains(QStringLiteral("张三")));
}

TEST_F(FolioRegisterTest, AFailedReadOrAnInvalidTagWritesNothing)
{
    const QString stay = QStringLiteral("<客人01>") + Guest(QStringLiteral("张三"), kF, QStringLiteral("1"), QStringLiteral("1")) +
                         QStringLiteral("</客人01>");
    store.putItem(kRegister, kRegisterItem, {{kF, QStringLiteral("<201><床位01><客人姓名>钱七</客人姓名></床位01></201>")}});
    store.scriptReply(cmd::kReadRecord, kTimeoutReply, -1);
    EXPECT_EQ(folios.UpdateJzhByRmRec(stay, QStringLiteral("101")), kRegisterFailed);
    EXPECT_FALSE(folios.DelRmFromJzh(kF, QStringLiteral("201")));
    EXPECT_FALSE(folios.DelKrFromJzh(kF, QStringLiteral("201"), QStringLiteral("1")));
    EXPECT_FALSE(folios.DelJzh(kF));
    EXPECT_EQ(writes(), 0);

    FakeRvlStore clean;
    folios::FolioRegister other(clean, login, clock);
    for (const QString& room : {QStringLiteral("1 01"), QStringLiteral("<b>"), QStringLiteral("a/b"), QString()}) {
        SCOPED_TRACE(room.toStdString());
        EXPECT_EQ(other.UpdateJzhByRmRec(stay, room), kRegisterUnfit);
    }
    const QString badFolio = QStringLiteral("<客人01>") +
                             Guest(QStringLiteral("张三"), QStringLiteral("26121409/<00"), QStringLiteral("1")) +
                             QStringLiteral("</客人01>");
    EXPECT_EQ(other.UpdateJzhByRmRec(badFolio, QStringLiteral("101")), kRegisterUnfit);
    EXPECT_EQ(clean.requestCount(cmd::kSetRecord), 0);
}

// A new folio's number is claimed over the absent record: a record another
// desk made under it is never entered, while one this desk's claim left
// (its answer lost) takes the guests as it stands.
TEST_F(FolioRegisterTest, ANewFolioIsClaimedAndAnotherDesksFolioUnderItsNumberIsNeverEntered)
{
    const QString stay = QStringLiteral("<客人01>") + Guest(QStringLiteral("张三"), kF, QStringLiteral("1"), QStringLiteral("1")) +
                         QStringLiteral("</客人01>");
    // Another desk's folio stands under the number.
    const QString theirs = QStringLiteral("<201><床位01><客人姓名>钱七</客人姓名></床位01></201>");
    store.putItem(kRegister, kRegisterItem, {{kF, theirs}});
    EXPECT_EQ(folios.UpdateJzhByRmRec(stay, QStringLiteral("101")), kRegisterTaken);
    EXPECT_EQ(registered(kF), theirs);
    EXPECT_EQ(writes(), 0);

    // This desk's claim whose answer was lost, its settling read too: the
    // call fails, and the same call again finds the folio its own.
    ASSERT_EQ(store.DeleteRecord(kRegister, kRegisterItem, kF), 0);
    const SettleTiming timing = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    store.scriptReplyAfterServing(cmd::kReplaceRecord, kTimeoutReply);
    int reads = 0;
    store.interceptor = [&reads](const FakeRvlStore::Request& r) -> std::optional<QString> {
        // The first read finds the number free; those settling the claim go unanswered.
        if (r.command == cmd::kReadRecord && ++reads > 1 && reads <= 1 + WriteSettleTiming().reads)
            return kTimeoutReply;
        return std::nullopt;
    };
    EXPECT_EQ(folios.UpdateJzhByRmRec(stay, QStringLiteral("101")), kRegisterFailed);
    store.interceptor = nullptr;
    WriteSettleTiming() = timing;
    const QString claimed = registered(kF);
    ASSERT_TRUE(GetTagValue(claimed, QStringLiteral("101")).contains(QStringLiteral("张三")));
    const int before = writes();
    EXPECT_EQ(folios.UpdateJzhByRmRec(stay, QStringLiteral("101")), kRegisterEntered);
    EXPECT_EQ(registered(kF), claimed);
    // A second guest of the room joins the folio the first one claimed.
    const QString both = stay + QStringLiteral("<客人02>") + Guest(QStringLiteral("李四"), kF, QStringLiteral("2")) +
                         QStringLiteral("</客人02>");
    EXPECT_EQ(folios.UpdateJzhByRmRec(both, QStringLiteral("101")), kRegisterEntered);
    EXPECT_EQ(Names(GetTagValue(registered(kF), QStringLiteral("101"))),
              (QStringList{QStringLiteral("床位01"), QStringLiteral("床位02")}));
    EXPECT_GT(writes(), before);
}

TEST_F(FolioRegisterTest, RemovingTheLastRoomOfAFolioWithoutBasicInfoClosesIt)
{
    const QString record = QStringLiteral("<101>\r\n<床位01>\r\n<客人姓名>张三</客人姓名>\r\n</床位01>\r\n</101>");
    store.putItem(kRegister, kRegisterItem, {{kF, record}});
    EXPECT_TRUE(folios.DelRmFromJzh(kF, QStringLiteral("101")));
    EXPECT_FALSE(store.record(kRegister, kRegisterItem, kF).has_value());
    const QString snapshot = Stored(store, kFDb, kSnapshotItem, QStringLiteral("1"));
    EXPECT_TRUE(snapshot.startsWith(record));
    EXPECT_TRUE(snapshot.endsWith(QStringLiteral("<序号>1</序号>\r\n<日期时间>2026-12-15 11:05</日期时间>")));
    EXPECT_FALSE(store.record(kFDb, kSnapshotItem, QStringLiteral("2")).has_value());
    EXPECT_EQ(Stored(store, kClosed, kRegisterItem, QStringLiteral("1")), kF);
}

TEST_F(FolioRegisterTest, RemovingABedKeepsTheRoomsOtherBedsAndAnAbsentBedChangesNothing)
{
    const QString record = QStringLiteral("<101>\r\n<床位01>\r\n<客人姓名>张三</客人姓名>\r\n</床位01>\r\n<床位02>\r\n"
                                          "<客人姓名>李四</客人姓名>\r\n</床位02>\r\n</101>\r\n<基本信息>\r\n"
                                          "<客人姓名>张三</客人姓名>\r\n</基本信息>");
    store.putItem(kRegister, kRegisterItem, {{kF, record}});
    store.clearRequests();
    EXPECT_TRUE(folios.DelKrFromJzh(kF, QStringLiteral("101"), QStringLiteral("3")));
    EXPECT_EQ(writes(), 0);
    EXPECT_FALSE(store.hasDatabase(kFDb));

    EXPECT_TRUE(folios.DelKrFromJzh(kF, QStringLiteral("101"), QStringLiteral("1")));
    EXPECT_EQ(Names(GetTagValue(registered(kF), QStringLiteral("101"))), QStringList{QStringLiteral("床位02")});
    EXPECT_TRUE(store.record(kFDb, kSnapshotItem, QStringLiteral("1")).has_value());

    // The room's last bed takes the room; 基本信息 stays, so the folio stays.
    EXPECT_TRUE(folios.DelKrFromJzh(kF, QStringLiteral("101"), QStringLiteral("02")));
    EXPECT_EQ(Names(registered(kF)), QStringList{QStringLiteral("基本信息")});
    EXPECT_TRUE(store.record(kFDb, kSnapshotItem, QStringLiteral("2")).has_value());
}

TEST_F(FolioRegisterTest, TheCheckClosesOnlyFoliosWithoutARoomItCouldRead)
{
    const QString kept = QStringLiteral("261214080000");
    const QString unread = QStringLiteral("261214080100");
    const QString closed = QStringLiteral("261214080200");
    store.putItem(kRegister, kRegisterItem,
                  {{kept, QStringLiteral("<B7><床位00><客人姓名>甲</客人姓名></床位00></B7>")},
                   {unread, QStringLiteral("<基本信息><客人姓名>乙</客人姓名></基本信息>")},
                   {closed, QStringLiteral("<基本信息><客人姓名>丙</客人姓名></基本信息>")}});
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == unread)
            return kTimeoutReply;
        return std::nullopt;
    };
    EXPECT_FALSE(folios.Jzhjc());
    EXPECT_TRUE(store.record(kRegister, kRegisterItem, kept).has_value());
    EXPECT_TRUE(store.record(kRegister, kRegisterItem, unread).has_value());
    EXPECT_FALSE(store.record(kRegister, kRegisterItem, closed).has_value());
    EXPECT_EQ(Stored(store, kClosed, kRegisterItem, QStringLiteral("1")), closed);
    EXPECT_FALSE(store.record(kClosed, kRegisterItem, QStringLiteral("2")).has_value());

    EXPECT_TRUE(FolioOccupied(QStringLiteral("<A12><床位01>x</床位01></A12>")));
    EXPECT_FALSE(FolioOccupied(QStringLiteral("<基本信息>x</基本信息>\r\n<101></101>")));

    // A register that cannot be read is told, never taken for an empty one.
    store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == kRegisterItem)
            return kTimeoutReply;
        return std::nullopt;
    };
    EXPECT_FALSE(folios.Jzhjc());
    EXPECT_TRUE(store.record(kRegister, kRegisterItem, unread).has_value());
}

// The check's closing with its answer lost, or refused, and every read that
// could judge it refused: kept, and the next check lists a folio that went
// out of the register among the closed folios (or closes one still there),
// once.
TEST_F(FolioRegisterTest, AClosingTheCheckCouldNotSettleIsFinishedByTheNextCheckOnce)
{
    const SettleTiming saved = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    const QString empty = QStringLiteral("261214080200");
    for (const bool served : {true, false}) {
        SCOPED_TRACE(served ? "the closing landed" : "the closing never arrived");
        store = FakeRvlStore();
        store.putItem(kRegister, kRegisterItem, {{empty, QStringLiteral("<基本信息><客人姓名>丙</客人姓名></基本信息>")}});
        UnconfirmedWrites kept = test::FreshWrites();
        {
            // The closing's own settling reads, and the read judging it again.
            const LostWrite fault(store, kRegister, served, WriteSettleTiming().reads + 1, QString());
            EXPECT_FALSE(folios::FolioRegister(store, login, clock, &kept).Jzhjc());
            EXPECT_TRUE(fault.spent());
        }
        store.interceptor = nullptr;
        EXPECT_EQ(store.record(kRegister, kRegisterItem, empty).has_value(), !served);
        EXPECT_FALSE(store.record(kClosed, kRegisterItem, QStringLiteral("1")).has_value());
        EXPECT_FALSE(kept.isEmpty());

        EXPECT_TRUE(folios::FolioRegister(store, login, clock, &kept).Jzhjc());
        EXPECT_FALSE(store.record(kRegister, kRegisterItem, empty).has_value());
        EXPECT_EQ(ItemKeys(store, kClosed, kRegisterItem), QStringList{QStringLiteral("1")});
        EXPECT_EQ(Stored(store, kClosed, kRegisterItem, QStringLiteral("1")), empty);
        EXPECT_TRUE(kept.isEmpty());
        // Nothing more at the check after.
        EXPECT_TRUE(folios::FolioRegister(store, login, clock, &kept).Jzhjc());
        EXPECT_EQ(ItemKeys(store, kClosed, kRegisterItem).size(), 1);
    }
    WriteSettleTiming() = saved;
}

TEST_F(FolioRegisterTest, TakingOutARoomTheFolioNoLongerHoldsChangesNothing)
{
    const QString record = QStringLiteral("<102><床位01><客人姓名>李四</客人姓名></床位01></102>\r\n"
                                          "<基本信息><客人姓名>张三</客人姓名></基本信息>");
    store.putItem(kRegister, kRegisterItem, {{kF, record}});
    store.clearRequests();
    // A second call after a room change that stopped, or a room never held.
    EXPECT_TRUE(folios.DelRmFromJzh(kF, QStringLiteral("101")));
    EXPECT_EQ(writes(), 0);
    EXPECT_FALSE(store.hasDatabase(kFDb));
    EXPECT_EQ(registered(kF), record);
}

TEST_F(FolioRegisterTest, ClosingListsEachFolioOfTheDayAndLeavesAnUnregisteredOneAlone)
{
    store.putItem(kRegister, kRegisterItem, {{kF, QStringLiteral("<基本信息>a</基本信息>")},
                                             {kG, QStringLiteral("<基本信息>b</基本信息>")}});
    EXPECT_TRUE(folios.DelJzh(QStringLiteral("261214999999")));
    EXPECT_FALSE(store.hasDatabase(kClosed));
    EXPECT_TRUE(folios.DelJzh(kF));
    EXPECT_TRUE(folios.DelJzh(kG));
    EXPECT_EQ(Stored(store, kClosed, kRegisterItem, QStringLiteral("1")), kF);
    EXPECT_EQ(Stored(store, kClosed, kRegisterItem, QStringLiteral("2")), kG);
    EXPECT_TRUE(folios.LoadJzhQd().isEmpty());
}

TEST_F(FolioRegisterTest, AFolioStaysRegisteredWhenItsSnapshotOrDeletionFails)
{
    store.putItem(kRegister, kRegisterItem, {{kF, QStringLiteral("<基本信息>a</基本信息>")}});
    store.scriptReply(cmd::kReplaceRecord, kRefused, 2);
    EXPECT_FALSE(folios.DelJzh(kF));
    EXPECT_TRUE(store.record(kRegister, kRegisterItem, kF).has_value());

    // The snapshot stands; the record's removal (a write that answers what
    // it removed) is refused twice.
    store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReplaceRecord && r.arg(tavo::protocol::arg::kDatabase) == kRegister)
            return kRefused;
        return std::nullopt;
    };
    EXPECT_FALSE(folios.DelJzh(kF));
    store.interceptor = nullptr;
    EXPECT_TRUE(store.record(kRegister, kRegisterItem, kF).has_value());
    EXPECT_FALSE(store.hasDatabase(kClosed));
}

TEST_F(FolioRegisterTest, HistoryItemsAndTheLastSnapshot)
{
    EXPECT_EQ(folios.LoadJzhLastRec(kF, kSnapshotItem).outcome, ReadOutcome::Missing);
    for (int n = 1; n <= 7; ++n)
        EXPECT_EQ(folios.SaveJzhLsRec(kF, QStringLiteral("<基本信息>%1</基本信息>").arg(n)), QString::number(n));
    const CheckedRead last = folios.LoadJzhLastRec(kF, kSnapshotItem);
    EXPECT_EQ(last.outcome, ReadOutcome::Found);
    EXPECT_TRUE(last.value.contains(QStringLiteral("<基本信息>7</基本信息>")));

    EXPECT_EQ(folios.SaveRmLsToJzh(kF, QStringLiteral("101"), QStringLiteral("<房价>188</房价>")), QStringLiteral("1"));
    EXPECT_EQ(Stored(store, kFDb, kRoomStayItem, QStringLiteral("1")),
              QStringLiteral("<房价>188</房价>\r\n<序号>1</序号>\r\n<房间号>101</房间号>\r\n"
                             "<日期时间>2026-12-15 11:05</日期时间>"));
    EXPECT_EQ(folios.SaveJzhJzRec(kF, QStringLiteral("<序号>x</序号><合计>10</合计>")), QStringLiteral("1"));
    EXPECT_EQ(Stored(store, kFDb, kSettlementItem, QStringLiteral("1")),
              QStringLiteral("<序号>1</序号><合计>10</合计>\r\n<日期时间>2026-12-15 11:05</日期时间>"));
    EXPECT_EQ(folios.SaveJzhJzRec(QStringLiteral("..\\..\\etc"), QStringLiteral("<合计>1</合计>")), QString());
}

TEST(BedTags, TheBedNumberIsFormattedWithTwoDigits)
{
    const struct {
        const char* bed;
        const char* tag;
    } cases[] = {{"", "床位00"}, {"1", "床位01"}, {"12", "床位12"}, {"123", "床位123"}, {"3号", "床位03"}, {"x", "床位00"}};
    for (const auto& c : cases)
        EXPECT_EQ(BedTag(QString::fromUtf8(c.bed)), QString::fromUtf8(c.tag)) << c.bed;
    EXPECT_EQ(BedTag(QStringLiteral("1e300")), QString());
}

// A closing sent before without learning its end: a folio gone from the
// register was taken out by it and is listed once on the day named; a folio
// still registered is closed as any; a register that cannot be read leaves
// the closing unconfirmed. Without it, a gone folio is left to whoever took
// it out.
TEST_F(FolioRegisterTest, AClosingSentBeforeIsListedOnceOnItsDayWhenTheFolioIsGone)
{
    const QString record = QStringLiteral("<基本信息>a</基本信息>");
    const QDate sentOn(2026, 12, 14);
    const QString sentList = QStringLiteral("kzxx\\jzhls\\261214.rvl");
    const SentClosing sent{record, sentOn};
    const auto listed = [this](const QString& db) {
        QStringList folios;
        for (const QString& key : {"1", "2", "3"})
            if (store.record(db, kRegisterItem, key))
                folios.append(Stored(store, db, kRegisterItem, key));
        return folios;
    };

    // Gone, not listed yet: listed on the day the closing was sent, today's list untouched.
    store.putItem(kRegister, kRegisterItem, {});
    FolioClosing closing = folios.CloseJzh(kF, {}, sent);
    EXPECT_EQ(closing.outcome, FolioClosing::Outcome::Closed);
    EXPECT_EQ(closing.record, record);
    EXPECT_EQ(closing.listedOn, sentOn);
    EXPECT_EQ(listed(sentList), QStringList{kF});
    EXPECT_FALSE(store.hasDatabase(kClosed));
    // Asked again: the list names it already, nothing more is listed.
    closing = folios.CloseJzh(kF, {}, sent);
    EXPECT_EQ(closing.outcome, FolioClosing::Outcome::Closed);
    EXPECT_EQ(closing.closedKey, "1");
    EXPECT_EQ(listed(sentList), QStringList{kF});
    // Without the sent closing, a gone folio is Gone and nothing is listed.
    EXPECT_EQ(folios.CloseJzh(kG).outcome, FolioClosing::Outcome::Gone);
    EXPECT_EQ(listed(sentList), QStringList{kF});

    // The register cannot be read: still unconfirmed, nothing listed.
    store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kDatabase) == kRegister)
            return kTimeoutReply;
        return std::nullopt;
    };
    closing = folios.CloseJzh(kG, {}, SentClosing{record, sentOn});
    store.interceptor = nullptr;
    EXPECT_EQ(closing.outcome, FolioClosing::Outcome::Failed);
    EXPECT_TRUE(closing.unconfirmed);
    EXPECT_EQ(listed(sentList), QStringList{kF});

    // Still registered: the earlier write never went through; closed now, on today's list.
    ASSERT_EQ(store.WriteRecord(kRegister, kRegisterItem, kG, record), 0);
    closing = folios.CloseJzh(kG, {}, SentClosing{record, sentOn});
    EXPECT_EQ(closing.outcome, FolioClosing::Outcome::Closed);
    EXPECT_FALSE(store.record(kRegister, kRegisterItem, kG).has_value());
    EXPECT_EQ(listed(kClosed), QStringList{kG});
    EXPECT_EQ(listed(sentList), QStringList{kF});
}

// Guests going back into a room: a bed entry that stands is kept as it is
// (it may hold what the stay does not), a missing one is entered, and a
// folio that is not open is not made anew.
TEST_F(FolioRegisterTest, GuestsGoingBackKeepTheEntriesThatStand)
{
    const QString standing = QStringLiteral("<床位01><客人姓名>张三</客人姓名><散住>0</散住></床位01>");
    store.putItem(kRegister, kRegisterItem, {{kF, QStringLiteral("<518>x</518><412>%1</412>").arg(standing)}});
    QString stay;
    stay = tavo::ClientTag::SetTagValue(stay, QStringLiteral("客人01"), Guest(QStringLiteral("张三"), kF, QStringLiteral("1")));
    stay = tavo::ClientTag::SetTagValue(stay, QStringLiteral("客人02"), Guest(QStringLiteral("王五"), kF, QStringLiteral("2")));
    EXPECT_EQ(folios.ReturnIntoOpenFolios(stay, QStringLiteral("412")), kRegisterEntered);
    const QString room = GetTagValue(registered(kF), QStringLiteral("412"));
    EXPECT_EQ(Names(room), (QStringList{QStringLiteral("床位01"), QStringLiteral("床位02")}));
    EXPECT_EQ(tavo::TrimBlanks(GetTagValue(room, QStringLiteral("床位01"))),
              tavo::TrimBlanks(GetTagValue(standing, QStringLiteral("床位01"))));
    EXPECT_EQ(GetTagValue(GetTagValue(room, QStringLiteral("床位02")), QStringLiteral("证件号码")), QStringLiteral("G2"));

    const QString other = tavo::ClientTag::SetTagValue(QString(), QStringLiteral("客人01"),
                                                       Guest(QStringLiteral("李四"), kG, QStringLiteral("1")));
    EXPECT_EQ(folios.ReturnIntoOpenFolios(other, QStringLiteral("412")), kRegisterClosed);
    EXPECT_FALSE(store.record(kRegister, kRegisterItem, kG).has_value());
}

// The guests of several folios as the front desk's register lists them: a
// few folios read one by one, more with the register read whole once; the
// listings are the same either way. A folio not in the register is not open
// (it lists nobody); a register that gives no answer lists nothing known.
TEST_F(FolioRegisterTest, TheGuestsOfManyFoliosAreListedFromOneReadOfTheRegister)
{
    QList<QPair<QString, QString>> records;
    QStringList numbers;
    for (int n = 0; n < 6; ++n) {
        const QString folio = QStringLiteral("2612140930%1").arg(n, 2, 10, QLatin1Char('0'));
        numbers.append(folio);
        records.append({folio, QStringLiteral("<基本信息><客人姓名>客%1</客人姓名></基本信息>"
                                              "<30%1><床位01><客人姓名>客%1</客人姓名></床位01>"
                                              "<床位02><客人姓名>伴%1</客人姓名></床位02></30%1>")
                                   .arg(n)});
    }
    store.putItem(kRegister, kRegisterItem, records);
    FrontdeskFolioRegister frontdesk(&store);
    const QString gone = QStringLiteral("261214095959");
    for (const int asked : {3, 7}) {
        SCOPED_TRACE(asked);
        QStringList folios = numbers.mid(0, asked - 1);
        folios.append(gone);
        store.clearRequests();
        const QMap<QString, FolioListing> listings = frontdesk.FolioGuestsOf(folios);
        EXPECT_EQ(store.requestCount(cmd::kReadRecord), asked <= 4 ? asked : 1);
        EXPECT_EQ(listings.keys().size(), asked);
        for (const QString& folio : folios) {
            const FolioListing one = frontdesk.FolioGuestsNow(folio);
            const FolioListing& listed = listings[folio];
            EXPECT_TRUE(listed.answered);
            EXPECT_EQ(listed.rooms, one.rooms) << folio.toStdString();
        }
        const QString room = QStringLiteral("30%1").arg(1);
        EXPECT_TRUE(listings[numbers.at(1)].lists(room, QStringLiteral("伴1")));
        EXPECT_FALSE(listings[numbers.at(1)].lists(QStringLiteral("300"), QStringLiteral("伴1")));
        EXPECT_TRUE(listings[gone].rooms.isEmpty());
    }
    store.scriptReply(cmd::kReadRecord, kTimeoutReply);
    const QMap<QString, FolioListing> unread = frontdesk.FolioGuestsOf(numbers);
    for (const QString& folio : numbers)
        EXPECT_FALSE(unread[folio].answered);
}

// A take-back of a check-in's only guest (his room could not take him)
// removes his folio only when nothing stands on it: money posted meanwhile
// (a deposit, a credit, a charge of any kind) keeps the register record with
// its 基本信息 (his entry, when it had none), open, and names it with what
// was posted; the folio's entries are read under its claim.
TEST_F(FolioRegisterTest, ATakeBackLeavesAFolioHoldingMoneyOpenWithItsBasicInfo)
{
    const struct {
        const char* name;
        QString item;    // what was posted meanwhile ("" nothing)
        QString record;  // its entry
        QString paying;  // the guest's 付费客人
        QString posted;  // how the clerk is told it ("" the folio goes)
    } cases[] = {
        {"nothing posted", QString(), QString(), QStringLiteral("1"), QString()},
        {"a deposit", QStringLiteral("信用押金信息"),
         QStringLiteral("<信用保证种类>现金押金</信用保证种类><实收金额>500.00</实收金额>"), QStringLiteral("1"),
         QStringLiteral("现金押金 500.00")},
        {"a credit", QStringLiteral("信用押金信息"),
         QStringLiteral("<信用保证种类>信用卡</信用保证种类><信用金额>800.00</信用金额>"), QStringLiteral("1"),
         QStringLiteral("信用卡 800.00")},
        {"a charge", QStringLiteral("餐饮娱乐费用"), QStringLiteral("<费用名称>酒水</费用名称><金额>70.00</金额>"),
         QStringLiteral("1"), QStringLiteral("酒水 70.00")},
        {"a charge, the guest not paying", QStringLiteral("餐饮娱乐费用"),
         QStringLiteral("<费用名称>酒水</费用名称><金额>70.00</金额>"), QString(), QStringLiteral("酒水 70.00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRvlStore store;
        folios::FolioRegister folios{store, login, clock};
        const QString guest = Guest(QStringLiteral("张三"), kF, QStringLiteral("1"), c.paying);
        const QString stay = tavo::ClientTag::SetTagValue(QString(), QStringLiteral("客人01"), guest);
        ASSERT_EQ(folios.UpdateJzhByRmRec(stay, QStringLiteral("101")), kRegisterEntered);
        if (!c.item.isEmpty())
            store.putItem(kFDb, c.item, {{QStringLiteral("1"), c.record}});
        QList<FolioKeptOpen> keptOpen;
        EXPECT_TRUE(folios.WithdrawGuests(stay, QStringLiteral("101"), &keptOpen));
        const std::optional<QString> left = store.record(kRegister, kRegisterItem, kF);
        if (c.posted.isEmpty()) {
            EXPECT_FALSE(left.has_value());
            EXPECT_TRUE(keptOpen.isEmpty());
            continue;
        }
        ASSERT_TRUE(left.has_value());
        EXPECT_EQ(Names(*left), QStringList{QStringLiteral("基本信息")});
        EXPECT_EQ(tavo::TrimBlanks(GetTagValue(GetTagValue(*left, QStringLiteral("基本信息")), QStringLiteral("客人姓名"))),
                  QStringLiteral("张三"));
        ASSERT_EQ(keptOpen.size(), 1);
        EXPECT_EQ(keptOpen.at(0).folio, kF);
        EXPECT_EQ(keptOpen.at(0).posted, QStringList{c.posted});
        // Nothing of it is closed: no snapshot, no closed folio's listing.
        EXPECT_FALSE(store.record(kClosed, kRegisterItem, QStringLiteral("1")).has_value());
        // Its claim was given back.
        EXPECT_FALSE(store.record(FolioClaimDb(), kFolioClaimItem, kF).has_value());
    }
}

// The look that keeps a folio open decides nothing on a guess: an account
// that cannot be read, or a claim held at another desk (a deposit being
// posted), leaves the folio and its guest as they stand, and the take-back
// is not done.
TEST_F(FolioRegisterTest, ATakeBackThatCannotLookAtTheFoliosMoneyLeavesTheFolioAsItStands)
{
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "claimed at another desk" : "its account unread");
        FakeRvlStore store;
        folios::FolioRegister folios{store, login, clock};
        const QString stay = tavo::ClientTag::SetTagValue(
            QString(), QStringLiteral("客人01"), Guest(QStringLiteral("张三"), kF, QStringLiteral("1"), QStringLiteral("1")));
        ASSERT_EQ(folios.UpdateJzhByRmRec(stay, QStringLiteral("101")), kRegisterEntered);
        const QString before = Stored(store, kRegister, kRegisterItem, kF);
        if (busy)
            store.putItem(FolioClaimDb(), kFolioClaimItem,
                          {{kF, QStringLiteral("<工作站>B</工作站><序号>take-back-look</序号>")}});
        else
            store.interceptor = [](const FakeRvlStore::Request& request) -> std::optional<QString> {
                if (request.text.contains(QStringLiteral("261214093000.rvl"), Qt::CaseInsensitive))
                    return kTimeoutReply;
                return std::nullopt;
            };
        QList<FolioKeptOpen> keptOpen;
        EXPECT_FALSE(folios.WithdrawGuests(stay, QStringLiteral("101"), &keptOpen));
        EXPECT_EQ(Stored(store, kRegister, kRegisterItem, kF), before);
        EXPECT_TRUE(keptOpen.isEmpty());
    }
}
