// Reservation records, their numbers, the delete rule, the tidy-up and the
// allocation counts, over the in-memory store.
#include "client/frontdesk/rules/ReservationStore.h"
#include "client/frontdesk/rules/RoomAllocation.h"
#include "client/core/CommandExchange.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/TestWriteKeeper.h"

#include <gtest/gtest.h>

using namespace hostra;
namespace cmd = tavo::protocol::cmd;

namespace {

const QString kDb = QStringLiteral("ydxx\\Kfydxx.Rvl");

// A reservation row as wide as the caption table. Cells not set here stay empty, and a test passes
// an empty number when the store is expected to fill it in.
QStringList Cells(const QString& number, const QString& company, const QString& status = {},
                  const QString& arrival = {}, const QString& dept = QStringLiteral("前台"),
                  const QString& who = QStringLiteral("张三"))
{
    QStringList cells(ReservationCaptions().size());
    cells[0] = number;
    cells[2] = company;
    cells[kResArrivalCol] = arrival;
    cells[10] = QStringLiteral("2间");
    cells[12] = QStringLiteral("李四");
    cells[kResStatusCol] = status;
    cells[kResDeptCol] = dept;
    cells[kResOperatorCol] = who;
    return cells;
}

// Each test runs against its own in-memory store, login and clock. StoreReservation gets the
// waiter instead of sleeping, so a test can read from the waited total whether a number was given
// up, and predict the next stamp from the clock.
class ReservationStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The parameter texts and the protocol are registered as pointers to members of this
        // fixture, so TearDown has to clear them before the members are destroyed.
        SetParaTexts(&paras);
        SetProtocol(&store);
        // The timing is shared by the whole process. It is saved here and put back in TearDown, so
        // the zero pause does not leak into other tests.
        savedTiming = WriteSettleTiming();
        WriteSettleTiming().pauseMs = 0;
    }
    void TearDown() override
    {
        SetParaTexts(nullptr);
        SetProtocol(nullptr);
        WriteSettleTiming() = savedTiming;
    }
    // The record's value as written (the store keeps it on lines of its own).
    QString stored(const QString& database, const QString& key) const
    {
        // A missing record reads as an empty string here, so tests for absence ask the store with
        // has_value() instead.
        return tavo::PrepareRecordValue(store.record(database, kReservationItem, key).value_or(QString()));
    }
    std::function<void(int)> waiter()
    {
        // Adds up the milliseconds asked for, but moves the clock a full second per call whatever
        // was asked, so every wait yields a new stamp. The lambda captures the fixture and must
        // not outlive it.
        return [this](int ms) {
            waited += ms;
            clock.advanceMs(1000);
        };
    }

    ParameterTextMap paras;
    FakeRvlStore store;
    MemoryLoginState login;
    // This time gives the stamp 240305093000, which many tests also pass as the candidate number.
    FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(9, 30, 0))};
    int waited = 0;
    SettleTiming savedTiming;
};

TEST_F(ReservationStoreTest, DatabaseNamesFollowTheParametersAndTheNumberOrMonth)
{
    EXPECT_EQ(ReservationDatabase(), kDb);
    // Folder and file come from the leading digits of the number: 231231235959 gives 23 and 2312.
    // The extension is upper case here and lower case for the archive of a month, and the
    // comparison is case-sensitive.
    EXPECT_EQ(ReservationArchiveOfNumber(QStringLiteral("231231235959")), QStringLiteral("ydxx\\23\\2312.RVL"));
    EXPECT_EQ(ReservationArchiveOfMonth(QDate(2024, 2, 29)), QStringLiteral("ydxx\\24\\2402.rvl"));
    // One archive per month touched, both ends included: 20 December to 5 February crosses the
    // year and gives three.
    EXPECT_EQ(HistoryArchives(QDate(2023, 12, 20), QDate(2024, 2, 5)),
              (QStringList{QStringLiteral("ydxx\\23\\2312.rvl"), QStringLiteral("ydxx\\24\\2401.rvl"),
                           QStringLiteral("ydxx\\24\\2402.rvl")}));
    // The range is judged by month, not by day. Reversed days within May still give that month,
    // while 1 June back to 31 May, only one day apart, gives nothing.
    EXPECT_EQ(HistoryArchives(QDate(2024, 5, 15), QDate(2024, 5, 10)).size(), 1);
    EXPECT_TRUE(HistoryArchives(QDate(2024, 6, 1), QDate(2024, 5, 31)).isEmpty());
    EXPECT_EQ(NewReservationNumber(clock), QStringLiteral("240305093000"));
}

