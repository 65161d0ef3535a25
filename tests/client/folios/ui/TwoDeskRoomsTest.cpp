// Two desks and a room's stay, on the fault plan's small hotel with the
// board's statuses (BuildBoardHotel):
//  - a room change's late stay write: desk A moves 李四 of F1 from 102 to
//    202 and stalls past the lease before one of its stay writes; desk B
//    takes F1 over and moves him to 201; A's write lands after B returned
//    and A dies. Then a decider reads the rooms: the night audit, a
//    check-out, the board or a check-in. A guest his folio does not name in
//    a room the decider read is gone from that room's stay;
//  - the board's status change (202 under repair) at every point of that
//    room change: just before each of A's requests, and each of A's
//    requests landing in the middle of the board's own;
//  - the board's 维修 and 空房 on 102 at every point of an operation that
//    empties it (a full check-out of F1, a partial one of 102, the room
//    change out of 102): what the board set once 102 was empty stands;
//  - the board's 维修, 空房 and 脏房 on 201 at every point of a check-in into
//    it, a single one (住房, which the hotel also sells, as a real hotel
//    lists it) and a shared one (散客): a room holding the guest shows him.
// The late stay write runs in two hotels: 202 empty, and 202 holding 钱八 of
// F3 in its second bed (a shared room, shown occupied and billed).
//
// Besides the hotel's invariants (Invariants), every run ends with no room
// whose stay holds a guest shown in a status that shows none (ShowsGuests
// with the hotel's 入住房态), and no room under repair holding guests.
//
// `make test` runs a sample of each sweep; the whole sweeps run under
// TAVO_TWO_DESK_MATRIX=whole (make test-two-desks).
#include "tests/client/folios/ui/DeskOperations.h"
#include "tests/client/folios/ui/FaultPlanHotel.h"

#include "client/common/rules/FolioClaims.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/frontdesk/rules/RoomStatusRules.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/TwoDeskPlan.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hostra::test::faults {

