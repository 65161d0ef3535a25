// The supply-information card against the in-process server: two cards
// adding in the same minute on two connections, and a modify whose edited
// number belongs to another entry.
#include "client/core/AppPaths.h"
#include "client/partners/rules/SupplyInfo.h"
#include "client/partners/ui/Gyxxxx.h"
#include "shared/text/TaggedText.h"
#include "tests/client/core/ClientTestSupport.h"
#include "tests/client/partners/ui/PartnersServerTest.h"

#include <QLineEdit>

#include <gtest/gtest.h>
#include <memory>

using namespace hostra;
using namespace hostra::test;

namespace {

// Saves supply-information cards and checks which number and name each entry ends up with on the
// server. An entry's number is its minute: 2709141006 stands for 2027-09-14 10:06, the fixture's
// clock without the seconds. Two entries of one minute therefore start from the same number, and
// the save has to settle which keeps it. prepare() fills a card for adding, and name() reads an
// entry back over the client connection, apart from the api that carries a test's hook.
class SupplyInfoE2ETest : public PartnersServerTest {
protected:
    SupplyInfoE2ETest() : PartnersServerTest(QDateTime(QDate(2027, 9, 14), QTime(10, 6, 2))) {}
    void prepare(Gyxxxx& card, const QString& name)
    {
        // Emptied first, because the modify test prepares one card twice and nothing of the first
        // entry may carry over into the second.
        for (const QString& tag : partners::SupplyInfoTags())
            card.SetField(tag, QString());
        card.xxbh()->setText(QStringLiteral("2709141006"));
        card.cjrq()->setText(QStringLiteral("2027-09-14"));
        card.czy()->setText(QStringLiteral("张三"));
        card.khmc()->setText(name);
        card.SetBcTag(Gyxxxx::kModeAdd);
    }
    // Read through the name a query builds from the day, in lower case.
    QString name(const QString& key)
    {
        const QString record = client.api.ReadRecord(partners::GetSupplyInfoDbName(QDate(2027, 9, 14)),
                                                     partners::kSupplyInfoItem, key);
        return tavo::GetTagValue(record, QStringLiteral("名称"));
    }
};

}  // namespace

TEST_F(SupplyInfoE2ETest, TwoCardsAddingInOneMinuteGiveTwoEntries)
{
    WatchedApi second(other.api);
    Gyxxxx first, late;
    prepare(late, QStringLiteral("兰州粮油"));
    prepare(first, QStringLiteral("甘肃果品"));
    // The first card's whole save runs on the other connection just before
    // the late card's write.
    api.beforeReplace = [&] {
        SetProtocol(&second);
        first.bc_cmd_Click();
        SetProtocol(&api);
    };
    // The late card finds 2709141006 taken by the first and moves on to 2709141007, although the
    // clock still stands at 10:06.
    late.bc_cmd_Click();

    EXPECT_EQ(first.xxbh()->text(), QStringLiteral("2709141006"));
    EXPECT_EQ(late.xxbh()->text(), QStringLiteral("2709141007"));
    EXPECT_EQ(seams().sink.messageTexts(),
              QStringList({QStringLiteral("记录保存成功！"), QStringLiteral("供应信息编号已经调整为：2709141007"),
                           QStringLiteral("记录保存成功！")}));
    EXPECT_EQ(name(QStringLiteral("2709141006")), QStringLiteral("甘肃果品"));
    EXPECT_EQ(name(QStringLiteral("2709141007")), QStringLiteral("兰州粮油"));
}

TEST_F(SupplyInfoE2ETest, AModifyToAnotherEntrysNumberChangesNeither)
{
    Gyxxxx card;
    prepare(card, QStringLiteral("甲"));
    card.bc_cmd_Click();
    seams().clock.set(QDateTime(QDate(2027, 9, 14), QTime(10, 7, 0)));
    prepare(card, QStringLiteral("乙"));
    // prepare() fills in 2709141006 each time, and the first save has already taken that number.
    card.xxbh()->setText(QStringLiteral("2709141007"));
    card.bc_cmd_Click();
    const QString db = partners::SupplyInfoDatabase(QStringLiteral("2709141006"));
    const QString before6 = client.api.ReadRecord(db, partners::kSupplyInfoItem, QStringLiteral("2709141006"));
    const QString before7 = client.api.ReadRecord(db, partners::kSupplyInfoItem, QStringLiteral("2709141007"));
    seams().sink.calls.clear();

    card.SetField(QStringLiteral("名称"), QStringLiteral("丙"));
    // Tells the card which entry it was opened on, so that 2709141007 in the number box is an
    // edited number and not the entry's own. That number belongs to 乙, so the save must be
    // refused.
    card.SetOpenedKey(QStringLiteral("2709141006"));
    card.SetBcTag(Gyxxxx::kModeModify);
    card.xxbh()->setText(QStringLiteral("2709141007"));
    card.bc_cmd_Click();
    EXPECT_EQ(seams().sink.messageTexts(), QStringList({QStringLiteral("编号已经存在，不能保存")}));
    EXPECT_EQ(client.api.ReadRecord(db, partners::kSupplyInfoItem, QStringLiteral("2709141006")), before6);
    EXPECT_EQ(client.api.ReadRecord(db, partners::kSupplyInfoItem, QStringLiteral("2709141007")), before7);
    // Two failed reads would also compare equal above; the name shows that the entry is really
    // there.
    EXPECT_EQ(name(QStringLiteral("2709141007")), QStringLiteral("乙"));
}
