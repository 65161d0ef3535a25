// Room statuses: the legend, the default vacant status and the manual-change
// rules.
#include "client/core/CommandExchange.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/RoomStatusRules.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/RecordingFolioRegister.h"

#include <gtest/gtest.h>

using namespace hostra;

namespace {

QString Entry(int n, const QString& name, const QString& colour)
{
    const QString tag = QStringLiteral("记录%1").arg(n, 2, 10, QLatin1Char('0'));
    return QStringLiteral("<%1><编号>%2</编号><内容>%3</内容><颜色>%4</颜色></%1>").arg(tag).arg(n).arg(name, colour);
}

Legend Named(const QList<QPair<int, QString>>& named)
{
    Legend legend(kLegendSlots);
    for (const auto& [k, name] : named)
        legend[k] = LegendEntry{true, name, false, 0};
    return legend;
}

TEST(RoomStatusRulesTest, LegendHidesMissingEntriesAndKeepsTheColourReference)
{
    const Legend legend = ParseLegend(Entry(1, "空房", "65280") + Entry(2, "住人", "255") +
                                      Entry(4, "维修", "16711680.4") + Entry(5, "脏房", "红") +
                                      Entry(13, "第十三", "0"));
    ASSERT_EQ(legend.size(), kLegendSlots);
    EXPECT_EQ(legend[0], (LegendEntry{true, "空房", true, 65280}));
    EXPECT_EQ(legend[1], (LegendEntry{true, "住人", true, 255}));
    EXPECT_FALSE(legend[2].shown);
    EXPECT_EQ(legend[3], (LegendEntry{true, "维修", true, 16711680}));
    EXPECT_EQ(legend[4], (LegendEntry{true, "脏房", false, 0}));  // not a number: no colour
    for (int k = 5; k < kLegendSlots; ++k)
        EXPECT_FALSE(legend[k].shown) << k;

    for (const Legend& none : {ParseLegend(""), ParseLegend("<ERROR>没有找到记录或记录空</ERROR>")})
        for (const LegendEntry& slot : none)
            EXPECT_FALSE(slot.shown);
}

TEST(RoomStatusRulesTest, LegendIsReadInOneRequestFromTheCategoryDatabase)
{
    ParameterTextMap paras;
    SetParaTexts(&paras);
    FakeRvlStore store;
    store.putItem("Tavo\\Flmcxx.Rvl", "房态", {{"记录01", "<内容>空房</内容><颜色>255</颜色>"}});
    const Legend legend = LoadLegend(store);
    SetParaTexts(nullptr);
    EXPECT_EQ(legend[0], (LegendEntry{true, "空房", true, 255}));
    EXPECT_EQ(store.requests().size(), 1);
}

TEST(RoomStatusRulesTest, DefaultVacantStatusIsTheLastExactVacantName)
{
    EXPECT_EQ(DefaultVacantStatus(Named({{1, "空房"}, {5, "空闲房"}})), "空闲房");
    EXPECT_EQ(DefaultVacantStatus(Named({{1, "空房"}, {4, "空闲"}, {6, "空房间"}})), "空闲");
    EXPECT_EQ(DefaultVacantStatus(Named({{0, "闲房"}, {3, "维修"}})), "闲房");
    EXPECT_EQ(DefaultVacantStatus(Named({{0, "住人"}, {3, "空的"}})), "");
    Legend hidden = Named({{0, "空房"}});
    hidden[0].shown = false;
    EXPECT_EQ(DefaultVacantStatus(hidden), "");
}

TEST(RoomStatusRulesTest, VacantLikeAndSlotLookup)
{
    EXPECT_TRUE(IsVacantLike("空闲房"));
    EXPECT_TRUE(IsVacantLike("闲"));
    EXPECT_TRUE(IsVacantLike("待空"));
    EXPECT_FALSE(IsVacantLike("维修"));
    EXPECT_FALSE(IsVacantLike(""));
    const Legend legend = Named({{2, "维修"}, {7, "维修"}});
    EXPECT_EQ(LegendSlotOf(legend, "维修"), 2);
    EXPECT_EQ(LegendSlotOf(legend, ""), -1);
    EXPECT_EQ(LegendSlotOf(legend, "住人"), -1);
}

TEST(RoomStatusRulesTest, GuestCountRoundsAndReadsJunkAsZero)
{
    EXPECT_EQ(RoomGuestCount("<住客数>2</住客数>"), 2);
    EXPECT_EQ(RoomGuestCount("<住客数>1.6</住客数>"), 2);
    EXPECT_EQ(RoomGuestCount("<住客数>-1</住客数>"), -1);
    EXPECT_EQ(RoomGuestCount("<住客数>两</住客数>"), 0);
    EXPECT_EQ(RoomGuestCount("<房态>空房</房态>"), 0);
}

TEST(RoomStatusRulesTest, ManualChangeFollowsTheTransitionRules)
{
    const QString deskOnly = "这种房态不能直接设定，必须通过接待等渠道设定！";
    const QString guestsStay = "目前该房间还有客人,不能随便更换房态,请先给客人换房!";
    const QStringList checkIn = {"包房", "团队", "入住", "钟点"};
    using V = StatusChange::Verdict;
    struct Case {
        QString from, to;
        int guests;
        V verdict;
        QString message, title;
    };
    const QList<Case> cases = {
        {"空房", "空房", 3, V::Nothing, "", ""},
        {"包房", "空房", 0, V::Change, "", ""},
        {"包房", "团队", 0, V::Change, "", ""},
        {"长包", "维修", 1, V::Refused, deskOnly, "不能操作"},
        {"会议", "维修", -1, V::Refused, deskOnly, "不能操作"},
        {"钟点", "空房", 0, V::Change, "", ""},
        {"免费", "空房", 0, V::Change, "", ""},
        {"免费", "空房", -2, V::Change, "", ""},
        {"免费", "维修", 2, V::Refused, guestsStay, "操作错误"},
        // A guest in the stay is never hidden by a status that shows none.
        {"空房", "维修", 1, V::Refused, guestsStay, "操作错误"},
        {"维修", "空房", 2, V::Refused, guestsStay, "操作错误"},
        {"维修", "入住", 1, V::Change, "", ""},
        {"空房", "免费", 1, V::Change, "", ""},
        {"空房", "散客", 0, V::Refused, deskOnly, "不能操作"},
        {"", "团队", 0, V::Refused, deskOnly, "不能操作"},
        {"", "维修", 0, V::Change, "", ""},
        {"空房", "免费", 0, V::Change, "", ""},
        // A status a registration gives keeps its guests.
        {"入住", "空房", 2, V::Refused, deskOnly, "不能操作"},
        {"入住", "空房", 0, V::Change, "", ""},
        {"入住", "维修", -1, V::Change, "", ""},
    };
    for (const Case& c : cases) {
        const StatusChange change = DecideStatusChange(c.from, c.to, c.guests, checkIn);
        const std::string label = (c.from + "->" + c.to + " " + QString::number(c.guests)).toStdString();
        EXPECT_EQ(change.verdict, c.verdict) << label;
        EXPECT_EQ(change.message, c.message) << label;
        EXPECT_EQ(change.title, c.title) << label;
    }
    // Without the check-in list the six names still hold, and guests are
    // still never hidden.
    EXPECT_EQ(DecideStatusChange("入住", "空房", 0, {}).verdict, V::Change);
    EXPECT_EQ(DecideStatusChange("入住", "免费", 2, {}).verdict, V::Change);
    EXPECT_EQ(DecideStatusChange("入住", "空房", 2, {}).message, guestsStay);
}

TEST(RoomStatusRulesTest, AnUnreadCheckInListKeepsARoomWithGuestsAndSaysWhy)
{
    // The category could not be read: its statuses are unknown, not none.
    const QString deskOnly = "这种房态不能直接设定，必须通过接待等渠道设定！";
    const QString guestsStay = "目前该房间还有客人,不能随便更换房态,请先给客人换房!";
    using V = StatusChange::Verdict;
    struct Case {
        QString from, to;
        int guests;
        V verdict;
        QString message, title;
    };
    const QList<Case> cases = {
        {"入住", "空房", 2, V::Refused, kCheckInStatusesUnread, "错误"},
        {"维修", "空房", 1, V::Refused, kCheckInStatusesUnread, "错误"},
        // The list would not be asked: the answer stays as with it.
        {"入住", "空房", 0, V::Change, "", ""},
        {"", "维修", 1, V::Refused, kCheckInStatusesUnread, "错误"},
        {"", "维修", 0, V::Change, "", ""},
        {"空房", "空房", 2, V::Nothing, "", ""},
        {"长包", "维修", 1, V::Refused, deskOnly, "不能操作"},
        {"免费", "维修", 2, V::Refused, guestsStay, "操作错误"},
    };
    for (const Case& c : cases) {
        const StatusChange change = DecideStatusChange(c.from, c.to, c.guests, {}, false);
        const std::string label = (c.from + "->" + c.to + " " + QString::number(c.guests)).toStdString();
        EXPECT_EQ(change.verdict, c.verdict) << label;
        EXPECT_EQ(change.message, c.message) << label;
        EXPECT_EQ(change.title, c.title) << label;
    }
}

// The change as written: an occupied room is judged by the guests of its
// stay, not by the 住客数 of its record, and the record written counts the
// stay's guests.
TEST(RoomStatusRulesTest, AnOccupiedRoomIsJudgedByTheGuestsOfItsStay)
{
    ParameterTextMap paras;
    SetParaTexts(&paras);
    const QString deskOnly = "这种房态不能直接设定，必须通过接待等渠道设定！";
    const QString guestsStay = "目前该房间还有客人,不能随便更换房态,请先给客人换房!";
    using V = StatusChange::Verdict;
    struct Case {
        QString from;
        QString counted;  // 住客数 of the record ("" none)
        int guests;       // guests of the stay (-1: no stay database)
        QString to;
        V verdict;
        QString message;
        QString countAfter;  // 住客数 stored afterwards
    };
    const QList<Case> cases = {
        // Shown occupied over an empty stay: a stopped operation left it.
        {"入住", "1", 0, "空房", V::Change, "", "0"},
        {"入住", "2", -1, "脏房", V::Change, "", "0"},
        {"包房", "1", 0, "维修", V::Change, "", "0"},
        {"免费", "1", 0, "空房", V::Change, "", "0"},
        // Guests stand in the stay, whatever the record counts.
        {"入住", "0", 1, "空房", V::Refused, deskOnly, "0"},
        {"入住", "2", 2, "维修", V::Refused, deskOnly, "2"},
        {"包房", "", 2, "空房", V::Refused, deskOnly, ""},
        {"免费", "0", 1, "维修", V::Refused, guestsStay, "0"},
        // A count left over by an earlier error: the stay decides.
        {"空房", "1", 0, "维修", V::Change, "", "0"},
        // Guests stand in a room shown otherwise: a status that shows them
        // may be set, the count following the stay; one that shows none not.
        {"空房", "0", 2, "入住", V::Change, "", "2"},
        {"空房", "0", 1, "维修", V::Refused, guestsStay, "0"},
        {"空房", "", 0, "散客", V::Refused, deskOnly, ""},
        {"住人", "", -1, "空房", V::Change, "", ""},
        {"入住", "1", 0, "入住", V::Nothing, "", "1"},
    };
    for (const Case& c : cases) {
        const std::string label =
            (c.from + "/" + c.counted + "/" + QString::number(c.guests) + "->" + c.to).toStdString();
        FakeRvlStore store;
        MemoryLoginState login;
        NoFolioRegister none;
        QString record = "<房间号>101</房间号><床位数>2</床位数><房态>" + c.from + "</房态>";
        if (!c.counted.isEmpty())
            record += "<住客数>" + c.counted + "</住客数>";
        store.putItem(RoomDatabase(), kRoomItem, {{"101", record}});
        if (c.guests >= 0) {
            QString stay;
            for (int n = 1; n <= c.guests; ++n)
                stay += QStringLiteral("<客人%1><客人姓名>客%1</客人姓名></客人%1>").arg(n, 2, 10, QLatin1Char('0'));
            store.putItem(RoomStayDatabase("101"), kRoomStayItem, {});
            ASSERT_EQ(store.WriteRecord(RoomStayDatabase("101"), QString(), kRoomStayItem, stay), 0) << label;
        }
        store.clearRequests();
        const StatusWrite write = ChangeRoomStatus(store, login, none, "101", record, c.to, {"入住", "住人"});
        const QString stored = store.record(RoomDatabase(), kRoomItem, "101").value_or(QString());
        EXPECT_EQ(write.change.verdict, c.verdict) << label;
        EXPECT_EQ(write.change.message, c.message) << label;
        EXPECT_EQ(write.written, c.verdict == V::Change) << label;
        EXPECT_EQ(tavo::GetTagValue(stored, "房态"), c.verdict == V::Change ? c.to : c.from) << label;
        EXPECT_EQ(tavo::GetTagValue(stored, "住客数"), c.countAfter) << label;
        EXPECT_EQ(tavo::GetTagValue(stored, "床位数"), "2") << label;
        // Nothing to decide, nothing read.
        if (c.verdict == V::Nothing)
            EXPECT_EQ(store.requests().size(), 0) << label;
    }
    SetParaTexts(nullptr);
}

// A stay that could not be read refuses the change and says so: whether
// guests stand in the room is not known.
TEST(RoomStatusRulesTest, AStayThatCouldNotBeReadRefusesTheChange)
{
    ParameterTextMap paras;
    SetParaTexts(&paras);
    for (const QString& reply : {kNoConnectionReply, kTimeoutReply}) {
        FakeRvlStore store;
        MemoryLoginState login;
        const QString record = "<房间号>101</房间号><房态>入住</房态><住客数>1</住客数>";
        store.putItem(RoomDatabase(), kRoomItem, {{"101", record}});
        store.interceptor = [&reply](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command == tavo::protocol::cmd::kReadRecord &&
                r.arg(tavo::protocol::arg::kDatabase) == RoomStayDatabase("101"))
                return reply;
            return std::nullopt;
        };
        NoFolioRegister none;
        const StatusWrite write = ChangeRoomStatus(store, login, none, "101", record, "空房", {"入住"});
        EXPECT_EQ(write.change.verdict, StatusChange::Verdict::Refused);
        EXPECT_EQ(write.change.message, kRoomStayUnread);
        EXPECT_EQ(write.change.title, "错误");
        EXPECT_FALSE(write.written);
        EXPECT_EQ(store.requestCount(tavo::protocol::cmd::kReplaceRecord), 0);
        EXPECT_EQ(tavo::TrimBlanks(store.record(RoomDatabase(), kRoomItem, "101").value_or(QString())), record);
    }
    SetParaTexts(nullptr);
}