TEST_F(ReservationStoreTest, RecordHoldsNonEmptyFieldsInTableOrderThenTheRooms)
{
    // The angle brackets in the company must come out full-width, otherwise they would read as
    // tags inside the record.
    QStringList cells = Cells(QStringLiteral("240305093000"), QStringLiteral("东方<公司>"));
    cells[21] = QStringLiteral("第一行\r\n第二行");
    const QString rooms = ReservedRoomList({QStringLiteral("8101"), QStringLiteral("8102")});
    EXPECT_EQ(rooms, QStringLiteral("<001>8101</001>\r\n<002>8102</002>"));
    EXPECT_TRUE(ListHoldsRoom(rooms, QStringLiteral("8102")));
    // 810 is the beginning of 8101, so this fails if the list is searched for a mere piece of text
    // instead of a whole room number.
    EXPECT_FALSE(ListHoldsRoom(rooms, QStringLiteral("810")));
    // Status and arrival are empty in these cells and leave no tag at all. The line break inside
    // the remark is kept as typed, and the rooms close the record.
    EXPECT_EQ(BuildReservationRecord(cells, rooms),
              QStringLiteral("<预定单号>240305093000</预定单号>\r\n<客人单位>东方＜公司＞</客人单位>\r\n"
                             "<订房间数>2间</订房间数>\r\n<预定人>李四</预定人>\r\n"
                             "<备注信息>第一行\r\n第二行</备注信息>\r\n<经办单位>前台</经办单位>\r\n"
                             "<经办人>张三</经办人>\r\n<预留客房><001>8101</001>\r\n<002>8102</002></预留客房>"));
}

TEST_F(ReservationStoreTest, StoresUnderTheCandidateWhenFree)
{
    const QString rooms = ReservedRoomList({QStringLiteral("8101")});
    // The candidate is one second older than the clock's own stamp, so getting it back shows that
    // a free candidate is used as given.
    const StoreResult r = StoreReservation(store, login, clock, {}, QStringLiteral("240305092959"),
                                           Cells({}, QStringLiteral("东方")), rooms, waiter());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.number, QStringLiteral("240305092959"));
    EXPECT_EQ(waited, 0);
    // The cells were passed without a number; the store puts the number it settled on into the
    // record.
    EXPECT_TRUE(stored(kDb, r.number).startsWith(QStringLiteral("<预定单号>240305092959</预定单号>")));
}

TEST_F(ReservationStoreTest, TakenCandidateWaitsAndTakesAFreshStamp)
{
    store.putItem(kDb, kReservationItem, {{QStringLiteral("240305093000"), QStringLiteral("<客人单位>甲</客人单位>")}});
    // In the list too: the first fresh stamp is the list's number again.
    const StoreResult r =
        StoreReservation(store, login, clock, {QStringLiteral("240305093001")}, QStringLiteral("240305093000"),
                         Cells({}, QStringLiteral("乙")), ReservedRoomList({QStringLiteral("1")}), waiter());
    EXPECT_EQ(r.code, 0);
    // 240305093000 is taken in the database and 240305093001 is in the list passed in, so the
    // first number free in both is 240305093002.
    EXPECT_EQ(r.number, QStringLiteral("240305093002"));
    EXPECT_EQ(waited, 1000);
    // The record already holding the candidate must not be overwritten.
    EXPECT_EQ(stored(kDb, QStringLiteral("240305093000")), QStringLiteral("<客人单位>甲</客人单位>"));
}

