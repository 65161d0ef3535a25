// The supplier card against the in-process server: numbering and the three
// records, two cards adding at once on two connections, a probe that times
// out, a full range, and an edited number in mode MODIFY.
#include "client/core/AppPaths.h"
#include "client/partners/rules/Supplier.h"
#include "client/partners/ui/Gysmain.h"
#include "client/partners/ui/Gysxx.h"
#include "client/widgets/FlexGrid.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/client/core/ClientTestSupport.h"
#include "tests/client/partners/ui/PartnersServerTest.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>
#include <memory>

using namespace hostra;
using namespace hostra::test;

namespace {

// Saves supplier cards through a watched connection and reads back what reached the server over
// the plain client connection, so the checks stay clear of the faults a test injects. Each test
// seeds suppliers 1 to 4 first, which makes 000005 the next free number. A test then steers the
// save through the watched api: a hook before a write, one read made to fail, or every number
// reported as taken. All cards report to one message sink, so the order of messages counts, and
// the list is cleared between two steps of a test.
const QString kIndex = QStringLiteral("Gys\\Gys.RVL");
const QString kFunds = QStringLiteral("Gys\\gyszj.rvl");
const QString kSupplierDb = QStringLiteral("Gys\\Gys000.RVL");

// Pads to six digits: Key(5) is "000005". The first three digits match the database file in these
// tests, so 000005 lies in Gys000.RVL and 020000 in Gys020.RVL.
QString Key(int n)
{
    return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
}

class SupplierE2ETest : public PartnersServerTest {
protected:
    // The first function picks out the index database; the second makes up a small index entry
    // wrapped in a tag of its own key, as <000005><名称>某</名称></000005>. One arg() fills both %1
    // places.
    SupplierE2ETest()
        : PartnersServerTest(
              QDateTime(QDate(2027, 3, 5), QTime(9, 30)),
              [](const QString& database, const QString&) { return database == kIndex; },
              [](const QString& key) { return QStringLiteral("<%1><名称>某</名称></%1>").arg(key); })
    {
    }

    // Seeds numbers 1 to count without a gap in the index and the main database. No funds record
    // is written, so one found later comes from a card's save. A failed ASSERT ends only this
    // helper, not the test that called it.
    void suppliers(int count)
    {
        for (const QString& db : {kIndex, kSupplierDb}) {
            client.api.CreateDatabase(db);
            client.api.CreateItem(db, partners::kSupplierItem, QString());
        }
        for (int n = 1; n <= count; ++n) {
            const QString name = QStringLiteral("供应商号%1").arg(n);
            ASSERT_EQ(client.api.WriteRecord(kSupplierDb, partners::kSupplierItem, Key(n),
                                             QStringLiteral("<编号>%1</编号>\r\n<名称>%2</名称>").arg(Key(n), name)),
                      0);
            ASSERT_EQ(client.api.WriteRecord(kIndex, partners::kSupplierItem, Key(n),
                                             QStringLiteral("<名称>%1</名称>").arg(name)),
                      0);
        }
    }
    // Returns the answer as it came. For a record that is not there, that is a text holding
    // kErrorMark, which is how the tests show that nothing was written.
    QString stored(const QString& database, const QString& item, const QString& key)
    {
        return client.api.ReadRecord(database, item, key);
    }
    // A card for adding, shown modeless so that what it keeps open can be seen.
    void newCard(Gysxx& card, const QString& name)
    {
        card.Fill(QString());
        // Numbering only proposes a number and reserves nothing, so two cards prepared in turn
        // hold the same one until a save claims it.
        card.khbh()->setText(partners::LastGysNum(Protocol()).number);
        card.SetBcTag(Gysxx::kModeAdd);
        card.show();
        card.khmc()->setText(name);
        card.khjm()->setText(QStringLiteral("JM"));
    }
};

}  // namespace

