// The check-in commit over the in-memory store: exactly the complete blocks,
// staying guests untouched, room by room with a failure stopping before the
// next room, and a second run finishing without counting twice.
#include "client/common/rules/CategoryRules.h"
#include "client/common/rules/FolioClaims.h"
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/SettledWrite.h"
#include "client/frontdesk/rules/CheckInCommit.h"
#include "client/frontdesk/rules/CheckInKept.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/RoomStatusRules.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "client/frontdesk/rules/SellableStatus.h"
#include "client/core/CommandExchange.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/RecordingFolioRegister.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestWriteKeeper.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hostra;
using tavo::ClientTag::SetTagValue;
namespace cmd = tavo::protocol::cmd;
using Kind = tavo::ui::RecordingMessageSink::Kind;

namespace {

const QString kRoomDb = QStringLiteral("kfxx\\Kfjbxx.Rvl");

QString Complete(const char* name, const char* room, int bed, const char* status = "包房")
{
    QString block;
    const QList<QPair<QString, QString>> fields{{"房间号", QString::fromUtf8(room)},
                                                {"客人姓名", QString::fromUtf8(name)},
                                                {"结账号", "241001090000"},
                                                {"床位", QString::number(bed)},
                                                {"证件种类", "护照"},
                                                {"证件号码", "E123"},
                                                {"房态", QString::fromUtf8(status)},
                                                {"确认房价", "288.00"},
                                                {"入住日期", "2026-12-14"}};
    for (const auto& f : fields)
        block = SetTagValue(block, f.first, f.second);
    return block;
}

QString Untouched(const char* room, int bed)
{
    return SetTagValue(SetTagValue(QString(), "房间号", QString::fromUtf8(room)), "床位", QString::number(bed));
}

class CheckInCommitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetParaTexts(&paras);
        savedTiming = WriteSettleTiming();
        WriteSettleTiming().pauseMs = 0;
    }
    void TearDown() override
    {
        SetParaTexts(nullptr);
        WriteSettleTiming() = savedTiming;
    }

    void room(const char* number, int beds, int guests, const char* status = "空房")
    {
        const QString record = QStringLiteral("<房间号>%1</房间号><房态>%2</房态><床位数>%3</床位数><住客数>%4</住客数>")
                                   .arg(QString::fromUtf8(number), QString::fromUtf8(status))
                                   .arg(beds)
                                   .arg(guests);
        QList<QPair<QString, QString>> records;
        if (store.hasDatabase(kRoomDb)) {
            store.removeDatabase(kRoomDb);
        }
        m_rooms.append({QString::fromUtf8(number), record});
        store.putItem(kRoomDb, kRoomItem, m_rooms);
    }
    // The board setting a two-bed room that counts nobody to `status`, as it
    // writes the room's record.
    void boardSets(const char* number, const char* status)
    {
        EXPECT_EQ(store.WriteRecord(kRoomDb, kRoomItem, QString::fromUtf8(number),
                                    QStringLiteral("<房间号>%1</房间号><房态>%2</房态><床位数>2</床位数><住客数>0</住客数>")
                                        .arg(QString::fromUtf8(number), QString::fromUtf8(status))),
                  0);
    }
    QString recordOf(const char* number, const char* tag) const
    {
        return tavo::GetTagValue(store.record(kRoomDb, kRoomItem, QString::fromUtf8(number)).value_or(QString()),
                                 QString::fromUtf8(tag));
    }
    // 甲 registered into 201 with his photo E123.jpg, waiting on the disk;
    // the photo's local path.
    QString registerWithPhoto()
    {
        room("201", 1, 0);
        paras.set("KrzpLj", "krzp\\");
        QFile file(QDir(photos.path()).filePath("E123.jpg"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("JPEGDATA");
        file.close();
        const QString block = SetTagValue(Complete("甲", "201", 1), "证件照片", "E123.jpg");
        buffer.setText(SetTagValue(QString(), "201", SetTagValue(QString(), "客人01", block)));
        chosen = {{"201", "空房", "单人间", 1}};
        return file.fileName();
    }
    // The photo the stay names for its first guest.
    QString photoInStay(const char* number) const
    {
        return tavo::GetTagValue(tavo::GetTagValue(stayOf(number), "客人01"), "证件照片");
    }
    QString stayOf(const char* number) const
    {
        return store.record(RoomStayDatabase(QString::fromUtf8(number)), QString(), kRoomStayItem).value_or(QString());
    }
    QStringList guestsIn(const QString& stay) const
    {
        QStringList names;
        for (int n = 1;; ++n) {
            const QString name = tavo::ClientTag::GetTagNameAt(stay, n);
            if (name.isEmpty())
                return names;
            names << name;
        }
    }
    CheckInCommit::Result commit()
    {
        CheckInCommit c(
            store, login, folios, [this](const QString& name) { return QDir(photos.path()).filePath(name); },
            &arrivals);
        const auto result = c.run(buffer, chosen);
        done = c.roomsDone();
        return result;
    }

    tavo::ui::RecordingMessageSink sink;
    ParameterTextMap paras;
    FakeRvlStore store;
    MemoryLoginState login;
    test::RecordingFolioRegister folios;
    QTemporaryDir photos;
    RegistrationBuffer buffer{RegistrationOwner::CheckIn};
    QList<ChosenRoom> chosen;
    QStringList done;
    // Kept by the desk across its clicks.
    CheckInArrivals arrivals;
    SettleTiming savedTiming;
    QList<QPair<QString, QString>> m_rooms;
};

TEST_F(CheckInCommitTest, AFolioNoLongerOpenIsRefusedBeforeAnyWrite)
{
    // 241001090000 is the folio every complete block here names.
    struct Case {
        const char* name;
        bool closed, unreadable;
        QStringList messages;
    };
    const Case cases[] = {
        {"settled", true, false, {"结账号241001090000已结清，请重新选择或生成新的结账号"}},
        {"unreadable", false, true, {"结账号241001090000 数据读取失败，请重试！"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        room("301", 1, 0);
        folios.closed = c.closed ? QStringList{"241001090000"} : QStringList();
        folios.unreadable = c.unreadable ? QStringList{"241001090000"} : QStringList();
        buffer.setText(SetTagValue(QString(), "301", SetTagValue(QString(), "客人01", Complete("甲", "301", 1))));
        chosen = {{"301", "空房", "单人间", 1}};
        sink.calls.clear();
        store.clearRequests();

        EXPECT_EQ(commit(), CheckInCommit::Result::Refused);
        EXPECT_EQ(sink.messageTexts(), c.messages);
        for (const QString& write : {cmd::kSetRecord, cmd::kReplaceRecord, cmd::kCreateRecord, cmd::kUpload})
            EXPECT_EQ(store.requestCount(write), 0) << write.toStdString();
        EXPECT_EQ(recordOf("301", "住客数"), "0");
        EXPECT_TRUE(folios.entered.isEmpty());
        // The registration stays for another folio.
        EXPECT_FALSE(buffer.text().isEmpty());
        EXPECT_EQ(chosen.size(), 1);
    }
    // Open again (another desk registered a guest on it): the commit goes on.
    folios.closed.clear();
    folios.unreadable.clear();
    folios.folios = {"241001090000"};
    EXPECT_EQ(commit(), CheckInCommit::Result::Done);
    EXPECT_EQ(recordOf("301", "住客数"), "1");
}

// A guest going into a folio that exists is entered under the folio's claim,
// with the open-only rule; a held claim stops the check-in before any write,
// and a folio settled meanwhile (the audit closes a folio without rooms
// without a claim) takes no guest and is never made anew.
TEST_F(CheckInCommitTest, AGuestOfAnExistingFolioIsEnteredUnderItsClaimAndOnlyWhileItIsOpen)
{
    const QString folio = QStringLiteral("241001090000");
    const auto claimsOf = [this] {
        QStringList writes;
        for (const auto& r : store.requests())
            if (r.command == cmd::kReplaceRecord && r.arg(tavo::protocol::arg::kDatabase) == FolioClaimDb())
                writes << r.arg(tavo::protocol::arg::kKey) + (r.arg(tavo::protocol::arg::kValue).isEmpty() ? "|back" : "|taken");
        writes.removeDuplicates();
        return writes;
    };
    const auto hotelWrites = [this] {
        int writes = 0;
        for (const auto& r : store.requests())
            writes += (r.command == cmd::kSetRecord || r.command == cmd::kReplaceRecord) &&
                      r.arg(tavo::protocol::arg::kDatabase) != FolioClaimDb();
        return writes;
    };
    const auto prepare = [&] {
        buffer.setText(SetTagValue(QString(), "301", SetTagValue(QString(), "客人01", Complete("甲", "301", 1))));
        chosen = {{"301", "空房", "单人间", 1}};
        folios.moved.clear();
        folios.entered.clear();
        folios.withdrawn.clear();
        sink.calls.clear();
        store.clearRequests();
    };
    room("301", 1, 0);
    folios.folios = {folio};

    // Held at another desk: nothing written, the registration kept.
    MemoryLoginState otherDesk;
    FolioClaims other(store, otherDesk);
    ASSERT_EQ(other.take({folio}), ClaimTake::Taken);
    prepare();
    EXPECT_EQ(commit(), CheckInCommit::Result::Refused);
    EXPECT_EQ(sink.messageTexts(), QStringList{"结账号241001090000正在其他工作站处理，请稍后再试"});
    EXPECT_EQ(hotelWrites(), 0);
    EXPECT_TRUE(folios.moved.isEmpty() && folios.entered.isEmpty());
    EXPECT_FALSE(buffer.text().isEmpty());
    other.release();

    // Settled under the claim: the room is not written, the guest withdrawn.
    prepare();
    folios.moveResult = kRegisterClosed;
    EXPECT_EQ(commit(), CheckInCommit::Result::Stopped);
    EXPECT_EQ(sink.messageTexts(), QStringList{"结账号241001090000已结清，请重新选择或生成新的结账号"});
    EXPECT_EQ(folios.moved.size(), 1);
    EXPECT_TRUE(folios.entered.isEmpty());  // never UpdateJzhByRmRec, which would make it anew
    EXPECT_EQ(folios.withdrawn.size(), 1);
    EXPECT_EQ(hotelWrites(), 0);
    EXPECT_EQ(recordOf("301", "住客数"), "0");
    EXPECT_EQ(claimsOf(), QStringList({folio + "|taken", folio + "|back"}));

    // Open: entered under the claim, which goes back once the room is written.
    prepare();
    folios.moveResult = kRegisterEntered;
    EXPECT_EQ(commit(), CheckInCommit::Result::Done);
    ASSERT_EQ(folios.moved.size(), 1);
    EXPECT_EQ(folios.moved.at(0).second, "301");
    EXPECT_TRUE(folios.entered.isEmpty());
    EXPECT_EQ(recordOf("301", "住客数"), "1");
    EXPECT_EQ(claimsOf(), QStringList({folio + "|taken", folio + "|back"}));
    EXPECT_FALSE(store.record(FolioClaimDb(), kFolioClaimItem, folio).has_value());
    int lastClaim = -1, lastHotel = -1;
    for (int i = 0; i < store.requests().size(); ++i) {
        const auto& r = store.requests().at(i);
        if (r.command != cmd::kReplaceRecord)
            continue;
        (r.arg(tavo::protocol::arg::kDatabase) == FolioClaimDb() ? lastClaim : lastHotel) = i;
    }
    EXPECT_GT(lastClaim, lastHotel);  // given back after the room's last write
}

TEST_F(CheckInCommitTest, StoresExactlyTheCompleteBlocksInElementOrder)
{
    room("301", 3, 0);
    const QString element = SetTagValue(SetTagValue(SetTagValue(QString(), "客人01", Complete("甲", "301", 1)), "客人02",
                                                    Untouched("301", 2)),
                                        "客人03", Complete("丙", "301", 3));
    buffer.setText(SetTagValue(QString(), "301", element));
    chosen = {{"301", "空房", "三人间", 3}};

    EXPECT_EQ(commit(), CheckInCommit::Result::Done);
    EXPECT_EQ(guestsIn(stayOf("301")), QStringList({"客人01", "客人03"}));
    EXPECT_EQ(recordOf("301", "住客数"), "2");
    EXPECT_EQ(recordOf("301", "房态"), "包房");
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_TRUE(chosen.isEmpty());
    const QString arrivals = QStringLiteral("kszl\\rzjl\\261214.rvl");
    EXPECT_TRUE(store.record(arrivals, kArrivalItem, "1").value_or(QString()).contains("甲"));
    EXPECT_TRUE(store.record(arrivals, kArrivalItem, "2").value_or(QString()).contains("丙"));
    EXPECT_FALSE(store.record(arrivals, kArrivalItem, "3").has_value());
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().at(0).remark, "1间客房:301");
    ASSERT_EQ(folios.entered.size(), 1);
    EXPECT_EQ(guestsIn(folios.entered.at(0).first), QStringList({"客人01", "客人03"}));
}

TEST_F(CheckInCommitTest, AStayingGuestIsLeftAsItWas)
{
    room("302", 4, 1, "包房");
    const QString staying = Complete("住客", "302", 2);
    store.putItem(RoomStayDatabase("302"), kRoomStayItem, {});
    ASSERT_EQ(store.WriteRecord(RoomStayDatabase("302"), QString(), kRoomStayItem, SetTagValue(QString(), "客人02", staying)), 0);
    const QString element = SetTagValue(SetTagValue(SetTagValue(QString(), "客人01", Complete("甲", "302", 1)), "客人03",
                                                    Complete("丙", "302", 3)),
                                        "客人04", Complete("丁", "302", 4));
    buffer.setText(SetTagValue(QString(), "302", element));
    chosen = {{"302", "包房", "四人间", 4}};

    EXPECT_EQ(commit(), CheckInCommit::Result::Done);
    const QString stay = stayOf("302");
    EXPECT_EQ(guestsIn(stay), QStringList({"客人02", "客人01", "客人03", "客人04"}));
    EXPECT_EQ(tavo::GetTagValue(stay, "客人02"), staying);
    EXPECT_EQ(recordOf("302", "住客数"), "4");
}

TEST_F(CheckInCommitTest, AFailedStayWriteStopsAtThatRoomAndASecondRunFinishesIt)
{
    room("201", 1, 0);
    room("202", 1, 0);
    buffer.setText(SetTagValue(SetTagValue(QString(), "201", SetTagValue(QString(), "客人01", Complete("甲", "201", 1))),
                               "202", SetTagValue(QString(), "客人01", Complete("乙", "202", 1))));
    chosen = {{"201", "空房", "单人间", 1}, {"202", "空房", "单人间", 1}};
    // The second room's stay write is refused twice.
    int writes = 0;
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if ((r.command == cmd::kSetRecord || r.command == cmd::kReplaceRecord) &&
            r.arg(tavo::protocol::arg::kDatabase) == RoomStayDatabase("202") && ++writes <= 2)
            return QStringLiteral("<ERROR>\r\n记录保存错误！\r\n</ERROR>\r\n");
        return std::nullopt;
    };

    EXPECT_EQ(commit(), CheckInCommit::Result::Stopped);
    EXPECT_EQ(done, QStringList({"201"}));
    EXPECT_EQ(recordOf("201", "住客数"), "1");
    // 202's record was written before its stay: the room the guest was to
    // stand in is shown occupied over a stay without him, never the other
    // way round.
    EXPECT_EQ(recordOf("202", "住客数"), "1");
    EXPECT_EQ(recordOf("202", "房态"), tavo::GetTagValue(Complete("乙", "202", 1), "房态"));
    EXPECT_TRUE(stayOf("202").trimmed().isEmpty());
    EXPECT_EQ(RegistrationRooms(buffer.text()), QStringList({"202"}));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(login.log().at(0).remark, "1间客房:201");
    const auto messages = sink.of(Kind::Message);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().text.contains("201"));
    EXPECT_TRUE(messages.last().text.contains("202"));

    EXPECT_EQ(commit(), CheckInCommit::Result::Done);
    EXPECT_EQ(recordOf("202", "住客数"), "1");
    EXPECT_EQ(recordOf("201", "住客数"), "1");
    EXPECT_TRUE(chosen.isEmpty());
}

