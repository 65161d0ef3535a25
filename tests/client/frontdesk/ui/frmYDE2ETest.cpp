// The reservation window against the in-process server: what lands in the
// reservation database file, and a record another desk writes under the same
// number meanwhile.
#include "tests/client/frontdesk/ui/FrontdeskServerTest.h"

#include "client/common/rules/CategoryRules.h"
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/core/LoginSession.h"
#include "client/core/ProtocolApi.h"
#include "client/frontdesk/rules/PriceTable.h"
#include "client/frontdesk/rules/ReservationStore.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/ui/frmYD.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/text/WireCodec.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/RecordingMessageSink.h"

#include <QDirIterator>
#include <QLineEdit>
#include <functional>
#include <memory>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::RecordingMessageSink;

namespace {

// The client's procedures, with a hook run before each CreateItem.
class HookedApi final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    // Gets the item name before the call is forwarded. It stays empty unless a test sets it, so
    // windows in other tests reach the server undisturbed.
    std::function<void(const QString& item)> beforeCreateItem;

    int CreateItem(const QString& d, const QString& i, const QString& v) override
    {
        // Calling an empty std::function throws, so an unset hook is skipped.
        if (beforeCreateItem)
            beforeCreateItem(i);
        return ForwardingProtocolApi::CreateItem(d, i, v);
    }
};