namespace {

using tavo::GetTagValue;

template <typename Op, typename... Args>
DeskFactory Make(Args... args)
{
    return [=] { return std::make_unique<Op>(args...); };
}

// ---- the hotels ----

// 钱八 of a new folio F3 checked into 202's second bed, shared (散客).
void BuildSharedHotel(PlanRun& run)
{
    BuildBoardHotel(run);
    CheckInOp qian(QStringLiteral("钱八"), kF3, QStringLiteral("202"), 2, 2, true);
    Desk desk{run.api(), run.login(), run.sink(), run};
    qian.prepare(desk);
    ASSERT_EQ(qian.act(desk), Reported::Done);
}

// ---- what must hold ----

// The guests of the rooms' stays whom their folio does not name there (a
// folio not open names nobody).
QStringList PhantomsIn(PlanRun& run, const QStringList& rooms)
{
    ProtocolApi& api = run.inspector();
    QStringList faults;
    for (const QString& room : rooms) {
        for (const QString& block : StayGuests(api, room)) {
            const QString folio = tavo::TrimBlanks(GetTagValue(block, QStringLiteral("结账号")));
            const QString name = tavo::TrimBlanks(GetTagValue(block, QStringLiteral("客人姓名")));
            const CheckedRead record = ReadChecked(api, folios::FolioRegisterDb(), folios::kRegisterItem, folio);
            bool listed = false;
            for (const auto& [bed, entry] : RecordsOf(GetTagValue(record.value, room)))
                listed = listed || tavo::TrimBlanks(GetTagValue(entry, QStringLiteral("客人姓名"))) == name;
            if (!record.found() || !listed)
                faults.append(QStringLiteral("room %1, read by a decider, still holds %2, whom folio %3 does not name there")
                                  .arg(room, name, folio));
        }
    }
    return faults;
}

// No room whose stay holds a guest shows a status that shows none.
QStringList GuestsUnderAStatusThatShowsNone(PlanRun& run)
{
    ProtocolApi& api = run.inspector();
    const QStringList checkInStatuses = CategoryValues(api, QStringLiteral("入住房态"));
    QStringList faults;
    for (const QString& room : kRooms) {
        const QMap<QString, QString> guests = StayGuests(api, room);
        const QString status = tavo::TrimBlanks(GetTagValue(GetKfjbxx(api, room), kRoomStatusTag));
        if (!guests.isEmpty() && !ShowsGuests(status, checkInStatuses))
            faults.append(QStringLiteral("room %1 holds %2 and shows %3, a status that shows no guest")
                              .arg(room, guests.keys().join(','), status));
    }
    return faults;
}

QStringList RoomInvariants(PlanRun& run)
{
    return Invariants(run) + NoGuestUnderRepair(run) + GuestsUnderAStatusThatShowsNone(run);
}

// Whoever reads the rooms next: every stay read with its guests' folios, as
// every decider reads one.
void ReadEveryStayAsADecider(PlanRun& run)
{
    folios::FrontdeskFolioRegister folioRegister(&run.inspector());
    MemoryLoginState login;
    RoomStayService(run.inspector(), login).ReadStaysOfFolios(kRooms, folioRegister);
}

void Report(const std::string& where, const QStringList& faults)
{
    if (!faults.isEmpty())
        ADD_FAILURE() << where << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
}

bool IsStayDatabase(const QString& database)
{
    for (const QString& room : kRooms)
        if (database.compare(RoomStayDatabase(room), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// ==== a room change's late stay write, then the desk dying ====

// Desk A's procedures: its stay writes counted; before the one `stopAt`
// names (from 1; 0: none) the other desk's takeover runs, then the write
// goes out as A was about to send it (it lands after the takeover), and A
// dies: its channel carries nothing more.
class LateStayWrite final : public ForwardingProtocolApi {
public:
    LateStayWrite(ProtocolApi& inner, int stopAt, std::function<void()> takeover, std::function<void()> dies)
        : ForwardingProtocolApi(inner), m_stopAt(stopAt), m_takeover(std::move(takeover)), m_dies(std::move(dies))
    {
    }
    int stayWrites() const { return m_writes; }
    bool stopped() const { return m_stopped; }
    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        const bool stop = IsStayDatabase(d) && ++m_writes == m_stopAt && !m_stopped;
        if (stop) {
            m_stopped = true;
            m_takeover();
        }
        const CompareWrite answer = ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
        if (stop)
            m_dies();
        return answer;
    }

private:
    int m_stopAt;
    std::function<void()> m_takeover;
    std::function<void()> m_dies;
    int m_writes = 0;
    bool m_stopped = false;
};

// What reads the rooms after A died, and the rooms it reads.
struct Decider {
    const char* name;
    DeskFactory op;
    std::function<QStringList(PlanRun&)> reads;
};

// The rooms the night audit bills (their status is billable), as they stand.
QStringList BilledRooms(PlanRun& run)
{
    QStringList rooms;
    for (const QString& room : kRooms) {
        const QString status = tavo::TrimBlanks(GetTagValue(GetKfjbxx(run.inspector(), room), kRoomStatusTag));
        if (status == QStringLiteral("住房") || status == QStringLiteral("散客"))
            rooms.append(room);
    }
    return rooms;
}

// The rooms a folio's check-out reads: those its register names when the
// check-out begins.
std::function<QStringList(PlanRun&)> FolioRoomsAt(const QString& folio)
{
    return [folio](PlanRun& run) {
        return folios::FolioRooms(ReadChecked(run.inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, folio).value);
    };
}

QStringList Room202(PlanRun&) { return {QStringLiteral("202")}; }

struct LateStayRow {
    const char* name;
    std::function<void(PlanRun&)> setUp;
    Decider decider;
};

void PrintTo(const LateStayRow& row, std::ostream* os) { *os << row.name; }

// One run: A stopped before its stay write `n`, B taking over, A's write
// landing and A dying, then the decider. The faults; `writes` gets A's stay
// writes when A ran alone (n = 0), and `landed` whether A's write went out.
QStringList RunLateStayWrite(const LateStayRow& row, const QString& templateDir, int n, int* writes = nullptr)
{
    PlanRun run(templateDir);
    if (!run.ready())
        return {QStringLiteral("the server did not start")};
    std::unique_ptr<DeskConnection> deskB = run.connectDesk();
    std::unique_ptr<DeskConnection> deskC = run.connectDesk();
    if (!deskB || !deskC)
        return {QStringLiteral("another desk could not log in")};
    const qint64 lease = FolioClaimTiming().leaseMs;
    qint64 steady = 5000;
    FolioClaimTiming().steadyMs = [&steady] { return steady; };

    MoveOp a(QStringLiteral("102"), QStringLiteral("202"));
    MoveOp b(QStringLiteral("102"), QStringLiteral("201"));
    Desk atA{run.api(), run.login(), run.sink(), run};
    Desk atB{deskB->api(), deskB->login(), deskB->sink(), run};
    a.prepare(atA);
    deskB->act([&] { b.prepare(atB); });
    // B finds F1 busy, sees A's claim unchanged for the lease, and its
    // clerk tries again.
    LateStayWrite api(
        run.api(), n,
        [&] {
            deskB->act([&] {
                if (b.act(atB) == Reported::Told) {
                    steady += FolioClaimTiming().leaseMs + 1;
                    b.act(atB);
                }
            });
        },
        [&] { run.channel().cutFrom(1); });
    SetProtocol(&api);
    Desk stoppedA{api, run.login(), run.sink(), run};
    a.act(stoppedA);
    SetProtocol(&run.api());
    run.channel().disarm();
    if (writes)
        *writes = api.stayWrites();

    QStringList faults;
    if (n > 0 && !api.stopped())
        faults.append(QStringLiteral("desk A sent no stay write %1").arg(n));
    if (n > 0) {
        const QStringList read = row.decider.reads(run);
        const std::unique_ptr<DeskOperation> decider = row.decider.op();
        Desk atC{deskC->api(), deskC->login(), deskC->sink(), run};
        deskC->act([&] {
            decider->prepare(atC);
            decider->act(atC);
        });
        faults += PhantomsIn(run, read);
    }
    // What no decider read is put right by whoever reads it next.
    ReadEveryStayAsADecider(run);
    faults += RoomInvariants(run);
    FolioClaimTiming() = ClaimTiming();
    FolioClaimTiming().leaseMs = lease;
    return faults;
}

// One table: the hotel and the decider; the stop points are A's stay writes.
const LateStayRow kLateStayWrites[] = {
    {"shared room, the night audit", BuildSharedHotel, {"the night audit", Make<AuditOp>(), BilledRooms}},
    {"shared room, 钱八's check-out", BuildSharedHotel, {"F3's check-out", Make<CheckoutOp>(kF3), FolioRoomsAt(kF3)}},
    {"shared room, the board", BuildSharedHotel,
     {"the board", Make<BoardStatusOp>(QStringLiteral("202"), QStringLiteral("维修")), Room202}},
    {"shared room, a check-in", BuildSharedHotel,
     {"a check-in", Make<DeskCheckInOp>(QStringLiteral("周九"), kF4, QStringLiteral("202")), Room202}},
    {"empty room, the night audit", BuildBoardHotel, {"the night audit", Make<AuditOp>(), BilledRooms}},
    {"empty room, 李四's check-out", BuildBoardHotel, {"F1's check-out", Make<CheckoutOp>(kF1), FolioRoomsAt(kF1)}},
    {"empty room, the board", BuildBoardHotel,
     {"the board", Make<BoardStatusOp>(QStringLiteral("202"), QStringLiteral("空房")), Room202}},
    {"empty room, a check-in", BuildBoardHotel,
     {"a check-in", Make<DeskCheckInOp>(QStringLiteral("周九"), kF4, QStringLiteral("202")), Room202}},
};

class LateStayWrites : public ::testing::TestWithParam<LateStayRow> {
protected:
    void TearDown() override { FolioClaimTiming() = ClaimTiming(); }
};

// A stalled past the lease before each of its stay writes, its write landing
// after B's takeover returned, then A dead; the decider reads the rooms.
// `make test` stops A before its first stay write only (the new room's,
// which leaves 李四 in 202).
TEST_P(LateStayWrites, ALateStayWriteOfADeadDeskIsTakenOutByTheNextDeciderReadingThatRoom)
{
    const LateStayRow& row = GetParam();
    const bool whole = WholeTwoDeskMatrix();
    FolioClaimTiming().leaseMs = 600;
    QTemporaryDir holder;
    const QString templateDir = QDir(holder.path()).filePath(QStringLiteral("start"));
    ASSERT_TRUE(BuildStartingData(row.name, row.setUp, templateDir));
    int writes = 0;
    Report(std::string(row.name) + ", desk A alone", RunLateStayWrite(row, templateDir, 0, &writes));
    ASSERT_GT(writes, 0);
    const int last = whole ? writes : 1;
    std::cout << row.name << ": stay writes = " << writes << std::endl;
    for (int n = 1; n <= last; ++n)
        Report(QStringLiteral("%1, desk A's stay write %2 landing after the takeover, then A dead")
                   .arg(QString::fromUtf8(row.name))
                   .arg(n)
                   .toStdString(),
               RunLateStayWrite(row, templateDir, n));
}

INSTANTIATE_TEST_SUITE_P(RoomChange, LateStayWrites, ::testing::ValuesIn(kLateStayWrites),
                         [](const ::testing::TestParamInfo<LateStayRow>& info) {
                             return CamelCaseName(info.param.name);
                         });

// ==== the board's status change at every point of a room change ====

// One run: the board's whole change just before A's request k (after A when
// k passes A's last), or, with j, A's request k landing just before the
// board's request j. The faults; the requests of A and of the board.
QStringList RunBoardAt(const PairRow& row, const QString& templateDir, int k, int j, int* requestsA = nullptr,
                       int* requestsB = nullptr)
{
    PlanRun run(templateDir);
    if (!run.ready())
        return {QStringLiteral("the server did not start")};
    std::unique_ptr<DeskConnection> deskB = run.connectDesk();
    if (!deskB)
        return {QStringLiteral("another desk could not log in")};
    const std::unique_ptr<DeskOperation> a = row.a();
    const std::unique_ptr<DeskOperation> b = row.b();
    Desk atA{run.api(), run.login(), run.sink(), run};
    Desk atB{deskB->api(), deskB->login(), deskB->sink(), run};
    a->prepare(atA);
    deskB->act([&] { b->prepare(atB); });
    bool acted = false;
    bool sent = false;
    const auto actB = [&] {
        acted = true;
        FaultChannel& channelB = deskB->channel();
        channelB.resetCount();
        if (j > 0)
            channelB.beforeRequest = [&](int index) {
                if (index == j && !sent) {
                    sent = true;
                    run.channel().sendNow();
                }
            };
        deskB->act([&] { b->act(atB); });
        channelB.beforeRequest = nullptr;
        if (requestsB)
            *requestsB = channelB.count();
    };
    run.channel().resetCount();
    run.channel().beforeRequest = [&](int index) {
        if (index == k && !acted)
            actB();
    };
    a->act(atA);
    run.channel().beforeRequest = nullptr;
    if (requestsA)
        *requestsA = run.channel().count();
    if (!acted)
        actB();
    QStringList faults = row.invariants(run);
    if (j > 0 && !sent)
        faults.prepend(QStringLiteral("desk A's request %1 found no request %2 of the board's").arg(k).arg(j));
    return faults;
}

struct BoardRow {
    PairRow row;
    // `make test`: the board before every `stride`-th request of A, and A's
    // requests landing inside the board's at every `interleave`-th of them.
    int stride;
    int interleave;
};

void PrintTo(const BoardRow& row, std::ostream* os) { PrintTo(row.row, os); }

// A full check-out of F1, a partial one of 102 alone (李四, its only guest),
// or the room change of 李四 out of 102.
DeskFactory FullCheckOut() { return Make<CheckoutOp>(kF1); }
DeskFactory PartialCheckOutOf102()
{
    return [] {
        SettleOp::Spec spec;
        spec.rooms = {QStringLiteral("102")};
        return std::make_unique<SettleOp>(spec);
    };
}
DeskFactory MoveOutOf102() { return Make<MoveOp>(QStringLiteral("102"), QStringLiteral("202")); }
DeskFactory Board102(const char* status) { return Make<BoardStatusOp>(QStringLiteral("102"), QString::fromUtf8(status)); }

// An operation emptying 102 and the board setting 102 to a status that shows
// no guests: the board is refused while 李四 stands in the stay; once he is
// out, what the board set stands at the end (NoGuestUnderRepair: a status the
// board was told it set stands on a room holding nobody), 102 counting
// nobody (Invariants), whichever of the emptying operation's requests it
// met: the after-use status is given only over the status 102 showed 李四
// with. The check-outs' sweeps are long: split into parts.
const BoardRow kBoardMeetsRoomChange[] = {
    {{"a room change into 202 and the board setting it under repair", BuildBoardHotel, MoveOutOf102(),
      Make<BoardStatusOp>(QStringLiteral("202"), QStringLiteral("维修")), RoomInvariants},
     3, 6},
    {{"a room change out of 102 and the board setting it under repair", BuildBoardHotel, MoveOutOf102(),
      Board102("维修"), RoomInvariants},
     2, 6},
    {{"a room change out of 102 and the board offering it for sale", BuildBoardHotel, MoveOutOf102(),
      Board102("空房"), RoomInvariants},
     2, 6},
    {{"a full check-out and the board setting 102 under repair", BuildBoardHotel, FullCheckOut(), Board102("维修"),
      RoomInvariants},
     3, 16},
    {{"a full check-out and the board offering 102 for sale", BuildBoardHotel, FullCheckOut(), Board102("空房"),
      RoomInvariants},
     3, 16},
    {{"a partial check-out of 102 and the board setting it under repair", BuildBoardHotel, PartialCheckOutOf102(),
      Board102("维修"), RoomInvariants},
     2, 10},
    {{"a partial check-out of 102 and the board offering it for sale", BuildBoardHotel, PartialCheckOutOf102(),
      Board102("空房"), RoomInvariants},
     2, 10},
};

// A check-in into 201 of 钱八 on a new folio, single (住房) or shared
// (散客), and the board setting 201 to a status that shows no guests. The
// board's change is refused while 钱八 stands in the stay; landing between
// the check-in's room record and its stay write, it gives way to his
// status once he is in (the check-in gives it back, or the board does);
// landing before the record, the check-in refuses the room.
DeskFactory CheckInto201(bool shared)
{
    return Make<CheckInOp>(QStringLiteral("钱八"), kF3, QStringLiteral("201"), 1, 2, shared);
}
DeskFactory Board201(const char* status) { return Make<BoardStatusOp>(QStringLiteral("201"), QString::fromUtf8(status)); }

const BoardRow kBoardMeetsCheckIn[] = {
    {{"a check-in into 201 and the board setting it under repair", BuildBoardHotel, CheckInto201(false), Board201("维修"),
      RoomInvariants},
     2, 6},
    {{"a check-in into 201 and the board offering it for sale", BuildBoardHotel, CheckInto201(false), Board201("空房"),
      RoomInvariants},
     2, 6},
    {{"a check-in into 201 and the board calling it dirty", BuildBoardHotel, CheckInto201(false), Board201("脏房"),
      RoomInvariants},
     2, 6},
    {{"a shared check-in into 201 and the board setting it under repair", BuildBoardHotel, CheckInto201(true),
      Board201("维修"), RoomInvariants},
     2, 6},
    {{"a shared check-in into 201 and the board offering it for sale", BuildBoardHotel, CheckInto201(true),
      Board201("空房"), RoomInvariants},
     2, 6},
    {{"a shared check-in into 201 and the board calling it dirty", BuildBoardHotel, CheckInto201(true),
      Board201("脏房"), RoomInvariants},
     2, 6},
};

// The rows of a table, those named split into that many parts: a part takes
// every `parts`-th of A's requests (and of its lost writes in the whole
// matrix).
template <std::size_t N>
std::vector<BoardRow> SplitBoardRows(const BoardRow (&table)[N], const std::map<std::string, int>& parts)
{
    std::vector<PairRow> pairs;
    for (const BoardRow& board : table)
        pairs.push_back(board.row);
    std::vector<BoardRow> rows;
    for (const PairRow& pair : SplitPairRows(pairs, parts))
        for (const BoardRow& board : table)
            if (std::string(board.row.name) == pair.name)
                rows.push_back({pair, board.stride, board.interleave});
    return rows;
}

std::string BoardTestName(const ::testing::TestParamInfo<BoardRow>& info)
{
    const PairRow& row = info.param.row;
    return CamelCaseName(row.name) +
           (row.parts > 1 ? "Part" + std::to_string(row.part + 1) + "Of" + std::to_string(row.parts) : std::string());
}

class BoardMeetsRoomChange : public ::testing::TestWithParam<BoardRow> {};

// The board's whole change just before each request of A's operation, and
// each of A's requests landing just before each request of the board's: the
// room the board set ends holding its guests and shown occupied (the
// operation or the board gave them their status back), or without them and
// in the status the board set.
TEST_P(BoardMeetsRoomChange, TheBoardAtAnyPointOfARoomChangeLeavesNoGuestInARoomShownWithoutGuests)
{
    const BoardRow& board = GetParam();
    const bool whole = WholeTwoDeskMatrix();
    QTemporaryDir holder;
    const QString templateDir = QDir(holder.path()).filePath(QStringLiteral("start"));
    ASSERT_TRUE(BuildStartingData(board.row.name, board.row.setUp, templateDir));
    const QString name = QString::fromUtf8(board.row.name);
    int n = 0;
    const std::string after = std::string(board.row.name) + ", the board after desk A";
    const QStringList alone = RunBoardAt(board.row, templateDir, 0, 0, &n);
    if (board.row.part == 0)
        Report(after, alone);
    ASSERT_GT(n, 0);
    int runs = 0;
    int sampled = 0;
    for (int k = 1; k <= n; ++k) {
        const bool before = whole || (k - 1) % board.stride == 0;
        const bool inside = whole || (k - 1) % board.interleave == 0;
        if (!before && !inside)
            continue;
        // The part's own of the points sampled.
        if (sampled++ % board.row.parts != board.row.part)
            continue;
        int requestsB = 0;
        Report(QStringLiteral("%1, the board before request %2 of desk A").arg(name).arg(k).toStdString(),
               RunBoardAt(board.row, templateDir, k, 0, nullptr, &requestsB));
        ++runs;
        if (!inside)
            continue;
        for (int j = 1; j <= requestsB; ++j) {
            Report(QStringLiteral("%1, desk A's request %2 landing just before the board's request %3")
                       .arg(name)
                       .arg(k)
                       .arg(j)
                       .toStdString(),
                   RunBoardAt(board.row, templateDir, k, j));
            ++runs;
        }
    }
    std::cout << board.row.name << ": N = " << n << ", runs = " << runs << std::endl;
    if (whole)
        RunTwoDeskLostWrites(board.row);
}

INSTANTIATE_TEST_SUITE_P(RoomChange, BoardMeetsRoomChange,
                         ::testing::ValuesIn(SplitBoardRows(kBoardMeetsRoomChange, {
                             {"a full check-out and the board setting 102 under repair", 3},
                             {"a full check-out and the board offering 102 for sale", 3},
                             {"a partial check-out of 102 and the board setting it under repair", 2},
                             {"a partial check-out of 102 and the board offering it for sale", 2},
                         })),
                         BoardTestName);
INSTANTIATE_TEST_SUITE_P(CheckIn, BoardMeetsRoomChange, ::testing::ValuesIn(SplitBoardRows(kBoardMeetsCheckIn, {})),
                         BoardTestName);

}  // namespace

}  // namespace hostra::test::faults