// A check-in of two rooms is one operation: before its first write the
// workstation keeps the room still to come (its guests, not begun), so
// that whoever comes next finishes it; once the first room is whole the
// room to come is kept as part of a check-in that stood; nothing is kept
// once both are whole.
TEST_F(CheckInCommitTest, TheRoomsStillToComeAreKeptBeforeTheFirstWrite)
{
    test::NewTestKeeper();
    room("201", 1, 0);
    room("202", 1, 0);
    buffer.setText(SetTagValue(SetTagValue(QString(), "201", SetTagValue(QString(), "客人01", Complete("甲", "201", 1))),
                               "202", SetTagValue(QString(), "客人01", Complete("乙", "202", 1))));
    chosen = {{"201", "空房", "单人间", 1}, {"202", "空房", "单人间", 1}};
    // What the keeper holds at each room's first write to the store.
    QMap<QString, QStringList> keptAt;
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        namespace arg = tavo::protocol::arg;
        if (r.command != cmd::kReplaceRecord && r.command != cmd::kSetRecord)
            return std::nullopt;
        const QString key = r.arg(arg::kKey);
        if ((key == "201" || key == "202") && !keptAt.contains(key)) {
            QStringList kept;
            for (const KeptCheckInRoom& k : KeptCheckInRooms())
                kept.append(k.room + (k.begun ? " begun" : " to come") + (k.batchStood ? " stood" : "") + " " +
                            tavo::GetTagValue(tavo::GetTagValue(k.element, "客人01"), "客人姓名"));
            kept.sort();
            keptAt.insert(key, kept);
        }
        return std::nullopt;
    };
    EXPECT_EQ(commit(), CheckInCommit::Result::Done);
    store.interceptor = nullptr;
    EXPECT_EQ(keptAt.value("201"), (QStringList{"201 begun 甲", "202 to come 乙"}));
    EXPECT_EQ(keptAt.value("202"), (QStringList{"202 begun stood 乙"}));
    EXPECT_TRUE(KeptCheckInRooms().isEmpty());
    EXPECT_EQ(login.log().at(0).remark, "2间客房:201,202");
}

