// The report window against the in-process server, over data the ledger and
// the departures wrote: a room fee reversed the next day, deposits, the
// in-house list over the room folder and the departures of a day.
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/ChargeLedger.h"
#include "client/folios/rules/GuestHistory.h"
#include "client/reports/ui/YybbFrm.h"
#include "client/widgets/FlexGrid.h"
#include "tests/client/frontdesk/ui/FrontdeskServerTest.h"
#include "tests/support/RecordingMessageSink.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>

using namespace hostra;
using namespace hostra::folios;
using namespace hostra::test;

namespace {

const QString kFolioA = QStringLiteral("270613120000");
const QString kFolioB = QStringLiteral("270613130000");
const QDate kJune14{2027, 6, 14};
const QDate kJune15{2027, 6, 15};

class ReportsE2E : public FrontdeskServerTest {
protected:
    void SetUp() override
    {
        FrontdeskServerTest::SetUp();
        SetProtocol(&client.api);
        SetClock(&clock);
        SetCurrentLogin(&login);
    }
    void TearDown() override
    {
        SetCurrentLogin(nullptr);
        SetClock(nullptr);
        SetProtocol(nullptr);
        FrontdeskServerTest::TearDown();
    }

    PostingResult post(ChargeKind kind, const QString& folio, const QHash<QString, QString>& values)
    {
        return ledger.SaveBills(folio, int(kind), BuildChargeRecord(kind, values));
    }

    // Makes the kind's report for the days given.
    void make(const QString& kind, const QDate& first, const QDate& last = {})
    {
        const int index = window.BbZl()->findText(kind);
        ASSERT_GE(index, 0);
        window.BbZl()->setCurrentIndex(index);
        window.StDay()->setDate(first);
        if (last.isValid())
            window.EndDay()->setDate(last);
        window.MakeCmd_Click();
    }
    QStringList row(int r) const { return window.BbQd()->Matrix().RowTexts(r); }
    QString cell(int r, const QString& caption) const
    {
        return window.BbQd()->TextMatrix(r, int(row(0).indexOf(caption)));
    }

    tavo::ui::RecordingMessageSink sink;
    FixedClock clock{QDateTime(kJune14, QTime(8, 0))};
    MemoryLoginState login;
    JournalBacklog backlog;
    ChargeLedger ledger{client.api, login, clock, backlog};
    YybbFrm window;
};

}  // namespace