TEST_F(SupplierE2ETest, ANewSupplierGetsTheNextNumberAndItsThreeRecords)
{
    suppliers(4);
    Gysmain window;
    // Reset after the window is built, so the limit below covers only the reads made by
    // FillSupplierCard.
    api.reads = 0;
    window.FillSupplierCard(QString());
    Gysxx& card = window.Card();
    EXPECT_EQ(card.khbh()->text(), Key(5));
    EXPECT_LE(api.reads, 15);
    card.SetBcTag(Gysxx::kModeAdd);
    card.show();
    card.khmc()->setText(QStringLiteral("甘肃贸易公司"));
    card.khmc_Enter();  // the short code; no similar name yet
    card.bc_cmd_Click();
    EXPECT_EQ(seams().sink.messageTexts(), QStringList{QStringLiteral("记录保存成功！")});
    EXPECT_FALSE(card.isVisible());
    EXPECT_EQ(window.recentlist()->TextMatrix(1, 1), Key(5));

    const QString record = stored(kSupplierDb, partners::kSupplierItem, Key(5));
    EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("编号")), Key(5));
    EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("名称")), QStringLiteral("甘肃贸易公司"));
    // The first pinyin letter of each character: 甘肃贸易公司 gives GSMYGS. The test never types it in.
    EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("简码")), QStringLiteral("GSMYGS"));
    EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("建立日期")), QStringLiteral("2027-03-05"));
    EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("操作员")), QStringLiteral("张三"));
    const QString index = stored(kIndex, partners::kSupplierItem, Key(5));
    EXPECT_EQ(tavo::GetTagValue(index, QStringLiteral("名称")), QStringLiteral("甘肃贸易公司"));
    EXPECT_EQ(tavo::GetTagValue(index, QStringLiteral("简码")), QStringLiteral("GSMYGS"));
    const QString funds = stored(kFunds, partners::kSupplierFundsItem, Key(5));
    EXPECT_EQ(tavo::GetTagValue(funds, QStringLiteral("名称")), QStringLiteral("甘肃贸易公司"));
    EXPECT_FALSE(funds.contains(tavo::protocol::kErrorMark));

    // Either spelling of a database name reaches the same file.
    EXPECT_EQ(stored(QStringLiteral("Gys\\gys.rvl"), partners::kSupplierItem, Key(5)), index);
    EXPECT_EQ(stored(QStringLiteral("Gys\\GYSZJ.RVL"), partners::kSupplierFundsItem, Key(5)), funds);
    EXPECT_EQ(stored(QStringLiteral("gys\\GysZj.RVL"), partners::kSupplierFundsItem, Key(5)), funds);
}

TEST_F(SupplierE2ETest, TwoCardsAddingAtOnceGiveTwoSuppliers)
{
    suppliers(4);
    WatchedApi second(other.api);
    Gysxx first, late;
    newCard(late, QStringLiteral("兰州宾馆用品"));
    newCard(first, QStringLiteral("甘肃贸易公司"));
    ASSERT_EQ(late.khbh()->text(), Key(5));
    // Both numberings run before either index write: the first card's whole
    // save runs on the other connection just before the late card's claim.
    api.beforeReplace = [&] {
        // The second connection has no hook set, so the first card's save does not run into this
        // one. The api must be bound again before returning, or the late card would finish its
        // save on the other connection.
        SetProtocol(&second);
        first.bc_cmd_Click();
        SetProtocol(&api);
    };
    // The late card goes for 000005, finds it just taken, moves to 000006 and says so before it
    // reports success. The first card's message comes ahead of both, because its save ends inside
    // the hook.
    late.bc_cmd_Click();

    EXPECT_EQ(first.khbh()->text(), Key(5));
    EXPECT_EQ(late.khbh()->text(), Key(6));
    EXPECT_EQ(seams().sink.messageTexts(),
              (QStringList{QStringLiteral("记录保存成功！"), QStringLiteral("编号已经调整为：000006"),
                           QStringLiteral("记录保存成功！")}));
    EXPECT_EQ(tavo::GetTagValue(stored(kSupplierDb, partners::kSupplierItem, Key(5)), QStringLiteral("名称")),
              QStringLiteral("甘肃贸易公司"));
    EXPECT_EQ(tavo::GetTagValue(stored(kIndex, partners::kSupplierItem, Key(5)), QStringLiteral("名称")),
              QStringLiteral("甘肃贸易公司"));
    EXPECT_EQ(tavo::GetTagValue(stored(kFunds, partners::kSupplierFundsItem, Key(5)), QStringLiteral("名称")),
              QStringLiteral("甘肃贸易公司"));
    EXPECT_EQ(tavo::GetTagValue(stored(kSupplierDb, partners::kSupplierItem, Key(6)), QStringLiteral("名称")),
              QStringLiteral("兰州宾馆用品"));
    EXPECT_EQ(tavo::GetTagValue(stored(kFunds, partners::kSupplierFundsItem, Key(6)), QStringLiteral("名称")),
              QStringLiteral("兰州宾馆用品"));
}