// Another desk's guest takes 301's bed between the check-in's room record
// (包房, counting 甲) and its stay write, which is refused; he is gone again
// when the check-in takes its record back. The room gets the status it was
// read with only over the status the check-in gave it: a status the board
// set meanwhile that shows no guests (维修, 空房 over a room read 脏房) stays,
// logged; a guest still in the bed keeps the status and is counted.
TEST_F(CheckInCommitTest, AStatusSetBeforeTheUndoOfARefusedStayThatShowsNoGuestStays)
{
    namespace arg = tavo::protocol::arg;
    const QString other = SetTagValue(QString(), "客人01",
                                      SetTagValue(SetTagValue(QString(), "客人姓名", "丙"), "结账号", "241001090009"));
    const struct {
        const char* what;
        const char* read;       // 301's status as the check-in reads it
        const char* meanwhile;  // set by the board before the undo ("" none)
        bool otherStays;        // the other desk's guest is still in the bed
        const char* status;     // 301's status at the end
        const char* guests;     // its 住客数
        const char* logged;     // the remark of "保留现有房态" ("" none)
    } cases[] = {
        {"nothing set meanwhile", "空房", "", false, "空房", "0", ""},
        {"the board's 维修", "空房", "维修", false, "维修", "0", "房间:301保留：维修未改为:空房"},
        {"the board's 空房 over a room read 脏房", "脏房", "空房", false, "空房", "0", "房间:301保留：空房未改为:脏房"},
        {"the other guest still in the bed", "空房", "", true, "包房", "1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_rooms.clear();
        room("301", 2, 0, c.read);
        store.putItem(RoomStayDatabase("301"), QString(), {{kRoomStayItem, QString()}});
        buffer.setText(SetTagValue(QString(), "301", SetTagValue(QString(), "客人01", Complete("甲", "301", 1))));
        chosen = {{"301", QString::fromUtf8(c.read), "双人间", 2}};
        folios.withdrawn.clear();
        login.clearLog();
        sink.calls.clear();
        QString shownBeforeStay;
        bool refused = false;
        bool set = false;
        store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (!refused && r.command == cmd::kReplaceRecord && r.arg(arg::kDatabase) == RoomStayDatabase("301")) {
                // The other desk's guest lands in bed 01 just before it.
                refused = true;
                shownBeforeStay = recordOf("301", "房态") + "/" + recordOf("301", "住客数");
                EXPECT_EQ(store.WriteRecord(RoomStayDatabase("301"), QString(), kRoomStayItem, other), 0);
            } else if (refused && !set && r.arg(arg::kDatabase) == kRoomDb && r.arg(arg::kKey) == "301") {
                // The undo reads 301's record: he left, unless he stays,
                // and the board has set its status.
                set = true;
                if (!c.otherStays)
                    EXPECT_EQ(store.WriteRecord(RoomStayDatabase("301"), QString(), kRoomStayItem, QString()), 0);
                if (*c.meanwhile)
                    boardSets("301", c.meanwhile);
            }
            return std::nullopt;
        };
        EXPECT_EQ(commit(), CheckInCommit::Result::Stopped);
        store.interceptor = nullptr;
        ASSERT_TRUE(refused && set);
        EXPECT_EQ(shownBeforeStay, "包房/1");
        EXPECT_EQ(recordOf("301", "房态"), QString::fromUtf8(c.status));
        EXPECT_EQ(recordOf("301", "住客数"), QString::fromUtf8(c.guests));
        EXPECT_FALSE(tavo::GetTagValue(stayOf("301"), "客人01").contains("甲"));
        EXPECT_EQ(folios.withdrawn.size(), 1);
        EXPECT_EQ(sink.messageTexts(), QStringList{RoomTakenMessage("301")});
        QStringList kept;
        for (const auto& entry : login.log())
            if (entry.content == kKeptStatusLogContent)
                kept.append(entry.remark);
        EXPECT_EQ(kept, *c.logged ? QStringList{QString::fromUtf8(c.logged)} : QStringList());
    }
}

