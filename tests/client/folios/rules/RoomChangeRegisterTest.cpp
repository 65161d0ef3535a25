// The room change over the folio register itself, in the in-memory store: a
// change the register stops before the guest stands in the new room is
// undone before the clerk is told the guest did not move; one it stops after
// (the old room kept in the folio) is told as not complete, and the same
// click completes either.
#include "client/common/rules/SettledWrite.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/frontdesk/rules/RoomChangeCommit.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "shared/text/TaggedText.h"
#include "tests/client/folios/rules/FoliosTestSupport.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/RecordingMessageSink.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::folios;
using namespace hostra::test;
using tavo::GetTagValue;
using tavo::ClientTag::SetTagValue;

namespace {

const QString kFolio = QStringLiteral("261214093000");
const QString kFailed = QStringLiteral("结账号信息保存失败，客人没有换房，请再确认一次！");
const QString kUndoFailed = QStringLiteral("客人已写入新房间，换房未完成，请再确认一次！");

// How the register's writes are disturbed.
enum class Fault {
    None,
    RemovalRefused,             // the old room cannot be taken out of the folio
    EnteringLost,               // the new room's entry written, its answer lost, the read judging it refused
    EnteringLostAndUndoRefused, // as EnteringLost, and the new room's entry cannot be withdrawn
};

class DisturbedRegister final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    Fault fault = Fault::None;

    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        if (m_judgingReadsRefused > 0 && d == FolioRegisterDb()) {
            --m_judgingReadsRefused;
            return Unanswered(kTimeoutReply);
        }
        return ForwardingProtocolApi::ReadRecord(d, i, k);
    }
    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        if (d != FolioRegisterDb())
            return ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
        const bool newRoom = v.contains(QStringLiteral("<518>"));
        const bool oldRoom = v.contains(QStringLiteral("<412>"));
        switch (fault) {
        case Fault::None:
            break;
        case Fault::RemovalRefused:
            if (newRoom && !oldRoom)
                return {CompareOutcome::Failed, {}};
            break;
        case Fault::EnteringLost:
        case Fault::EnteringLostAndUndoRefused:
            if (fault == Fault::EnteringLostAndUndoRefused && m_entered && !newRoom)
                return {CompareOutcome::Failed, {}};
            if (newRoom && !m_entered) {
                m_entered = true;
                const CompareWrite write = ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
                // Every read that would judge it goes unanswered.
                m_judgingReadsRefused = write.written() ? WriteSettleTiming().reads : 0;
                return {CompareOutcome::Failed, {}};
            }
            break;
        }
        return ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
    }

private:
    bool m_entered = false;
    int m_judgingReadsRefused = 0;
};

class RoomChangeRegisterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store.putItem(RoomDatabase(), kRoomItem,
                      {{"412", "<房间号>412</房间号><房态>住房</房态><床位数>2</床位数><住客数>1</住客数>"},
                       {"518", "<房间号>518</房间号><房态>空房</房态><床位数>2</床位数>"}});
        store.putItem(RoomStayDatabase("412"), hostra::kRoomStayItem, {});
        oldStay = SetTagValue(QString(), "客人01",
                              SetTagValue(Guest("张三", kFolio, "1", "1"), "房间号", "412"));
        ASSERT_EQ(store.WriteRecord(RoomStayDatabase("412"), QString(), hostra::kRoomStayItem, oldStay), 0);
        // Checked in: the folio holds the old room.
        ASSERT_EQ(folios::FolioRegister(store, login).UpdateJzhByRmRec(oldStay, "412"), kRegisterEntered);
        registeredBefore = registered();
        ASSERT_EQ(FolioRooms(registeredBefore), QStringList{"412"});
        const auto row = [this](const char* room) {
            return RoomRow{room, Stored(store, RoomDatabase(), kRoomItem, room)};
        };
        buffer.setText(PrepareRoomChange(oldStay, row("412"), row("518"), "噪音"));
    }

    RoomChangeCommit::Result change()
    {
        return RoomChangeCommit(api, login, folioRegister).run({"412", "518", "噪音", "待清扫"}, buffer);
    }
    QString registered() const { return Stored(store, FolioRegisterDb(), kRegisterItem, kFolio); }
    QString stayOf(const QString& room) const
    {
        return store.record(RoomStayDatabase(room), QString(), hostra::kRoomStayItem).value_or(QString());
    }

    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    DisturbedRegister api{store};
    MemoryLoginState login;
    FrontdeskFolioRegister folioRegister;
    RegistrationBuffer buffer{RegistrationOwner::RoomChange};
    QString oldStay;
    QString registeredBefore;
};

}  // namespace