TEST_F(ReservationStoreTest, RecordWrittenByAnotherDeskAfterTheCheckSurvives)
{
    const QString other = QStringLiteral("<预定单号>240305093000</预定单号>\r\n<客人单位>别家</客人单位>");
    bool raced = false;
    // Plays the other desk: once the reservation database exists, it writes its record under the
    // same number. The flag is set before the write so that a yield during that write cannot start
    // a second one.
    store.onYield = [&] {
        if (raced || !store.hasDatabase(kDb))
            return;
        raced = true;
        store.WriteRecord(kDb, kReservationItem, QStringLiteral("240305093000"), other);
    };
    const StoreResult r = StoreReservation(store, login, clock, {}, QStringLiteral("240305093000"),
                                           Cells({}, QStringLiteral("本家")), ReservedRoomList({QStringLiteral("1")}),
                                           waiter());
    ASSERT_TRUE(raced);
    EXPECT_EQ(r.code, 0);
    // Only a later number is required, not an exact one. Comparing as text works because the
    // stamps have a fixed width and run from year to second.
    EXPECT_GT(r.number, QStringLiteral("240305093000"));
    EXPECT_EQ(stored(kDb, QStringLiteral("240305093000")), other);
    EXPECT_TRUE(stored(kDb, r.number).contains(QStringLiteral("本家")));
}

TEST_F(ReservationStoreTest, AStoreWhoseFirstReplyIsLostIsStoredOnceUnderItsNumber)
{
    // The server stores the record, then the answer times out: the write sent
    // once more answers with this very record as the one it replaced.
    store.setDatabase(kDb);
    store.scriptReplyAfterServing(cmd::kReplaceRecord, QStringLiteral("<ERROR>命令响应超时</ERROR>"));
    const StoreResult r = StoreReservation(store, login, clock, {}, QStringLiteral("240305093000"),
                                           Cells({}, QStringLiteral("东方")), ReservedRoomList({QStringLiteral("1")}),
                                           waiter());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.number, QStringLiteral("240305093000"));
    EXPECT_EQ(waited, 0);
    // Each record carries this tag once, so counting it in the database text counts the entries
    // and would reveal a duplicate under another number.
    EXPECT_EQ(store.databaseText(kDb).count(QStringLiteral("<预定单号>")), 1);
    EXPECT_TRUE(stored(kDb, QStringLiteral("240305093000")).contains(QStringLiteral("东方")));

    // Pressed again after a failure was shown, the entry finds itself stored.
    const StoreResult again = StoreReservation(store, login, clock, {}, QStringLiteral("240305093000"),
                                               Cells({}, QStringLiteral("东方")),
                                               ReservedRoomList({QStringLiteral("1")}), waiter());
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.number, QStringLiteral("240305093000"));
    EXPECT_EQ(store.databaseText(kDb).count(QStringLiteral("<预定单号>")), 1);
    EXPECT_TRUE(stored(kDb, QStringLiteral("240305093000")).contains(QStringLiteral("东方")));
    EXPECT_EQ(waited, 0);
}