class frmYDE2ETest : public FrontdeskServerTest {
protected:
    // The room type and the rooms are stored before the window is built, and through client.api,
    // so this preparation never runs the hook.
    void SetUp() override
    {
        FrontdeskServerTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function; without this check
        // the steps below would go on after a failed start.
        if (HasFatalFailure())
            return;
        const QString categories = CategoryDatabase();
        client.api.CreateDatabase(categories);
        client.api.CreateItem(categories, kRoomTypeCategory, QString());
        ASSERT_EQ(client.api.WriteRecord(categories, kRoomTypeCategory, QStringLiteral("记录01"),
                                         QStringLiteral("<内容>标间</内容>")),
                  0);
        GetKfjbxx(client.api, QStringLiteral("8101"));  // creates the room database
        for (const char* room : {"8101", "8102", "8103"})
            ASSERT_EQ(SetKfjbxx(client.api, QString::fromLatin1(room),
                                QStringLiteral("<房间号>%1</房间号>\r\n<楼层号>8</楼层号>\r\n<客房类型>标间</客房类型>\r\n"
                                               "<床位数>2</床位数>")
                                    .arg(QString::fromLatin1(room))),
                      0);
        // The department and user name set here come back in the stored record as 经办单位 前台 and 经办人
        // 张三.
        session.loginName = kUser;
        session.userName = QStringLiteral("张三");
        session.dept = QStringLiteral("前台");
        window = std::make_unique<frmYD>(api, Clock(), session);
        window->show();
    }
    void TearDown() override
    {
        // The window goes first, while the api and the client it was built on still exist.
        window.reset();
        FrontdeskServerTest::TearDown();
    }
    // Reads the database file from the server's disk instead of asking through the protocol. A
    // file that cannot be opened gives an empty text, in which the caller's search for the item
    // finds nothing.
    QString reservations() const
    {
        QFile file(server.path(QStringLiteral("ydxx/Kfydxx.Rvl")));
        return file.open(QIODevice::ReadOnly) ? tavo::DecodeGbk(file.readAll()) : QString();
    }
    // Full paths of the files in the server's directory and below it, so that two calls can be
    // compared by name.
    QStringList serverFiles() const
    {
        QStringList names;
        QDirIterator it(server.path(QString()), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            names << it.next();
        names.sort();
        return names;
    }
    // Starts an entry with the first CmdAdd_Click and leaves it unsaved; the test's own
    // CmdAdd_Click stores it. Guest name and dates are left untouched.
    void enterCompanyOnly()
    {
        window->CmdAdd_Click();
        window->Krdw()->setText(QStringLiteral("东方公司"));
        window->Ydr()->setText(QStringLiteral("李四"));
        window->Dfjs()->setText(QStringLiteral("2间"));
        // Row 0 is the header. Clicking column 0 picks a room, so 8101 and 8102 are held and 8103
        // stays out.
        for (int r = 1; r < window->KfQd()->Rows(); ++r)
            if (window->KfQd()->TextMatrix(r, 1) != QStringLiteral("8103"))
                ClickCell(*window->KfQd(), r, 0);
    }

    // Wraps client.api, so only calls made through this object meet the hook. Declared before the
    // window, it also outlives it.
    HookedApi api{client.api};
    LoginSession session;
    RecordingMessageSink sink;
    std::unique_ptr<frmYD> window;
};

TEST_F(frmYDE2ETest, AnEntryIsStoredAsOneRecordInTableOrderWithItsRooms)
{
    enterCompanyOnly();
    const QString number = window->Yddh()->text();
    // Taken after the entry is started, so that only files the save creates count as new.
    const QStringList before = serverFiles();
    window->CmdAdd_Click();
    ASSERT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(QLatin1Char(',')).toStdString();

    const QString text = reservations();
    const qsizetype item = text.indexOf(QStringLiteral("<客房预订信息>"));
    ASSERT_GE(item, 0);
    // Counted over the whole file, so a second record under any number would show.
    EXPECT_EQ(text.count(QStringLiteral("<预定单号>")), 1);
    const QString record =
        tavo::PrepareRecordValue(tavo::GetTagValue(tavo::GetTagValue(text, kReservationItem), number));
    // No dates were typed, so arrival and departure are both expected as the day after the clock's
    // today: 2027-03-09 would give 2027-03-10 twice.
    const QString tomorrow = Clock().today().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    // Comparing the whole text fixes the order of the fields and the line breaks between them. The
    // held rooms are numbered from 001 in the order of the list.
    EXPECT_EQ(record, QStringLiteral("<预定单号>%1</预定单号>\r\n<客人单位>东方公司</客人单位>\r\n"
                                     "<预计到达>%2</预计到达>\r\n<预计离店>%2</预计离店>\r\n<订房间数>2间</订房间数>\r\n"
                                     "<预定人>李四</预定人>\r\n<经办单位>前台</经办单位>\r\n<经办人>张三</经办人>\r\n"
                                     "<预留客房><001>8101</001>\r\n<002>8102</002></预留客房>")
                          .arg(number, tomorrow));
    // A field left blank has no tag at all, not an empty one.
    EXPECT_FALSE(record.contains(QStringLiteral("<客人姓名>")));
    // No operation-log record: the only file written is the reservation database.
    QStringList after = serverFiles();
    // Names are compared, not contents: what remains are files that did not exist before the save.
    for (const QString& name : before)
        after.removeAll(name);
    EXPECT_TRUE(after.isEmpty() || after == QStringList{server.path(QStringLiteral("ydxx/Kfydxx.Rvl"))})
        << after.join(QLatin1Char(',')).toStdString();
    // The empty remainder accepted above is right only if the database file was there already; one
    // of the two must hold.
    EXPECT_TRUE(before.contains(server.path(QStringLiteral("ydxx/Kfydxx.Rvl"))) ||
                after.contains(server.path(QStringLiteral("ydxx/Kfydxx.Rvl"))));
}

TEST_F(frmYDE2ETest, ARecordAnotherDeskWritesUnderTheNumberMeanwhileSurvives)
{
    // A second desk with a connection of its own. Its api is not hooked, so its CreateItem below
    // cannot run the hook again.
    TestClient other;
    ASSERT_EQ(other.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
    ASSERT_EQ(Login(other.exchange, kUser, kPassword), 0);
    enterCompanyOnly();
    const QString candidate = window->Yddh()->text();
    const QString theirs = QStringLiteral("<预定单号>%1</预定单号>\r\n<客人单位>别家</客人单位>").arg(candidate);
    // Lets the other desk write only once; if the hook ran again for a later number, that number
    // would stay free.
    bool raced = false;
    api.beforeCreateItem = [&](const QString& item) {
        if (raced || item != kReservationItem)
            return;
        raced = true;
        // The hook runs before the window's own CreateItem is forwarded, so the other desk makes
        // the database and the item itself before writing.
        other.api.CreateDatabase(ReservationDatabase());
        other.api.CreateItem(ReservationDatabase(), kReservationItem, QString());
        EXPECT_EQ(other.api.WriteRecord(ReservationDatabase(), kReservationItem, candidate, theirs), 0);
    };
    window->CmdAdd_Click();
    // Without this the test could pass with no collision having taken place.
    ASSERT_TRUE(raced);
    ASSERT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(QLatin1Char(',')).toStdString();
    const QString stored = window->Yddh()->text();
    // The entry moved on to a later number than the one it first showed; the two are compared as
    // text.
    EXPECT_GT(stored, candidate);
    EXPECT_EQ(window->YdxxQd()->TextMatrix(1, 0), stored);
    // The other desk's record must be exactly what it wrote, neither replaced nor merged with this
    // entry.
    EXPECT_EQ(tavo::PrepareRecordValue(client.api.ReadRecord(ReservationDatabase(), kReservationItem, candidate)),
              theirs);
    EXPECT_TRUE(client.api.ReadRecord(ReservationDatabase(), kReservationItem, stored)
                    .contains(QStringLiteral("<客人单位>东方公司</客人单位>")));
}

}  // namespace