// The board decides on 105 shown 住人 over an empty stay (a check-in between
// its record write and its stay write, or a stopped one) and sets 维修; the
// check-in's guest enters the stay right after the board's write. The board
// reads the stay again: the room gets its guest's status back, counts him,
// and the status replaced is logged; the clerk is to be told the change is
// refused. Read again without an answer, the change stands unchecked.
TEST(RoomStatusRulesTest, AGuestWhoCameInJustAfterTheChangeGetsHisStatusBack)
{
    ParameterTextMap paras;
    SetParaTexts(&paras);
    const QString record = "<房间号>105</房间号><床位数>1</床位数><房态>住人</房态><住客数>1</住客数>";
    const QString guest = "<客人01><客人姓名>乙客</客人姓名><结账号>241001090001</结账号><房态>住人</房态></客人01>";
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "read again" : "not read again");
        FakeRvlStore store;
        MemoryLoginState login;
        NoFolioRegister none;
        store.putItem(RoomDatabase(), kRoomItem, {{"105", record}});
        store.putItem(RoomStayDatabase("105"), kRoomStayItem, {});
        bool written = false;
        bool cameIn = false;
        store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command == tavo::protocol::cmd::kReplaceRecord &&
                r.arg(tavo::protocol::arg::kDatabase) == RoomDatabase())
                written = true;
            if (written && !cameIn && r.command == tavo::protocol::cmd::kReadRecord &&
                r.arg(tavo::protocol::arg::kDatabase) == RoomStayDatabase("105")) {
                cameIn = true;
                EXPECT_EQ(store.WriteRecord(RoomStayDatabase("105"), QString(), kRoomStayItem, guest), 0);
                if (!answered)
                    return kNoConnectionReply;
            }
            return std::nullopt;
        };
        const StatusWrite write = ChangeRoomStatus(store, login, none, "105", record, "维修", {"住人"});
        store.interceptor = nullptr;
        ASSERT_TRUE(cameIn);
        EXPECT_TRUE(write.written);
        EXPECT_EQ(write.oldStatus, "住人");
        const QString stored = store.record(RoomDatabase(), kRoomItem, "105").value_or(QString());
        if (!answered) {
            EXPECT_TRUE(write.guests.unread);
            EXPECT_FALSE(write.guests.restored);
            EXPECT_EQ(tavo::GetTagValue(stored, "房态"), "维修");
            EXPECT_EQ(login.log().size(), 1);
            continue;
        }
        EXPECT_TRUE(write.guests.restored);
        EXPECT_EQ(write.guests.status, "住人");
        EXPECT_EQ(tavo::GetTagValue(stored, "房态"), "住人");
        EXPECT_EQ(tavo::GetTagValue(stored, "住客数"), "1");
        // Both changes logged, in the order they were made.
        EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{{kStatusChangeLogContent, "房间:105从：住人变为:维修"},
                                                                 {kOccupiedStatusLogContent, "房间:105从：维修变为:住人"}}));
    }
    SetParaTexts(nullptr);
}