// The store's reply lost after the record landed, then the requests that
// follow refused: whatever the cut reaches, the entry is stored once under
// its number.
TEST_F(ReservationStoreTest, AStoreCutTwiceIsStoredOnceUnderItsNumber)
{
    const QString number = QStringLiteral("240305093000");
    // Taken from the settling configuration, so the second case refuses as many reads as the
    // settling makes, even if that count changes.
    const int reads = WriteSettleTiming().reads;
    struct Case {
        const char* what;
        int readsRefused;  // reads refused after the lost reply
        int code;
        bool unconfirmed;
    };
    const Case cases[] = {
        {"the settling read refused once", 1, 0, false},
        {"the record cannot be read", reads, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A store of its own per case keeps the request counts and the stored entry of one case
        // out of the next.
        FakeRvlStore fresh;
        fresh.setDatabase(kDb);
        fresh.scriptReplyAfterServing(cmd::kReplaceRecord, kTimeoutReply);
        int refused = c.readsRefused;
        // Reads are refused only once a replace has been sent, so the reading of the number before
        // the write is still answered. The counter runs down: with 1, the first settling read
        // fails and the next one reaches the store. Returning nullopt lets a request through.
        fresh.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command == cmd::kReadRecord && fresh.requestCount(cmd::kReplaceRecord) > 0 && refused > 0) {
                --refused;
                return kNoConnectionReply;
            }
            return std::nullopt;
        };
        UnconfirmedWrites pending = test::FreshWrites();
        const StoreResult r = StoreReservation(fresh, login, clock, {}, number, Cells({}, QStringLiteral("东方")),
                                               ReservedRoomList({QStringLiteral("1")}), waiter(), &pending);
        // From here reads are answered again, which the settling of the kept entry below depends
        // on.
        fresh.interceptor = nullptr;
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.unconfirmed, c.unconfirmed);
        // The number is returned even when the outcome is unconfirmed, so the caller still knows
        // what the entry may be stored under.
        EXPECT_EQ(r.number, number);
        EXPECT_EQ(pending.entries().size(), c.unconfirmed ? 1 : 0);
        // The doubt is resolved by reading; the record is not sent a second time in either case.
        EXPECT_EQ(fresh.requestCount(cmd::kReplaceRecord), 1);

        // The next press settles what was kept first: the entry stands.
        QList<KeptReservation> found;
        // Only the unconfirmed case has anything kept. The confirmed one must settle to an empty
        // list and still report success.
        EXPECT_TRUE(SettleKeptReservations(fresh, pending, &found));
        EXPECT_TRUE(pending.isEmpty());
        // An assertion that ends the test, because first() below must not be called on an empty
        // list.
        ASSERT_EQ(found.size(), c.unconfirmed ? 1 : 0);
        if (c.unconfirmed) {
            EXPECT_EQ(found.first().number, number);
            EXPECT_TRUE(found.first().record.contains(QStringLiteral("东方")));
        }
        EXPECT_EQ(fresh.databaseText(kDb).count(QStringLiteral("<预定单号>")), 1);
    }
}

// A press told a failure stored its entry after all; the next press cannot
// read the number (refused) and claims it: the record found there is this
// entry's own, not another desk's, and no second entry is made.
TEST_F(ReservationStoreTest, AnEntryFoundUnderItsNumberByTheClaimIsItsOwn)
{
    const QString number = QStringLiteral("240305093000");
    const QStringList cells = Cells({}, QStringLiteral("东方"));
    const QString rooms = ReservedRoomList({QStringLiteral("1")});
    // The seeded record needs the number inside it, as the store writes it; the plain cells go to
    // StoreReservation without one.
    QStringList numbered = cells;
    numbered[kResNumberCol] = number;
    store.putItem(kDb, kReservationItem, {{number, BuildReservationRecord(numbered, rooms)}});
    store.scriptReply(cmd::kReadRecord, kNoConnectionReply);
    const StoreResult r = StoreReservation(store, login, clock, {}, number, cells, rooms, waiter());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.number, number);
    // No wait and the same number show that the record was recognised as this entry's own; a
    // number taken by a different entry costs a wait and a fresh stamp.
    EXPECT_EQ(waited, 0);
    EXPECT_EQ(store.databaseText(kDb).count(QStringLiteral("<预定单号>")), 1);
}