// The second guest's arrival: its write refused or its reply lost, and the
// requests after it refused. The room is whole only with both arrivals, and
// the retry that completes it never writes a guest's arrival twice. The
// guests stand in the stay by then: the room is checked in, never told
// "登记未完成，请重试" (an outcome not known is told as such alone); it
// leaves the registration and the next click finishes it, telling it done.
TEST_F(CheckInCommitTest, ARoomIsDoneOnlyWithEveryArrivalAndEachGuestArrivesOnce)
{
    const QString arrivalsDb = QStringLiteral("kszl\\rzjl\\261214.rvl");
    const int reads = WriteSettleTiming().reads;
    struct Case {
        const char* what;
        bool served;       // the write lands before its reply is lost
        int sendsRefused;  // sends of that arrival answered with no answer
        int readsRefused;  // reads refused after the first of them
        CheckInCommit::Result first;
        QStringList told;  // the first click's messages
    };
    const QString stood = StoodUnfinishedMessage("301");
    const QList<Case> cases = {
        {"reply lost, its settling read refused", true, 1, 1, CheckInCommit::Result::Done, {}},
        {"refused, and its second try too", false, 2, 0, CheckInCommit::Result::Stopped, {stood}},
        {"reply lost, the record cannot be read", true, 1, reads, CheckInCommit::Result::Stopped,
         {kSaveUnconfirmedNoted}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A workstation of its own: what one case found and told is not another's.
        test::NewTestKeeper();
        store = FakeRvlStore();
        m_rooms.clear();
        arrivals = CheckInArrivals();
        sink.calls.clear();
        login.clearLog();
        room("301", 3, 0);
        const QString element = SetTagValue(SetTagValue(QString(), "客人01", Complete("甲", "301", 1)), "客人03",
                                            Complete("丙", "301", 3));
        buffer.setText(SetTagValue(QString(), "301", element));
        chosen = {{"301", "空房", "三人间", 3}};
        int sends = c.sendsRefused;
        int refusedReads = 0;
        bool serving = false;
        store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
            namespace arg = tavo::protocol::arg;
            if (serving)
                return std::nullopt;
            if (r.command == cmd::kReplaceRecord && r.arg(arg::kDatabase) == arrivalsDb &&
                r.arg(arg::kValue).contains("丙") && sends > 0) {
                if (sends-- == c.sendsRefused) {
                    refusedReads = c.readsRefused;
                    if (c.served) {
                        serving = true;
                        store.WriteRecord(arrivalsDb, kArrivalItem, r.arg(arg::kKey), r.arg(arg::kValue));
                        serving = false;
                        return kTimeoutReply;
                    }
                }
                return kNoConnectionReply;
            }
            if (r.command == cmd::kReadRecord && refusedReads > 0) {
                --refusedReads;
                return kNoConnectionReply;
            }
            return std::nullopt;
        };
        EXPECT_EQ(commit(), c.first);
        store.interceptor = nullptr;
        EXPECT_EQ(sink.messageTexts(), c.told);
        if (c.first != CheckInCommit::Result::Done) {
            // Checked in, not whole: out of the registration, not logged yet.
            EXPECT_TRUE(buffer.text().isEmpty());
            EXPECT_TRUE(chosen.isEmpty());
            EXPECT_TRUE(login.log().isEmpty());
            EXPECT_EQ(KeptCheckInRooms().size(), 1);
            sink.calls.clear();
            EXPECT_EQ(commit(), CheckInCommit::Result::NothingChosen);
            EXPECT_EQ(sink.messageTexts(), QStringList{KeptSaveFoundText("客房301 甲、丙的入住登记")});
        }
        const QString stored = store.databaseText(arrivalsDb);
        EXPECT_EQ(stored.count(QStringLiteral("<客人姓名>甲</客人姓名>")), 1);
        EXPECT_EQ(stored.count(QStringLiteral("<客人姓名>丙</客人姓名>")), 1);
        EXPECT_EQ(guestsIn(stayOf("301")), QStringList({"客人01", "客人03"}));
        EXPECT_EQ(recordOf("301", "住客数"), "2");
        EXPECT_TRUE(chosen.isEmpty());
        ASSERT_EQ(login.log().size(), 1);
        EXPECT_EQ(login.log().at(0).remark, "1间客房:301");
        // Nothing of the check-in is kept once its room is whole.
        EXPECT_TRUE(KeptCheckInRooms().isEmpty());
        EXPECT_TRUE(arrivals.unconfirmed.isEmpty());
    }
}