TEST_F(ReportsE2E, ARoomFeeDeletedNextDayNetsOutOverTheTwoDays)
{
    const QString fee = QStringLiteral("房费");
    ASSERT_EQ(post(ChargeKind::RoomFee, kFolioA, {{"费用名称", fee}, {"金额", "210.00"}}).code(), 0);
    const PostingResult b = post(ChargeKind::RoomFee, kFolioB, {{"费用名称", fee}, {"金额", "95.50"}});
    ASSERT_EQ(b.code(), 0);
    clock.set(QDateTime(kJune15, QTime(9, 0)));
    ASSERT_EQ(ledger.DelBills(kFolioB, int(ChargeKind::RoomFee), b.key).code(), 0);

    make(QStringLiteral("房费收入明细单"), kJune15);
    EXPECT_EQ(window.BbBt()->text(), "房费收入明细单(2027-06-15)");
    ASSERT_EQ(window.BbQd()->Rows(), 3);
    EXPECT_EQ(cell(1, "结账号"), kFolioB);
    EXPECT_EQ(cell(1, "金额"), "-95.50");
    EXPECT_EQ(cell(2, "序号"), "合计");
    EXPECT_EQ(cell(2, "金额"), "-95.50");

    make(QStringLiteral("房费收入统计表"), kJune14, kJune15);
    EXPECT_EQ(window.BbBt()->text(), "房费收入统计表(2027-06-14到2027-06-15)");
    ASSERT_EQ(window.BbQd()->Rows(), 4);
    EXPECT_EQ(row(0), QStringList({"日期", "总计", "房费"}));
    EXPECT_EQ(row(1), QStringList({"2027-06-14", "305.50", "305.50"}));
    EXPECT_EQ(row(2), QStringList({"2027-06-15", "-95.50", "-95.50"}));
    EXPECT_EQ(row(3), QStringList({"合计", "210.00", "210.00"}));
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(ReportsE2E, AReceivedDepositDeletedNextDayLowersItsKindAndTheReceivedTotal)
{
    const PostingResult cash =
        post(ChargeKind::Deposit, kFolioA, {{"信用保证种类", "现金押金"}, {"支付方式", "现金"}, {"实收金额", "600.00"}});
    ASSERT_EQ(cash.code(), 0);
    ASSERT_EQ(post(ChargeKind::Deposit, kFolioB, {{"信用保证种类", "担保"}, {"信用金额", "3000.00"}}).code(), 0);
    clock.set(QDateTime(kJune15, QTime(9, 0)));
    ASSERT_EQ(ledger.DelBills(kFolioA, int(ChargeKind::Deposit), cash.key).code(), 0);

    make(QStringLiteral("信用押金收款统计表"), kJune14, kJune15);
    ASSERT_EQ(window.BbQd()->Rows(), 4);
    // The kinds' columns come in the order the journal lists them.
    ASSERT_EQ(row(0).size(), 4);
    const QStringList day14 = {"2027-06-14", "3600.00", "600.00", "3000.00"};
    const QStringList day15 = {"2027-06-15", "-600.00", "-600.00", ""};
    const QStringList total = {"合计", "3000.00", "0.00", "3000.00"};
    const QStringList kinds = {"日期", "总计", "现金押金", "担保"};
    for (int c = 0; c < kinds.size(); ++c) {
        SCOPED_TRACE(kinds[c].toStdString());
        EXPECT_EQ(cell(1, kinds[c]), day14[c]);
        EXPECT_EQ(cell(2, kinds[c]), day15[c]);
        EXPECT_EQ(cell(3, kinds[c]), total[c]);
    }

    make(QStringLiteral("信用押金收款明细单"), kJune15);
    ASSERT_EQ(window.BbQd()->Rows(), 3);
    EXPECT_EQ(cell(1, "信用保证种类"), "现金押金");
    EXPECT_EQ(cell(2, "序号"), "合计");
    EXPECT_EQ(cell(2, "实收金额"), "-600.00");
    EXPECT_EQ(cell(2, "信用金额"), "0.00");
}

TEST_F(ReportsE2E, TheInHouseListTakesTheGuestsOfTheRoomDatabases)
{
    const QString stay = QStringLiteral("<库说明>\r\n</库说明>\r\n<客人入住信息>\r\n"
                                        "<客人01>\r\n<房间号>301</房间号>\r\n<客人姓名>张三</客人姓名>\r\n</客人01>\r\n"
                                        "<客人02>\r\n</客人02>\r\n<客人03>\r\n</客人03>\r\n"
                                        "<客人04>\r\n<房间号>301</房间号>\r\n<客人姓名>李四</客人姓名>\r\n</客人04>\r\n"
                                        "</客人入住信息>\r\n");
    for (const char* name : {"kfxx/301.rvl", "kfxx/0A1.rvl", "kfxx/Kfjbxx.Rvl"})
        WriteGbkFile(server.path(QString::fromLatin1(name)), stay);
    clock.set(QDateTime(QDate(2027, 8, 1), QTime(21, 5, 40)));

    make(QStringLiteral("在住客人清单"), kJune14);
    EXPECT_EQ(window.BbBt()->text(), "在住客人清单(2027-08-01 21:05)");
    ASSERT_EQ(window.BbQd()->Rows(), 3);
    EXPECT_EQ(cell(1, "序号"), "1");
    EXPECT_EQ(cell(1, "客人姓名"), "张三");
    EXPECT_EQ(cell(2, "序号"), "2");
    EXPECT_EQ(cell(2, "客人姓名"), "李四");
    EXPECT_EQ(cell(2, "房间号"), "301");
}

TEST_F(ReportsE2E, TheDeparturesOfADayShowTheirCheckOutFigures)
{
    GuestHistory history(client.api, login);
    const QString block = QStringLiteral("<房间号>302</房间号><客人姓名>王五</客人姓名><结账号>%1</结账号>"
                                         "<结账房费>376.00</结账房费><结账日期>2027-06-15</结账日期>"
                                         "<结账时间>11:42:05</结账时间>")
                              .arg(kFolioB);
    ASSERT_FALSE(history.SaveDtldKrQd(block).isEmpty());

    make(QStringLiteral("当日离店客人清单"), kJune15);
    EXPECT_EQ(window.BbBt()->text(), "当日离店客人清单(2027-06-15)");
    ASSERT_EQ(window.BbQd()->Rows(), 2);
    EXPECT_EQ(cell(1, "序号"), "1");
    EXPECT_EQ(cell(1, "客人姓名"), "王五");
    EXPECT_EQ(cell(1, "结账房费"), "376.00");
    EXPECT_EQ(cell(1, "结账日期"), "2027-06-15");
    EXPECT_EQ(cell(1, "结账时间"), "11:42:05");
    EXPECT_EQ(cell(1, "结账号"), kFolioB);

    // Another day has none.
    make(QStringLiteral("当日离店客人清单"), kJune14);
    EXPECT_EQ(window.BbQd()->Rows(), 1);
}