TEST_F(ReservationStoreTest, RefusedWriteIsTriedOnceMoreThenReported)
{
    store.setDatabase(kDb);
    // Exactly two replaces are refused. A third attempt would get through, so the error code
    // together with the count of two proves that the store gives up after one retry.
    store.scriptReply(cmd::kReplaceRecord, QStringLiteral("<ERROR>拒绝</ERROR>"), 2);
    const StoreResult r = StoreReservation(store, login, clock, {}, QStringLiteral("240305093000"),
                                           Cells({}, QStringLiteral("东方")), ReservedRoomList({QStringLiteral("1")}),
                                           waiter());
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 2);
    EXPECT_FALSE(store.record(kDb, kReservationItem, QStringLiteral("240305093000")).has_value());
}

TEST_F(ReservationStoreTest, DeleteRuleTakesTheNewestNumberAndTheSameOperator)
{
    // The rows are out of order on purpose: the newest number is at index 1, so a rule that went
    // by position would fail.
    const QList<QStringList> rows = {Cells(QStringLiteral("240301000000"), QStringLiteral("a")),
                                     Cells(QStringLiteral("240303000000"), QStringLiteral("c")),
                                     Cells(QStringLiteral("240302000000"), QStringLiteral("b"))};
    const QString me = QStringLiteral("张三"), desk = QStringLiteral("前台");
    struct Case {
        int row;
        QString who, dept;
        DeleteVerdict verdict;
    };
    // Row 1 holds the newest number and is the only one that can be allowed. Older rows and the
    // indexes -1 and 3, outside the list, are ignored whoever asks. For the newest row, a
    // different department or a different operator is each enough for a refusal.
    for (const Case& c : {Case{1, me, desk, DeleteVerdict::Allow}, Case{2, me, desk, DeleteVerdict::Ignore},
                          Case{0, me, desk, DeleteVerdict::Ignore}, Case{-1, me, desk, DeleteVerdict::Ignore},
                          Case{3, me, desk, DeleteVerdict::Ignore},
                          Case{1, me, QStringLiteral("客房部"), DeleteVerdict::Refuse},
                          Case{1, QStringLiteral("王五"), desk, DeleteVerdict::Refuse}})
        EXPECT_EQ(JudgeDelete(rows, c.row, c.who, c.dept), c.verdict) << c.row << c.who.toStdString();
    // A row without a number is ignored even when it is the only row and the operator and
    // department match.
    EXPECT_EQ(JudgeDelete({Cells({}, {})}, 0, me, desk), DeleteVerdict::Ignore);

    // The sort works in place, so it gets a copy. Ascending by number, the companies a, c, b
    // become a, b, c.
    QList<QStringList> sorted = rows;
    SortByNumber(sorted);
    EXPECT_EQ(sorted[0][2], QStringLiteral("a"));
    EXPECT_EQ(sorted[2][2], QStringLiteral("c"));
}

TEST_F(ReservationStoreTest, DueByClosedStatusOrEarlierArrival)
{
    const QDate today(2024, 5, 10);
    struct Case {
        const char16_t* status;
        const char16_t* arrival;
        bool due;
    };
    // The four closed statuses are due even with an arrival after today. For the others the
    // arrival decides, and it must lie strictly before today: 延期 is due with 9 May, but 计划
    // arriving on 10 May itself is not. With no status and no arrival the record is due as well.
    for (const Case& c : {Case{u"取消", u"2024-06-01", true}, Case{u"完成", u"2025-01-01", true},
                          Case{u"实施", u"2024-06-01", true}, Case{u"失效", u"2024-06-01", true},
                          Case{u"延期", u"2024-05-09", true}, Case{u"延期", u"2024-05-11", false},
                          Case{u"计划", u"2024-05-10", false}, Case{u"", u"2024-05-10", false},
                          Case{u"", u"", true}})
        EXPECT_EQ(ReservationDue(QString::fromUtf16(c.status), QString::fromUtf16(c.arrival), today), c.due)
            << QString::fromUtf16(c.status).toStdString() << QString::fromUtf16(c.arrival).toStdString();
}

