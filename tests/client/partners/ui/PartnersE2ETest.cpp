// The group-customer card against the in-process server: numbering, saving
// in both modes, and two cards adding at once on two connections.
#include "client/core/AppPaths.h"
#include "client/partners/rules/GroupCustomer.h"
#include "client/partners/ui/khxxxx.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/client/core/ClientTestSupport.h"
#include "tests/client/partners/ui/PartnersServerTest.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <memory>

using namespace hostra;
using namespace hostra::test;

namespace {

// These tests drive a customer card through its save button and check three things after each
// save: the messages collected in the sink, the state the card is left in, and the record read
// back from the store. Cards work through the watched api, where a test can count reads, make one
// fail or step in before a write, while seeding and checking go through client.api. A save that
// succeeds hides the card and leaves the customer's number in its Tag; one that fails leaves the
// card open with Tag empty.
const QString kCustomerDb = QStringLiteral("tdxx\\TdxxDB.Rvl");

class PartnersE2ETest : public PartnersServerTest {
protected:
    // The fixed date is the one a new card must show and store as 2027-03-05. In the last function
    // arg() replaces every %1, so key 93100008 comes back both as the outer tag and as the 编号
    // inside it.
    PartnersE2ETest()
        : PartnersServerTest(
              QDateTime(QDate(2027, 3, 5), QTime(9, 30)),
              [](const QString&, const QString& item) { return item == partners::kCustomerItem; },
              [](const QString& key) { return QStringLiteral("<%1><编号>%1</编号></%1>").arg(key); })
    {
    }

    // Seeds numbers 93100001 up to count, so customers(7) makes 93100008 the next free one. Tests
    // that skip this call start with no customers of their own, and their first add gets 93100001.
    void customers(int count)
    {
        client.api.CreateDatabase(kCustomerDb);
        client.api.CreateItem(kCustomerDb, partners::kCustomerItem, QString());
        for (int n = 1; n <= count; ++n) {
            const QString key = QStringLiteral("931%1").arg(n, 5, 10, QLatin1Char('0'));
            // A failed ASSERT leaves only this helper; the calling test runs on with fewer
            // customers.
            ASSERT_EQ(client.api.WriteRecord(kCustomerDb, partners::kCustomerItem, key, CustomerRecord(key, QStringLiteral("单位%1").arg(n))), 0);
        }
    }
    QString stored(const QString& key) { return client.api.ReadRecord(kCustomerDb, partners::kCustomerItem, key); }
    // A new card, shown modeless so that what it keeps open can be seen.
    void newCard(khxxxx& card, const QString& name)
    {
        // Tag is emptied first so that a number found there later can only come from a save. The
        // name is typed last, once the empty record has filled the card.
        card.SetTag(QString());
        card.SetKhByRec(QString());
        card.SetBcTag(khxxxx::kModeAdd);
        card.show();
        card.khmc()->setText(name);
    }
};

}  // namespace

TEST_F(PartnersE2ETest, ANewCardOffersTheNextNumberWithinFifteenReads)
{
    customers(7);
    khxxxx card;
    // Zeroed after the card is built, so that only the reads made by filling it count towards the
    // limit.
    api.reads = 0;
    card.SetKhByRec(QString());
    EXPECT_EQ(card.khbh()->text(), QStringLiteral("93100008"));
    EXPECT_LE(api.reads, 15);
    EXPECT_EQ(card.cjrq()->text(), QStringLiteral("2027-03-05"));
    EXPECT_EQ(card.czy()->text(), QStringLiteral("张三"));
}

TEST_F(PartnersE2ETest, ATimedOutProbeStopsTheSaveAndKeepsTheCardOpen)
{
    customers(7);
    khxxxx card;
    newCard(card, QStringLiteral("甘肃饭店大楼"));
    card.Field(QStringLiteral("电话"))->setText(QStringLiteral("0931-8888888"));
    // Filling the card has already done its own numbering reads; restarting the count makes the
    // failure fall within the save.
    api.reads = 0;
    api.failRead = 3;
    card.bc_cmd_Click();
    EXPECT_EQ(seams().sink.messageTexts(), QStringList({QStringLiteral("记录保存失败！")}));
    EXPECT_TRUE(card.isVisible());
    EXPECT_TRUE(card.Tag().isEmpty());
    EXPECT_EQ(card.BcTag(), QStringLiteral("ADD"));
    EXPECT_EQ(card.khbh()->text(), QStringLiteral("93100008"));
    EXPECT_EQ(card.khmc()->text(), QStringLiteral("甘肃饭店大楼"));
    EXPECT_EQ(card.Field(QStringLiteral("电话"))->text(), QStringLiteral("0931-8888888"));
    EXPECT_TRUE(card.bc_cmd()->isEnabled());
    EXPECT_EQ(card.windowTitle(), QStringLiteral("客户信息管理"));
    // Reading a number that has no record gives a text with the error mark, so this shows that
    // nothing was written.
    EXPECT_TRUE(stored(QStringLiteral("93100008")).contains(tavo::protocol::kErrorMark));

    // The same card saves once the server answers again.
    api.failRead = 0;
    // Drops the failure message, so that the empty sink below proves the second save was silent.
    seams().sink.calls.clear();
    card.bc_cmd_Click();
    EXPECT_TRUE(seams().sink.calls.isEmpty());
    EXPECT_FALSE(card.isVisible());
    EXPECT_EQ(card.Tag(), QStringLiteral("93100008"));
}