// 105 is shown 空房 and its stay holds 乙客, whom his folio names in 107 (a
// dead desk's late stay write). The board reads the stay with the folios:
// 乙客 is taken out and logged, and 105 is set 维修 counting nobody; a guest
// his folio names in 105 keeps the room from a status that shows none.
TEST(RoomStatusRulesTest, TheBoardJudgesAStayByItsGuestsFolios)
{
    ParameterTextMap paras;
    SetParaTexts(&paras);
    const QString record = "<房间号>105</房间号><床位数>1</床位数><房态>空房</房态>";
    const QString guest = "<客人01><客人姓名>乙客</客人姓名><结账号>241001090001</结账号><房态>住人</房态></客人01>";
    for (const char* listedIn : {"107", "105"}) {
        SCOPED_TRACE(listedIn);
        FakeRvlStore store;
        MemoryLoginState login;
        test::RecordingFolioRegister folios;
        folios.listed = {{QStringLiteral("241001090001|") + listedIn, {"乙客"}}};
        store.putItem(RoomDatabase(), kRoomItem, {{"105", record}});
        store.putItem(RoomStayDatabase("105"), kRoomStayItem, {});
        ASSERT_EQ(store.WriteRecord(RoomStayDatabase("105"), QString(), kRoomStayItem, guest), 0);
        const StatusWrite write = ChangeRoomStatus(store, login, folios, "105", record, "维修", {"住人"});
        const QString stored = store.record(RoomDatabase(), kRoomItem, "105").value_or(QString());
        const QString stay = store.record(RoomStayDatabase("105"), QString(), kRoomStayItem).value_or(QString());
        if (QString::fromUtf8(listedIn) == "105") {
            EXPECT_EQ(write.change.message, kGuestsStayMessage);
            EXPECT_EQ(write.change.title, kGuestsStayTitle);
            EXPECT_FALSE(write.written);
            EXPECT_EQ(tavo::GetTagValue(stored, "房态"), "空房");
            EXPECT_EQ(tavo::TrimBlanks(stay), guest);
            EXPECT_TRUE(login.log().isEmpty());
            continue;
        }
        EXPECT_TRUE(write.written);
        EXPECT_FALSE(write.guests.restored);
        EXPECT_EQ(tavo::GetTagValue(stored, "房态"), "维修");
        EXPECT_EQ(RoomGuestCount(stored), 0);
        EXPECT_EQ(tavo::TrimBlanks(stay), QString());
        ASSERT_EQ(login.log().size(), 2);
        EXPECT_EQ(login.log().constFirst().content, kPhantomLogContent);
        EXPECT_EQ(login.log().constLast().remark, "房间:105从：空房变为:维修");
    }
    SetParaTexts(nullptr);
}

TEST(RoomStatusRulesTest, ChangeRemarkNamesRoomAndBothStatuses)
{
    EXPECT_EQ(StatusChangeRemark("20", "钟点", "空房"), "房间:20从：钟点变为:空房");
}

}  // namespace