TEST_F(ReservationStoreTest, ArchiveMovesIntoTheMonthOfTheNumber)
{
    const QString value = QStringLiteral("<预定单号>240402120000</预定单号>\r\n<预定状态>取消</预定状态>");
    store.putItem(kDb, kReservationItem, {{QStringLiteral("240402120000"), value}});
    // Zero means success. The move has two halves, checked below: the record is gone from the
    // current database and stands unchanged in the archive.
    EXPECT_EQ(ArchiveReservation(store, QStringLiteral("240402120000")), 0);
    EXPECT_FALSE(store.record(kDb, kReservationItem, QStringLiteral("240402120000")).has_value());
    // The archive follows the number, 2404 from 240402120000, and not the fixture's clock, which
    // stands in March.
    EXPECT_EQ(stored(QStringLiteral("ydxx\\24\\2404.RVL"), QStringLiteral("240402120000")), value);
    // An empty number names neither a record nor a month and must be reported as a failure.
    EXPECT_NE(ArchiveReservation(store, QString()), 0);
}

// Builds a room from UTF-16 literals. The second field is the same for every room because no
// expectation here depends on it.
AllocationRoom Room(bool marked, const char16_t* floor, const char16_t* type, const char16_t* beds)
{
    return {marked, QStringLiteral("x"), QString::fromUtf16(floor), QString::fromUtf16(type),
            QString::fromUtf16(beds)};
}

TEST(RoomAllocationTest, CountsMarkedRoomsPerFloorAndType)
{
    const QStringList floors = {QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10")};
    const QStringList types = {QStringLiteral("标准间"), QStringLiteral("套房")};
    // Floor 8 has two marked rooms with 2 + 3 beds, floor 9 one room with 1 bed. The room on floor
    // 10 is unmarked, and the last room has a floor and a type found in neither list.
    const AllocationStatistics s = ComputeAllocation(
        {Room(true, u"8", u"标准间", u"2"), Room(true, u"8", u"标准间", u"3"), Room(true, u"9", u"标准间", u"1"),
         Room(false, u"10", u"套房", u"2"), Room(true, u"11", u"别墅", u"4")},
        floors, types);
    // Three floors plus the closing total row. The size is asserted because the rows are indexed
    // below.
    ASSERT_EQ(s.floors.size(), 4);
    EXPECT_EQ(s.floors[0].rooms + "/" + s.floors[0].beds, QStringLiteral("2/5"));
    EXPECT_EQ(s.floors[1].rooms + "/" + s.floors[1].beds, QStringLiteral("1/1"));
    // A floor without marked rooms shows blanks, not zeros.
    EXPECT_EQ(s.floors[2].rooms + s.floors[2].beds, QString());
    EXPECT_EQ(s.floors[3].name, kAllocationTotal);
    // The total is 3 rooms and 6 beds, not 4 and 10: the marked room on the unlisted floor 11 is
    // left out. The total of the types leaves it out too.
    EXPECT_EQ(s.floors[3].rooms + "/" + s.floors[3].beds, QStringLiteral("3/6"));
    EXPECT_EQ(s.types[0].rooms + "/" + s.types[0].beds, QStringLiteral("3/6"));
    EXPECT_EQ(s.types[2].rooms + "/" + s.types[2].beds, QStringLiteral("3/6"));
    // The type missing from the list is reported by name, so a room left out of the type counts
    // can still be noticed.
    EXPECT_EQ(s.undefinedTypes, QStringList{QStringLiteral("别墅")});

    const AllocationStatistics none = ComputeAllocation({Room(false, u"8", u"套房", u"2")}, floors, types);
    // With nothing marked a floor's row stays blank, while the total rows show explicit zeros.
    EXPECT_EQ(none.floors[0].rooms, QString());
    EXPECT_EQ(none.floors.last().rooms + "/" + none.floors.last().beds, QStringLiteral("0/0"));
    EXPECT_EQ(none.types.last().rooms + "/" + none.types.last().beds, QStringLiteral("0/0"));
}

}  // namespace