TEST_F(CheckInCommitTest, AFolioThatCannotBeEnteredStopsTheRoomBeforeItsStayAndTheRetryCountsOnce)
{
    room("201", 2, 0);
    buffer.setText(SetTagValue(QString(), "201", SetTagValue(QString(), "客人01", Complete("甲", "201", 1))));
    chosen = {{"201", "空房", "标准间", 2}};
    folios.enterResult = kRegisterFailed;
    store.clearRequests();

    EXPECT_EQ(commit(), CheckInCommit::Result::Stopped);
    // Nothing of the room is written: no guest in a room under a folio not open.
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 0);
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 0);
    EXPECT_EQ(recordOf("201", "住客数"), "0");
    EXPECT_EQ(RegistrationRooms(buffer.text()), QStringList({"201"}));
    // The register could not say whether the guest stands in his folio.
    EXPECT_EQ(sink.messageTexts(), QStringList{kSaveUnconfirmedNoted});
    EXPECT_TRUE(login.log().isEmpty());

    folios.enterResult = kRegisterEntered;
    EXPECT_EQ(commit(), CheckInCommit::Result::Done);
    EXPECT_EQ(recordOf("201", "住客数"), "1");
    EXPECT_EQ(guestsIn(stayOf("201")), QStringList({"客人01"}));
    EXPECT_TRUE(store.record(QStringLiteral("kszl\\rzjl\\261214.rvl"), kArrivalItem, "1").has_value());
    EXPECT_FALSE(store.record(QStringLiteral("kszl\\rzjl\\261214.rvl"), kArrivalItem, "2").has_value());
    EXPECT_EQ(folios.entered.size(), 2);
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().at(0).remark, "1间客房:201");
}