TEST_F(PartnersE2ETest, WhenEveryNumberIsInUseAddingIsRefused)
{
    khxxxx card;
    newCard(card, QStringLiteral("甘肃饭店大楼"));
    // Set only after the card has been filled, so the refusal must come from the numbering that
    // the save does again.
    api.allInUse = true;
    card.bc_cmd_Click();
    EXPECT_EQ(seams().sink.messageTexts(), QStringList({QStringLiteral("团队客户编号已用完")}));
    EXPECT_TRUE(card.isVisible());
    EXPECT_TRUE(card.Tag().isEmpty());
    api.allInUse = false;
    EXPECT_TRUE(stored(QStringLiteral("93120000")).contains(tavo::protocol::kErrorMark));
}

TEST_F(PartnersE2ETest, SavingStoresTheCardAndModifyingKeepsForeignTags)
{
    khxxxx card;
    newCard(card, QStringLiteral("甘肃饭店"));
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and the message is there on the next line.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(card.khmc(), &enter);  // no similar unit yet
    EXPECT_EQ(seams().sink.messageTexts(), QStringList({QStringLiteral("没有类似的单位,可以增加")}));
    card.bc_cmd_Click();
    ASSERT_EQ(card.Tag(), QStringLiteral("93100001"));

    QString record = stored(QStringLiteral("93100001"));
    EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("编号")), QStringLiteral("93100001"));
    EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("单位名称")), QStringLiteral("甘肃饭店"));
    EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("简码")), QStringLiteral("GSFD"));
    EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("建立日期")), QStringLiteral("2027-03-05"));
    EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("操作员")), QStringLiteral("张三"));
    // The pattern finds a tag opened and closed with nothing between: fields left blank must be
    // left out of the record, not stored empty.
    EXPECT_FALSE(record.contains(QRegularExpression(QStringLiteral("<([^/<>]+)></\\1>"))));
    EXPECT_FALSE(record.contains(QStringLiteral("<传真>")));

    // Another program adds a tag; the card then empties the fax.
    ASSERT_EQ(client.api.WriteRecord(kCustomerDb, partners::kCustomerItem, QStringLiteral("93100001"),
                                     record + QStringLiteral("\r\n<传真>0931-1</传真>\r\n<信用额度>5000</信用额度>")),
              0);
    // Refilling from the store gives the card the fax it is about to clear, and the credit limit
    // it must carry through.
    card.SetKhByRec(stored(QStringLiteral("93100001")));
    EXPECT_EQ(card.Field(QStringLiteral("传真"))->text(), QStringLiteral("0931-1"));
    card.Field(QStringLiteral("传真"))->clear();
    card.Field(QStringLiteral("联系人"))->setText(QStringLiteral("李四"));
    card.SetBcTag(khxxxx::kModeModify);
    card.show();
    card.bc_cmd_Click();
    EXPECT_EQ(card.Tag(), QStringLiteral("93100001"));
    record = stored(QStringLiteral("93100001"));
    // A field emptied on the card loses its tag, while the tag written by the other program
    // survives the same save.
    EXPECT_FALSE(record.contains(QStringLiteral("<传真>")));
    EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("信用额度")), QStringLiteral("5000"));
    EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("联系人")), QStringLiteral("李四"));
    EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("单位名称")), QStringLiteral("甘肃饭店"));
}

TEST_F(PartnersE2ETest, TwoCardsAddingAtOnceGiveTwoCustomers)
{
    customers(7);
    WatchedApi second(other.api);
    khxxxx first, late;
    // Nothing is stored between the two fillings, so both cards start out with 93100008.
    newCard(late, QStringLiteral("兰州宾馆大厦"));
    newCard(first, QStringLiteral("甘肃饭店大楼"));
    // Both numberings run before either write: the first card's whole save
    // runs on the other connection just before the late card's write.
    api.beforeReplace = [&] {
        // The switch lets the first card save on a connection without this hook, so the hook is
        // not entered again. The first protocol must be back before returning, since the late
        // card's write is still to come.
        SetProtocol(&second);
        first.bc_cmd_Click();
        SetProtocol(&api);
    };
    // The late card settles on 93100008, the hook then stores the first card under that number,
    // and the late write has to move on to 93100009 instead of replacing it.
    late.bc_cmd_Click();

    EXPECT_EQ(first.Tag(), QStringLiteral("93100008"));
    EXPECT_EQ(late.Tag(), QStringLiteral("93100009"));
    EXPECT_EQ(late.khbh()->text(), QStringLiteral("93100009"));
    // One message for two saves: only the card whose number changed tells the operator.
    EXPECT_EQ(seams().sink.messageTexts(), QStringList({QStringLiteral("编号已经调整为：93100009")}));
    EXPECT_EQ(tavo::GetTagValue(stored(QStringLiteral("93100008")), QStringLiteral("单位名称")),
              QStringLiteral("甘肃饭店大楼"));
    EXPECT_EQ(tavo::GetTagValue(stored(QStringLiteral("93100008")), QStringLiteral("编号")), QStringLiteral("93100008"));
    EXPECT_EQ(tavo::GetTagValue(stored(QStringLiteral("93100009")), QStringLiteral("单位名称")),
              QStringLiteral("兰州宾馆大厦"));
    // The collision is settled without leaving an entry in the login's log.
    EXPECT_TRUE(seams().login.log().isEmpty());
}