TEST_F(SupplierE2ETest, ATimedOutProbeStopsTheSaveAndAFullRangeRefusesAdding)
{
    suppliers(4);
    Gysxx card;
    newCard(card, QStringLiteral("甘肃贸易公司"));
    api.reads = 0;
    // Counted from the reset above, after newCard has done its numbering, so it is the save's own
    // second read that fails. A probe without an answer must not pass for a free number, or the
    // save could write over a supplier it failed to see.
    api.failRead = 2;
    card.bc_cmd_Click();
    EXPECT_EQ(seams().sink.messageTexts(), QStringList{QStringLiteral("记录保存失败！")});
    EXPECT_TRUE(card.isVisible());
    // The card keeps its mode and its text, so the same card can be saved again below.
    EXPECT_EQ(card.BcTag(), Gysxx::kModeAdd);
    EXPECT_EQ(card.khmc()->text(), QStringLiteral("甘肃贸易公司"));
    EXPECT_TRUE(stored(kIndex, partners::kSupplierItem, Key(5)).contains(tavo::protocol::kErrorMark));

    api.failRead = 0;
    api.allInUse = true;
    seams().sink.calls.clear();
    card.bc_cmd_Click();
    EXPECT_EQ(seams().sink.messageTexts(), QStringList{QStringLiteral("供应商编号已用完")});
    EXPECT_TRUE(card.isVisible());
    api.allInUse = false;
    EXPECT_TRUE(stored(QStringLiteral("Gys\\Gys020.RVL"), partners::kSupplierItem, QStringLiteral("020000"))
                    .contains(tavo::protocol::kErrorMark));
    EXPECT_TRUE(stored(kSupplierDb, partners::kSupplierItem, Key(5)).contains(tavo::protocol::kErrorMark));
}

TEST_F(SupplierE2ETest, AnEditedNumberNeverOverwritesAnotherSupplier)
{
    suppliers(4);
    const QString record2 = stored(kSupplierDb, partners::kSupplierItem, Key(2));
    const QString record3 = stored(kSupplierDb, partners::kSupplierItem, Key(3));
    const QString index3 = stored(kIndex, partners::kSupplierItem, Key(3));
    Gysxx card;
    card.Fill(record2);
    card.SetBcTag(Gysxx::kModeModify);
    card.show();
    card.khbh()->setText(Key(3));
    card.bc_cmd_Click();
    EXPECT_EQ(seams().sink.messageTexts(), QStringList{QStringLiteral("编号已经存在，不能保存")});
    EXPECT_TRUE(card.isVisible());
    EXPECT_EQ(stored(kSupplierDb, partners::kSupplierItem, Key(2)), record2);
    EXPECT_EQ(stored(kSupplierDb, partners::kSupplierItem, Key(3)), record3);
    EXPECT_EQ(stored(kIndex, partners::kSupplierItem, Key(3)), index3);
    // With no funds seeded, the error mark shows that the refused save made no funds record for
    // supplier 3 either.
    EXPECT_TRUE(stored(kFunds, partners::kSupplierFundsItem, Key(3)).contains(tavo::protocol::kErrorMark));

    seams().sink.calls.clear();
    // 000007 is free, and an edited number need not be the next one. The save puts supplier 2's
    // data under 000007 with 编号 rewritten to match, and record 2 stays as it was: changing the
    // number makes a copy, not a move.
    card.khbh()->setText(Key(7));
    card.bc_cmd_Click();
    EXPECT_EQ(seams().sink.messageTexts(), QStringList{QStringLiteral("记录保存成功！")});
    EXPECT_EQ(tavo::GetTagValue(stored(kSupplierDb, partners::kSupplierItem, Key(7)), QStringLiteral("名称")),
              QStringLiteral("供应商号2"));
    EXPECT_EQ(tavo::GetTagValue(stored(kSupplierDb, partners::kSupplierItem, Key(7)), QStringLiteral("编号")), Key(7));
    EXPECT_EQ(tavo::GetTagValue(stored(kIndex, partners::kSupplierItem, Key(7)), QStringLiteral("名称")),
              QStringLiteral("供应商号2"));
    EXPECT_EQ(stored(kSupplierDb, partners::kSupplierItem, Key(2)), record2);
}