TEST_F(CheckInCommitTest, ATimedOutRoomReadWritesNothingOfThatRoom)
{
    room("201", 1, 0);
    buffer.setText(SetTagValue(QString(), "201", SetTagValue(QString(), "客人01", Complete("甲", "201", 1))));
    chosen = {{"201", "空房", "单人间", 1}};
    store.scriptReply(cmd::kReadRecord, kTimeoutReply);
    store.clearRequests();

    EXPECT_EQ(commit(), CheckInCommit::Result::Stopped);
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 0);
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 0);
    EXPECT_EQ(store.requestCount(cmd::kUpload), 0);
    const auto messages = sink.of(Kind::Message);
    ASSERT_GE(messages.size(), 1);
    EXPECT_EQ(messages.first().text, "客房：201 数据读取失败，请重试！");
    EXPECT_EQ(messages.first().title, "请重试");
    EXPECT_TRUE(login.log().isEmpty());
}

TEST_F(CheckInCommitTest, PhotosGoToTheServerAndLeaveTheDisk)
{
    const QString local = registerWithPhoto();

    EXPECT_EQ(commit(), CheckInCommit::Result::Done);
    EXPECT_EQ(store.file("krzp\\E123.jpg").value_or(QByteArray()), QByteArray("JPEGDATA"));
    EXPECT_FALSE(QFile::exists(local));
}

// An upload whose answer was lost is settled by reading the photo back:
// found on the server, it is the guest's photo, and nothing is told failed.
// A photo the server never got is told and left out of the stay.
TEST_F(CheckInCommitTest, APhotoThatLandedWithItsAnswerLostIsReadBackAndKept)
{
    registerWithPhoto();
    store.scriptReplyAfterServing(cmd::kUpload, kTimeoutReply, 2);

    EXPECT_EQ(commit(), CheckInCommit::Result::Done);
    EXPECT_EQ(store.file("krzp\\E123.jpg").value_or(QByteArray()), QByteArray("JPEGDATA"));
    EXPECT_EQ(photoInStay("201"), "E123.jpg");
    EXPECT_TRUE(sink.of(Kind::Message).isEmpty());
}

TEST_F(CheckInCommitTest, APhotoTheServerNeverGotIsToldAndLeftOutOfTheStay)
{
    registerWithPhoto();
    store.scriptReply(cmd::kUpload, kTimeoutReply, 2);

    EXPECT_EQ(commit(), CheckInCommit::Result::Done);
    EXPECT_FALSE(store.file("krzp\\E123.jpg").has_value());
    EXPECT_EQ(photoInStay("201"), "");
    const auto messages = sink.of(Kind::Message);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().text, "以下客人的照片未能上传：甲");
}

TEST_F(CheckInCommitTest, ABufferOfOtherRoomsIsRefused)
{
    room("201", 1, 0);
    buffer.setText(SetTagValue(QString(), "209", SetTagValue(QString(), "客人01", Complete("甲", "209", 1))));
    chosen = {{"201", "空房", "单人间", 1}};
    EXPECT_EQ(commit(), CheckInCommit::Result::Refused);
    EXPECT_EQ(recordOf("201", "住客数"), "0");
    EXPECT_FALSE(sink.of(Kind::Message).isEmpty());
}

}  // namespace