// Told that the guest did not move, the guest did not: the old room's stay
// and the folio stand as before, and the new room holds nobody and is shown
// as it was. The next walk-in into 518 finds it empty, and the folio's
// check-out releases 412.
TEST_F(RoomChangeRegisterTest, AChangeTheRegisterStopsIsUndoneBeforeItIsTold)
{
    api.fault = Fault::EnteringLost;
    EXPECT_EQ(change(), RoomChangeCommit::Result::Stopped);
    EXPECT_EQ(sink.messageTexts(), QStringList{kFailed});
    EXPECT_FALSE(StayHasGuest(stayOf("518")));
    EXPECT_EQ(tavo::TrimBlanks(stayOf("412")), tavo::TrimBlanks(oldStay));
    EXPECT_EQ(FolioRooms(registered()), QStringList{"412"});
    EXPECT_EQ(GetTagValue(registered(), "412"), GetTagValue(registeredBefore, "412"));
    EXPECT_EQ(GetTagValue(registered(), "基本信息"), GetTagValue(registeredBefore, "基本信息"));
    EXPECT_EQ(GetTagValue(Stored(store, RoomDatabase(), kRoomItem, "412"), "住客数"), "1");
    EXPECT_EQ(GetTagValue(Stored(store, RoomDatabase(), kRoomItem, "518"), "房态"), "空房");
    EXPECT_TRUE(login.log().isEmpty());
}

// The undoing fails too: the folio still names the new room, the guest
// stands in the old one only, and the clerk is told the change is not
// complete. The same click completes it.
TEST_F(RoomChangeRegisterTest, AnUndoingThatFailsIsToldAndTheSameClickCompletesTheChange)
{
    api.fault = Fault::EnteringLostAndUndoRefused;
    EXPECT_EQ(change(), RoomChangeCommit::Result::Stopped);
    EXPECT_EQ(sink.messageTexts(), QStringList{kUndoFailed});
    EXPECT_EQ(FolioRooms(registered()), (QStringList{"412", "518"}));
    EXPECT_TRUE(stayOf("412").contains("张三"));
    EXPECT_FALSE(StayHasGuest(stayOf("518")));
    EXPECT_TRUE(login.log().isEmpty());

    api.fault = Fault::None;
    sink.calls.clear();
    EXPECT_EQ(change(), RoomChangeCommit::Result::Done);
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(FolioRooms(registered()), QStringList{"518"});
    EXPECT_TRUE(stayOf("518").contains("张三"));
    EXPECT_FALSE(StayHasGuest(stayOf("412")));
    EXPECT_EQ(GetTagValue(Stored(store, RoomDatabase(), kRoomItem, "518"), "住客数"), "1");
    EXPECT_EQ(GetTagValue(Stored(store, RoomDatabase(), kRoomItem, "412"), "住客数"), "0");
    EXPECT_EQ(login.log().size(), 1);
}

// The old room goes out of the folio only after the guest left its stay: a
// register that refuses it stops a change whose guest already stands in the
// new room, both rooms counted on their stays. The clerk is told it is not
// complete, never that the guest did not move; the folio keeps naming both
// rooms until the same click completes the change.
TEST_F(RoomChangeRegisterTest, AnOldRoomTheFolioKeepsIsToldAsNotCompleteAndTheSameClickCompletesIt)
{
    api.fault = Fault::RemovalRefused;
    EXPECT_EQ(change(), RoomChangeCommit::Result::Stopped);
    EXPECT_EQ(sink.messageTexts(), QStringList{kUndoFailed});
    EXPECT_TRUE(stayOf("518").contains("张三"));
    EXPECT_FALSE(StayHasGuest(stayOf("412")));
    EXPECT_EQ(GetTagValue(Stored(store, RoomDatabase(), kRoomItem, "518"), "住客数"), "1");
    EXPECT_EQ(GetTagValue(Stored(store, RoomDatabase(), kRoomItem, "412"), "住客数"), "0");
    EXPECT_EQ(FolioRooms(registered()), (QStringList{"412", "518"}));
    EXPECT_TRUE(login.log().isEmpty());

    api.fault = Fault::None;
    sink.calls.clear();
    EXPECT_EQ(change(), RoomChangeCommit::Result::Done);
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(FolioRooms(registered()), QStringList{"518"});
    EXPECT_TRUE(stayOf("518").contains("张三"));
    EXPECT_EQ(GetTagValue(Stored(store, RoomDatabase(), kRoomItem, "412"), "房态"), "待清扫");
    EXPECT_EQ(login.log().size(), 1);
}