namespace {

TEST_F(CheckInCommitTest, PreparationReadsEveryRoomsStayAndSkipsItsTakenBeds)
{
    room("302", 3, 1, "包房");
    room("303", 1, 0);
    store.putItem(RoomStayDatabase("302"), kRoomStayItem, {});
    ASSERT_EQ(store.WriteRecord(RoomStayDatabase("302"), QString(), kRoomStayItem,
                                SetTagValue(QString(), "客人01", Complete("住客", "302", 1))),
              0);
    const std::optional<QString> prepared =
        PrepareRegistration(store, login, folios, QString(), {{"302", "包房", "三人间", 3}, {"303", "空房", "单人间", 1}});
    ASSERT_TRUE(prepared.has_value());
    EXPECT_EQ(RegistrationRooms(*prepared), QStringList({"302", "303"}));
    EXPECT_EQ(guestsIn(tavo::GetTagValue(*prepared, "302")), QStringList({"客人02", "客人03"}));
    EXPECT_EQ(guestsIn(tavo::GetTagValue(*prepared, "303")), QStringList({"客人01"}));

    store.scriptReply(cmd::kReadRecord, kTimeoutReply);
    EXPECT_FALSE(PrepareRegistration(store, login, folios, QString(), {{"302", "包房", "三人间", 3}}).has_value());
    ASSERT_FALSE(sink.of(Kind::Message).isEmpty());
    EXPECT_EQ(sink.of(Kind::Message).last().text, "客房：302 数据读取失败，请重试！");
}

// 303's one bed holds 乙客, whom his folio names in 305 (a stopped desk's
// late stay write): the registration takes him out, logged, and offers the
// bed; 302's guest, whom the same folio names there, keeps his. The folio's
// register is read once for both rooms, after their stays. A folio that
// cannot be read prepares nothing.
TEST_F(CheckInCommitTest, PreparationOffersABedHeldByAGuestHisFolioDoesNotNameThere)
{
    room("302", 3, 1, "包房");
    room("303", 1, 0);
    store.putItem(RoomStayDatabase("302"), kRoomStayItem, {});
    ASSERT_EQ(store.WriteRecord(RoomStayDatabase("302"), QString(), kRoomStayItem,
                                SetTagValue(QString(), "客人01", Complete("住客", "302", 1))),
              0);
    store.putItem(RoomStayDatabase("303"), kRoomStayItem, {});
    ASSERT_EQ(store.WriteRecord(RoomStayDatabase("303"), QString(), kRoomStayItem,
                                SetTagValue(QString(), "客人01", Complete("乙客", "305", 1))),
              0);
    folios.listed = {{"241001090000|302", {"住客"}}, {"241001090000|305", {"乙客"}}};
    const QList<ChosenRoom> chosen{{"302", "包房", "三人间", 3}, {"303", "空房", "单人间", 1}};
    const std::optional<QString> prepared = PrepareRegistration(store, login, folios, QString(), chosen);
    ASSERT_TRUE(prepared.has_value());
    EXPECT_EQ(guestsIn(tavo::GetTagValue(*prepared, "302")), QStringList({"客人02", "客人03"}));
    EXPECT_EQ(guestsIn(tavo::GetTagValue(*prepared, "303")), QStringList({"客人01"}));
    EXPECT_EQ(tavo::TrimBlanks(stayOf("303")), QString());
    EXPECT_EQ(folios.listingsAsked, QStringList({"241001090000"}));
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().constFirst().content, kPhantomLogContent);

    // Unjudged, undecided.
    ASSERT_EQ(store.WriteRecord(RoomStayDatabase("303"), QString(), kRoomStayItem,
                                SetTagValue(QString(), "客人01", Complete("乙客", "305", 1))),
              0);
    folios.unreadable = {"241001090000"};
    EXPECT_FALSE(PrepareRegistration(store, login, folios, QString(), chosen).has_value());
    EXPECT_EQ(sink.of(Kind::Message).value(0).text, "客房：302 数据读取失败，请重试！");
    EXPECT_FALSE(tavo::TrimBlanks(stayOf("303")).isEmpty());
}

// The board sets a room's status by hand between a check-in's room record
// and its stay write (维修, or 空房 and 脏房, which show no guests) in a hotel
// that lists its check-in status 住房 among the statuses it sells too, as a
// real hotel does: the guest stands in the stay, and the room gets his
// status back, logged, the check-in done and telling nothing. A hotel whose
// check-in statuses lack the guest's leaves the status set, logs the
// refusal and tells the clerk to look, never in silence.
TEST_F(CheckInCommitTest, AStatusSetBetweenTheRecordAndTheStayGivesWayToTheGuestsOwnEvenWhenItAlsoSells)
{
    namespace arg = tavo::protocol::arg;
    const struct {
        const char* what;
        const char* board;
        const char* checkIn;  // the hotel's 入住房态
        const char* status;   // 201's status at the end
        QStringList logged;
        QStringList told;
    } cases[] = {
        {"维修", "维修", "住房", "住房", {"恢复住客房态|房间:201从：维修变为:住房"}, {}},
        {"空房", "空房", "住房", "住房", {"恢复住客房态|房间:201从：空房变为:住房"}, {}},
        {"脏房", "脏房", "住房", "住房", {"恢复住客房态|房间:201从：脏房变为:住房"}, {}},
        {"维修, the guest's status none of the 入住房态", "维修", "住人", "维修",
         {"拒绝恢复房态|房间:201从：维修变为:住房"}, {"客房201已经登记入住，房态仍为维修，请核对房态"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::NewTestKeeper();
        store = FakeRvlStore();
        m_rooms.clear();
        sink.calls.clear();
        login.clearLog();
        store.putItem(CategoryDatabase(), kCheckInStatusCategory,
                      {{"记录01", QStringLiteral("<内容>%1</内容>").arg(QString::fromUtf8(c.checkIn))}});
        store.putItem(CategoryDatabase(), kSellableStatusCategory,
                      {{"记录01", "<内容>空房</内容>"}, {"记录02", "<内容>住房</内容>"}});
        room("201", 2, 0);
        buffer.setText(SetTagValue(QString(), "201", SetTagValue(QString(), "客人01", Complete("甲", "201", 1, "住房"))));
        chosen = {{"201", "空房", "标准间", 2}};
        bool set = false;
        store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (!set && r.command == cmd::kReplaceRecord && r.arg(arg::kDatabase) == RoomStayDatabase("201")) {
                // The board's change, decided on the stay still empty.
                set = true;
                EXPECT_EQ(recordOf("201", "房态"), "住房");
                boardSets("201", c.board);
            }
            return std::nullopt;
        };
        EXPECT_EQ(commit(), CheckInCommit::Result::Done);
        store.interceptor = nullptr;
        ASSERT_TRUE(set);
        EXPECT_EQ(recordOf("201", "房态"), QString::fromUtf8(c.status));
        EXPECT_EQ(recordOf("201", "住客数"), "1");
        EXPECT_EQ(guestsIn(stayOf("201")), QStringList({"客人01"}));
        QStringList logged;
        for (const auto& entry : login.log())
            if (entry.content != QStringLiteral("入住登记"))
                logged.append(entry.content + QLatin1Char('|') + entry.remark);
        EXPECT_EQ(logged, c.logged);
        EXPECT_EQ(sink.messageTexts(), c.told);
        EXPECT_TRUE(KeptCheckInRooms().isEmpty());
    }
}

// A check-in whose stay write's reply was lost with the reads after it
// refused (it landed, or not): the clerk is told "保存未确认" alone, never
// "登记未完成，请重试" (an invitation to register him again); the next click
// settles it: found standing, told done and the rest finished (and the
// same guest registered again asks); not there, his registration checks
// him in.
TEST_F(CheckInCommitTest, AStayWriteWhoseOutcomeIsUnknownIsToldUnconfirmedAndTheNextClickSettlesIt)
{
    namespace arg = tavo::protocol::arg;
    for (const bool landed : {true, false}) {
        SCOPED_TRACE(landed ? "landed" : "not landed");
        test::NewTestKeeper();
        store = FakeRvlStore();
        m_rooms.clear();
        arrivals = CheckInArrivals();
        sink.calls.clear();
        login.clearLog();
        room("105", 1, 0);
        const QString registration =
            SetTagValue(QString(), "105", SetTagValue(QString(), "客人01", Complete("甲", "105", 1)));
        buffer.setText(registration);
        chosen = {{"105", "空房", "单人间", 1}};
        // The network cut at the stay write: its reply lost (after the
        // server took it, when it landed) and nothing answered after it.
        bool cut = false;
        bool serving = false;
        store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (serving)
                return std::nullopt;
            if (cut)
                return kNoConnectionReply;
            if (r.command == cmd::kReplaceRecord && r.arg(arg::kDatabase) == RoomStayDatabase("105")) {
                cut = true;
                if (landed) {
                    serving = true;
                    store.WriteRecord(r.arg(arg::kDatabase), r.arg(arg::kItem), r.arg(arg::kKey), r.arg(arg::kValue));
                    serving = false;
                }
                return kTimeoutReply;
            }
            return std::nullopt;
        };
        EXPECT_EQ(commit(), CheckInCommit::Result::Stopped);
        store.interceptor = nullptr;
        ASSERT_TRUE(cut);
        EXPECT_EQ(sink.messageTexts(), QStringList{kSaveUnconfirmedNoted});
        EXPECT_EQ(RegistrationRooms(buffer.text()), QStringList({"105"}));

        sink.calls.clear();
        EXPECT_EQ(commit(), landed ? CheckInCommit::Result::NothingChosen : CheckInCommit::Result::Done);
        if (landed) {
            EXPECT_EQ(sink.messageTexts(), (QStringList{KeptSaveFoundText("客房105 甲的入住登记"),
                                                        CheckInAgainQuestion("甲", ToldWrite{{}, {}, {}, "105"}),
                                                        kNotSavedThisTime}));
        } else {
            // Not there: this click's registration of him checks him in.
            EXPECT_TRUE(sink.messageTexts().isEmpty()) << sink.messageTexts().join(" / ").toStdString();
        }
        EXPECT_EQ(guestsIn(stayOf("105")), QStringList({"客人01"}));
        EXPECT_EQ(recordOf("105", "住客数"), "1");
        EXPECT_EQ(store.databaseText(QStringLiteral("kszl\\rzjl\\261214.rvl")).count("<客人姓名>甲</客人姓名>"), 1);
        EXPECT_TRUE(KeptCheckInRooms().isEmpty());
    }
}

}  // namespace
