// The suppliers' rules over the in-memory store: where the records live, the
// numbering, how the three records are built and saved so that no supplier
// is ever replaced, and the credit and product blocks.
#include "client/common/rules/SettledWrite.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/partners/rules/Supplier.h"
#include "client/partners/rules/SupplierCredit.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/TestWriteKeeper.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::partners;
namespace cmd = tavo::protocol::cmd;

namespace {

const QString kIndex = QStringLiteral("Gys\\Gys.RVL");

const QString kFunds = QStringLiteral("Gys\\gyszj.rvl");
const QString kTimeout = QStringLiteral("<ERROR>命令响应超时</ERROR>");

QString Key(int n)
{
    return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
}

class SupplierTest : public ::testing::Test {
protected:
    SupplierTest() { SetParaTexts(&paras); }
    ~SupplierTest() override { SetParaTexts(nullptr); }

    // Suppliers first..last in their databases and the index.
    void suppliers(int first, int last)
    {
        QHash<QString, QList<QPair<QString, QString>>> byDatabase;
        QList<QPair<QString, QString>> index;
        for (int n = first; n <= last; ++n) {
            const QString name = QStringLiteral("供应商号%1").arg(n);
            byDatabase[SupplierDatabase(Key(n))].append(
                {Key(n), QStringLiteral("<编号>%1</编号>\r\n<名称>%2</名称>").arg(Key(n), name)});
            index.append({Key(n), QStringLiteral("<名称>%1</名称>").arg(name)});
        }
        for (auto it = byDatabase.cbegin(); it != byDatabase.cend(); ++it)
            store.putItem(it.key(), kSupplierItem, it.value());
        store.putItem(kIndex, kSupplierItem, index);
    }
    QString stored(const QString& database, const QString& item, const QString& key) const
    {
        // As the store keeps it, without the line ends around the value.
        return store.record(database, item, key).value_or(QStringLiteral("(none)")).trimmed();
    }
    static SupplierFields card(const QString& name)
    {
        return {{QStringLiteral("名称"), name},
                {QStringLiteral("简码"), QStringLiteral("GSMY")},
                {QStringLiteral("电话"), QStringLiteral("0931-1")},
                {kSupplierCreditTag, QStringLiteral("<信用等级>甲级</信用等级>")}};
    }

    ParameterTextMap paras;
    FakeRvlStore store;
    MemoryLoginState login;
};

}  // namespace

TEST_F(SupplierTest, NumbersAreSixDigitsAndNameTheirThousandsDatabase)
{
    for (const char* good : {"000001", "019999", "123456"})
        EXPECT_TRUE(IsSupplierNumber(QString::fromLatin1(good))) << good;
    for (const QString& bad : {QStringLiteral("00012A"), QStringLiteral("12345"), QStringLiteral("1234567"),
                               QStringLiteral("..\\001"), QStringLiteral(" 00001"), QStringLiteral("００００１２"),
                               QString()})
        EXPECT_FALSE(IsSupplierNumber(bad)) << bad.toStdString();
    EXPECT_EQ(SupplierDatabase(QStringLiteral("001234")), QStringLiteral("Gys\\Gys001.RVL"));
    EXPECT_EQ(SupplierDatabaseAt(0), QStringLiteral("Gys\\Gys000.RVL"));
    EXPECT_EQ(SupplierDatabaseAt(19), QStringLiteral("Gys\\Gys019.RVL"));
    EXPECT_EQ(SupplierIndexDatabase(), kIndex);
    EXPECT_EQ(SupplierFundsDatabase().toLower(), SupplierFundsReadDatabase().toLower());
}

TEST_F(SupplierTest, TheNextNumberIsTheFirstFreeOneWithinFifteenReads)
{
    struct Case {
        int inUse;
        const char* next;
    };
    for (const Case& c : {Case{0, "000001"}, Case{7, "000008"}, Case{123, "000124"}, Case{1000, "001001"}}) {
        store.removeDatabase(kIndex);
        if (c.inUse > 0)
            suppliers(1, c.inUse);
        store.clearRequests();
        const FreeNumber free = LastGysNum(store);
        EXPECT_EQ(free.outcome, FreeNumber::Outcome::Found) << c.inUse;
        EXPECT_EQ(free.number, QString::fromLatin1(c.next)) << c.inUse;
        EXPECT_LE(store.requestCount(cmd::kReadRecord), 15) << c.inUse;
    }
}

TEST_F(SupplierTest, AFailedProbeOrAFullRangeGivesNoNumber)
{
    suppliers(1, 3);
    store.scriptReply(cmd::kReadRecord, kTimeout);
    EXPECT_EQ(LastGysNum(store).outcome, FreeNumber::Outcome::Failed);

    // Every number answers as taken: 020000 itself is never handed out.
    store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kDatabase) == kIndex)
            return QStringLiteral("<%1><名称>某</名称></%1>").arg(r.arg(tavo::protocol::arg::kKey));
        return std::nullopt;
    };
    EXPECT_EQ(LastGysNum(store).outcome, FreeNumber::Outcome::Exhausted);
    EXPECT_EQ(AddSupplier(store, login, card(QStringLiteral("甘肃贸易公司"))).outcome,
              SupplierSave::Outcome::Exhausted);
    store.interceptor = nullptr;
    EXPECT_FALSE(store.record(SupplierDatabase(QStringLiteral("020000")), kSupplierItem, QStringLiteral("020000")));
}

TEST_F(SupplierTest, ARecordGetsTheCardsTagsInOrderAndKeepsWhatItHeld)
{
    SupplierFields fields{{QStringLiteral("编号"), QStringLiteral("000005")},
                          {QStringLiteral("名称"), QStringLiteral("A<B>公司")},
                          {QStringLiteral("建立日期"), QStringLiteral("2027-3-5")},
                          {QStringLiteral("电话"), QString()},
                          {kSupplierCreditTag, QStringLiteral("<信用等级>甲级</信用等级>")}};
    const QString fresh = BuildSupplierRecord(QString(), fields);
    EXPECT_EQ(tavo::GetTagValue(fresh, QStringLiteral("名称")), QStringLiteral("A＜B＞公司"));
    EXPECT_EQ(tavo::GetTagValue(fresh, QStringLiteral("建立日期")), QStringLiteral("2027-03-05"));
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(fresh, kSupplierCreditTag), QStringLiteral("信用等级")),
              QStringLiteral("甲级"));
    EXPECT_FALSE(fresh.contains(QStringLiteral("<电话>")));
    EXPECT_LT(fresh.indexOf(QStringLiteral("<编号>")), fresh.indexOf(QStringLiteral("<名称>")));
    EXPECT_LT(fresh.indexOf(QStringLiteral("<建立日期>")), fresh.indexOf(QStringLiteral("<供应商资信>")));

    // A stored record keeps its own order and tags the card does not know;
    // an emptied block leaves its tag out; a verdict's text it holds is data.
    const QString stored = QStringLiteral("<电话>1</电话>\r\n<名称>旧</名称>\r\n<供应商资信><信用等级>乙</信用等级>"
                                          "</供应商资信>\r\n<结算方式>月结</结算方式>");
    fields.insert(kSupplierCreditTag, QString());
    const QString kept = BuildSupplierRecord(stored, fields);
    EXPECT_LT(kept.indexOf(QStringLiteral("<名称>")), kept.indexOf(QStringLiteral("<结算方式>")));
    EXPECT_EQ(tavo::GetTagValue(kept, QStringLiteral("结算方式")), QStringLiteral("月结"));
    EXPECT_FALSE(kept.contains(QStringLiteral("<电话>")));
    EXPECT_FALSE(kept.contains(kSupplierCreditTag));
    const QString marked = BuildSupplierRecord(QStringLiteral("<结算方式><SUCCESS>月结</SUCCESS></结算方式>"), fields);
    EXPECT_EQ(tavo::GetTagValue(marked, QStringLiteral("结算方式")), QStringLiteral("<SUCCESS>月结</SUCCESS>"));

    EXPECT_EQ(BuildSupplierFundsRecord(fields), QStringLiteral("<名称>A＜B＞公司</名称>"));
}

TEST_F(SupplierTest, AddingStoresTheThreeRecordsUnderTheNextNumber)
{
    suppliers(1, 4);
    const SupplierSave saved = AddSupplier(store, login, card(QStringLiteral("甘肃贸易公司")));
    ASSERT_EQ(saved.outcome, SupplierSave::Outcome::Saved);
    EXPECT_EQ(saved.key, QStringLiteral("000005"));
    const QString record = stored(QStringLiteral("Gys\\Gys000.RVL"), kSupplierItem, saved.key);
    EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("编号")), QStringLiteral("000005"));
    EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("电话")), QStringLiteral("0931-1"));
    EXPECT_EQ(stored(kIndex, kSupplierItem, saved.key), QStringLiteral("<名称>甘肃贸易公司</名称>\r\n<简码>GSMY</简码>"));
    EXPECT_EQ(stored(kFunds, kSupplierFundsItem, saved.key),
              QStringLiteral("<名称>甘肃贸易公司</名称>\r\n<供应商资信><信用等级>甲级</信用等级></供应商资信>"));
    EXPECT_TRUE(login.log().isEmpty());
}

TEST_F(SupplierTest, ASupplierStoredWithoutItsIndexEntryIsNeverReplaced)
{
    suppliers(1, 4);
    const QString orphan = QStringLiteral("<编号>000005</编号>\r\n<名称>早年的供应商</名称>");
    store.putItem(QStringLiteral("Gys\\Gys000.RVL"), QStringLiteral("其他"), {});
    ASSERT_EQ(store.WriteRecord(QStringLiteral("Gys\\Gys000.RVL"), kSupplierItem, QStringLiteral("000005"), orphan), 0);

    const SupplierSave saved = AddSupplier(store, login, card(QStringLiteral("甘肃贸易公司")));
    ASSERT_EQ(saved.outcome, SupplierSave::Outcome::Saved);
    EXPECT_EQ(saved.key, QStringLiteral("000006"));
    EXPECT_EQ(stored(QStringLiteral("Gys\\Gys000.RVL"), kSupplierItem, QStringLiteral("000005")), orphan);
    EXPECT_EQ(tavo::GetTagValue(stored(kIndex, kSupplierItem, QStringLiteral("000005")), QStringLiteral("名称")),
              QStringLiteral("早年的供应商"));
}

TEST_F(SupplierTest, AnAddWhoseWritesFailKeepsItsNumberForTheNextTry)
{
    suppliers(1, 4);
    // Both tries of the supplier record are refused.
    store.scriptReply(cmd::kSetRecord, QStringLiteral("<ERROR>数据库操作错误</ERROR>"), 2);
    const SupplierSave failed = AddSupplier(store, login, card(QStringLiteral("甘肃贸易公司")));
    EXPECT_EQ(failed.outcome, SupplierSave::Outcome::Failed);
    EXPECT_EQ(failed.key, QStringLiteral("000005"));
    EXPECT_FALSE(store.record(QStringLiteral("Gys\\Gys000.RVL"), kSupplierItem, QStringLiteral("000005")));

    const SupplierSave again = AddSupplier(store, login, card(QStringLiteral("甘肃贸易公司")), failed.key);
    EXPECT_EQ(again.outcome, SupplierSave::Outcome::Saved);
    EXPECT_EQ(again.key, QStringLiteral("000005"));
    EXPECT_FALSE(store.record(kIndex, kSupplierItem, QStringLiteral("000006")));
    EXPECT_TRUE(store.record(QStringLiteral("Gys\\Gys000.RVL"), kSupplierItem, QStringLiteral("000005")));
    EXPECT_TRUE(store.record(kFunds, kSupplierFundsItem, QStringLiteral("000005")));
}

// An index claim without an answer that could not be read back: kept by the
// workstation's keeper with the supplier and funds records that were to
// follow it, and the next add (a card opened after the program started
// again) finds it stored, makes that supplier whole from the keeper under
// its number and tells it; never taken for the add in silence (the card
// asks the clerk before an equal supplier), the add then claims the next
// number. What was kept for the first goes.
TEST_F(SupplierTest, AnAddWhoseClaimCouldNotBeConfirmedIsMadeWholeAndToldByTheNextAdd)
{
    const SettleTiming timing = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    suppliers(1, 4);
    {
        UnconfirmedWrites card1(SupplierCardScope());
        store.loseAndRefuseNext(cmd::kReplaceRecord, WriteSettleTiming().reads);
        const SupplierSave first = AddSupplier(store, login, card(QStringLiteral("甘肃贸易公司")), QString(), &card1);
        EXPECT_EQ(first.outcome, SupplierSave::Outcome::Unconfirmed);
        EXPECT_EQ(first.key, QString());
        EXPECT_FALSE(store.record(QStringLiteral("Gys\\Gys000.RVL"), kSupplierItem, QStringLiteral("000005")));
        store.interceptor = nullptr;
        const QList<UnconfirmedWrites::Entry> later = card1.laterWrites(kIndex, kSupplierItem, QStringLiteral("000005"));
        ASSERT_EQ(later.size(), 2);
        for (const UnconfirmedWrites::Entry& write : later)
            EXPECT_EQ(tavo::GetTagValue(write.value.value_or(QString()), QStringLiteral("名称")),
                      QStringLiteral("甘肃贸易公司"));
    }
    test::RestartTestKeeper();

    UnconfirmedWrites card2(SupplierCardScope());
    const SupplierSave again = AddSupplier(store, login, card(QStringLiteral("甘肃贸易公司")), QString(), &card2);
    EXPECT_EQ(again.outcome, SupplierSave::Outcome::Saved);
    ASSERT_TRUE(again.earlier.has_value());
    EXPECT_EQ(again.earlier->record, QStringLiteral("供应商 000005 甘肃贸易公司"));
    EXPECT_TRUE(again.earlier->written);
    EXPECT_EQ(again.key, QStringLiteral("000006"));
    EXPECT_TRUE(store.record(QStringLiteral("Gys\\Gys000.RVL"), kSupplierItem, QStringLiteral("000005")));
    EXPECT_TRUE(store.record(kFunds, kSupplierFundsItem, QStringLiteral("000005")));
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 2);
    EXPECT_TRUE(test::TestKeeper().entries().isEmpty());
    WriteSettleTiming() = timing;
}

// 甘肃贸易公司's add left unknown at its index claim, or at its record after
// the claim; then 青海建材公司 added by another card: 甘肃贸易公司 is told
// as stored and its records are made from the keeper under its own index
// entry, and 青海建材公司 gets a number of its own. An index entry and a
// record under one number are always one supplier.
TEST_F(SupplierTest, AnotherSuppliersKeptAddIsMadeWholeUnderItsOwnNumber)
{
    const SettleTiming timing = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    for (const QString& word : {cmd::kReplaceRecord, cmd::kSetRecord}) {
        SCOPED_TRACE(word.toStdString());
        test::NewTestKeeper();
        store.removeDatabase(kIndex);
        store.removeDatabase(QStringLiteral("Gys\\Gys000.RVL"));
        store.removeDatabase(kFunds);
        suppliers(1, 4);
        {
            UnconfirmedWrites card1(SupplierCardScope());
            store.loseAndRefuseNext(word, WriteSettleTiming().reads);
            EXPECT_EQ(AddSupplier(store, login, card(QStringLiteral("甘肃贸易公司")), QString(), &card1).outcome,
                      SupplierSave::Outcome::Unconfirmed);
            store.interceptor = nullptr;
        }
        UnconfirmedWrites card2(SupplierCardScope());
        SupplierFields other = card(QStringLiteral("青海建材公司"));
        other.insert(kSupplierCodeTag, QStringLiteral("QHJC"));
        const SupplierSave saved = AddSupplier(store, login, other, QString(), &card2);
        EXPECT_EQ(saved.outcome, SupplierSave::Outcome::Saved);
        EXPECT_EQ(saved.key, Key(6));
        ASSERT_TRUE(saved.earlier.has_value());
        EXPECT_EQ(saved.earlier->record, QStringLiteral("供应商 000005 甘肃贸易公司"));
        EXPECT_TRUE(saved.earlier->written);
        for (int n : {5, 6}) {
            const QString name = n == 5 ? QStringLiteral("甘肃贸易公司") : QStringLiteral("青海建材公司");
            EXPECT_EQ(tavo::GetTagValue(stored(kIndex, kSupplierItem, Key(n)), kSupplierNameTag), name) << n;
            EXPECT_EQ(tavo::GetTagValue(stored(QStringLiteral("Gys\\Gys000.RVL"), kSupplierItem, Key(n)), kSupplierNameTag),
                      name)
                << n;
            EXPECT_EQ(tavo::GetTagValue(stored(kFunds, kSupplierFundsItem, Key(n)), kSupplierNameTag), name) << n;
        }
        EXPECT_FALSE(store.record(kIndex, kSupplierItem, Key(7)).has_value());
        EXPECT_TRUE(test::TestKeeper().entries().isEmpty());
    }
    WriteSettleTiming() = timing;
}

// Two suppliers of one name and short code, told apart by the rest of the
// card (the town, the products): 甘肃贸易公司 of 兰州 left unknown at its
// index claim, then 甘肃贸易公司 of 天水 added on the same card or after a
// restart. The first is never taken for the second: found stored, it is
// told so and made whole from the keeper (its credit and products) under
// its own number, the second under the next; found not written, it is told
// to be added again and the second takes the number. The same card again
// is never taken for the kept add either: found stored, the first is told
// and made whole, and the card (which asks the clerk before an equal
// supplier is added) stores the second under the next number; found not
// written, it is the card's own to make again, untold.
TEST_F(SupplierTest, AKeptAddFoundStoredIsNeverTakenForTheNextAdd)
{
    const SettleTiming timing = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    const auto supplier = [](const QString& town, const QString& products) {
        SupplierFields fields = card(QStringLiteral("甘肃贸易公司"));
        fields.insert(QStringLiteral("地址"), town);
        fields.insert(kSupplierProductTag, QStringLiteral("<产品信息>%1</产品信息>").arg(products));
        return fields;
    };
    const SupplierFields lanzhou = supplier(QStringLiteral("兰州"), QStringLiteral("水果"));
    const SupplierFields tianshui = supplier(QStringLiteral("天水"), QStringLiteral("蔬菜"));
    struct Case {
        const char* name;
        bool landed;     // the first add's claim reached the server
        bool restart;    // the second add after the program started again
        bool same;       // the second add is the first one's card again
        std::optional<EarlierAdd> earlier;
        const char* key; // the second add's number
        QStringList towns;  // what 000005 and 000006 hold
    };
    const Case cases[] = {
        {"another supplier, the first stored, the same card", true, false, false,
         EarlierAdd{Key(5), {}, QStringLiteral("供应商 000005 甘肃贸易公司"), true}, "000006", {"兰州", "天水"}},
        {"another supplier, the first stored, after a restart", true, true, false,
         EarlierAdd{Key(5), {}, QStringLiteral("供应商 000005 甘肃贸易公司"), true}, "000006", {"兰州", "天水"}},
        {"another supplier, the first not written", false, true, false,
         EarlierAdd{Key(5), {}, QStringLiteral("供应商 000005 甘肃贸易公司"), false}, "000005", {"天水", ""}},
        {"the same supplier again, after a restart", true, true, true,
         EarlierAdd{Key(5), {}, QStringLiteral("供应商 000005 甘肃贸易公司"), true}, "000006", {"兰州", "兰州"}},
        {"the same supplier again, the first not written", false, false, true, std::nullopt, "000005", {"兰州", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::NewTestKeeper();
        for (const QString& db : {kIndex, QStringLiteral("Gys\\Gys000.RVL"), kFunds})
            store.removeDatabase(db);
        suppliers(1, 4);
        auto card1 = std::make_unique<UnconfirmedWrites>(SupplierCardScope());
        int refused = -1;
        if (c.landed) {
            store.loseAndRefuseNext(cmd::kReplaceRecord, WriteSettleTiming().reads);
        } else {
            // The claim refused before it reached the store, and the reads after it.
            store.interceptor = [&refused](const FakeRvlStore::Request& r) -> std::optional<QString> {
                if (refused < 0 && r.command == cmd::kReplaceRecord)
                    refused = WriteSettleTiming().reads + 1;
                if (refused > 0) {
                    --refused;
                    return kTimeout;
                }
                return std::nullopt;
            };
        }
        ASSERT_EQ(AddSupplier(store, login, lanzhou, QString(), card1.get()).outcome, SupplierSave::Outcome::Unconfirmed);
        store.interceptor = nullptr;
        if (c.restart) {
            card1.reset();
            test::RestartTestKeeper();
            card1 = std::make_unique<UnconfirmedWrites>(SupplierCardScope());
        }
        const SupplierSave saved = AddSupplier(store, login, c.same ? lanzhou : tianshui, QString(), card1.get());
        EXPECT_EQ(saved.outcome, SupplierSave::Outcome::Saved);
        EXPECT_EQ(saved.key, QString::fromLatin1(c.key));
        ASSERT_EQ(saved.earlier.has_value(), c.earlier.has_value());
        if (c.earlier) {
            EXPECT_EQ(saved.earlier->key, c.earlier->key);
            EXPECT_EQ(saved.earlier->record, c.earlier->record);
            EXPECT_EQ(saved.earlier->written, c.earlier->written);
        }
        for (int n : {5, 6}) {
            const QString town = c.towns.at(n - 5);
            const QString record = stored(QStringLiteral("Gys\\Gys000.RVL"), kSupplierItem, Key(n));
            EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("地址")), town) << n;
            // Each supplier with its own products, in its record and its funds.
            const QString products = town.isEmpty() ? QString() : town == QStringLiteral("兰州") ? QStringLiteral("水果")
                                                                                                 : QStringLiteral("蔬菜");
            EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("产品信息")), products) << n;
            EXPECT_EQ(tavo::GetTagValue(stored(kFunds, kSupplierFundsItem, Key(n)), QStringLiteral("产品信息")),
                      products)
                << n;
            EXPECT_EQ(store.record(kIndex, kSupplierItem, Key(n)).has_value(), !town.isEmpty()) << n;
        }
        EXPECT_TRUE(test::TestKeeper().entries().isEmpty());
    }
    WriteSettleTiming() = timing;
}

// A keeper file written by another account may name any place in a later
// write of a kept add: only the add's own records (its supplier record and
// funds, under its own number) are ever written from it; an entry naming
// another database, item or number is dropped and logged, never written.
TEST_F(SupplierTest, AKeptAddsLaterWritesGoOnlyIntoItsOwnRecords)
{
    const SettleTiming timing = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    suppliers(1, 4);
    UnconfirmedWrites card1(SupplierCardScope());
    store.loseAndRefuseNext(cmd::kReplaceRecord, WriteSettleTiming().reads);
    ASSERT_EQ(AddSupplier(store, login, card(QStringLiteral("甘肃贸易公司")), QString(), &card1).outcome,
              SupplierSave::Outcome::Unconfirmed);
    store.interceptor = nullptr;
    const QString planted = QStringLiteral("<姓名>1</姓名>\r\n<权限>用户管理</权限>");
    card1.keepLater({QStringLiteral("USER.RVL"), QStringLiteral("操作员定义"), QStringLiteral("1"), planted, QString()},
                    kIndex, kSupplierItem, Key(5));
    card1.keepLater({QStringLiteral("Gys\\Gys000.RVL"), kSupplierItem, Key(1), planted, QString()}, kIndex,
                    kSupplierItem, Key(5));
    test::RestartTestKeeper();

    UnconfirmedWrites card2(SupplierCardScope());
    SupplierFields other = card(QStringLiteral("青海建材公司"));
    other.insert(kSupplierCodeTag, QStringLiteral("QHJC"));
    const SupplierSave saved = AddSupplier(store, login, other, QString(), &card2);
    EXPECT_EQ(saved.outcome, SupplierSave::Outcome::Saved);
    ASSERT_TRUE(saved.earlier.has_value());
    EXPECT_TRUE(saved.earlier->written);
    EXPECT_FALSE(store.record(QStringLiteral("USER.RVL"), QStringLiteral("操作员定义"), QStringLiteral("1")).has_value());
    EXPECT_EQ(tavo::GetTagValue(stored(QStringLiteral("Gys\\Gys000.RVL"), kSupplierItem, Key(1)), kSupplierNameTag),
              QStringLiteral("供应商号1"));
    // The kept supplier's own records are made all the same.
    EXPECT_EQ(tavo::GetTagValue(stored(QStringLiteral("Gys\\Gys000.RVL"), kSupplierItem, Key(5)), kSupplierNameTag),
              QStringLiteral("甘肃贸易公司"));
    EXPECT_TRUE(store.record(kFunds, kSupplierFundsItem, Key(5)).has_value());
    QStringList dropped;
    for (const auto& record : login.log())
        if (record.content == kDroppedLaterWriteLog)
            dropped.append(record.remark);
    EXPECT_EQ(dropped, (QStringList{QStringLiteral("USER.RVL,操作员定义,1"),
                                    QStringLiteral("Gys\\Gys000.RVL,供应商记录,000001")}));
    EXPECT_TRUE(test::TestKeeper().entries().isEmpty());
    WriteSettleTiming() = timing;
}

// A record after the index claim not written: the add is kept with its
// records, so that the next add after a restart completes that supplier
// under its number from the keeper and tells it (the card asks the clerk
// before an equal supplier is added); the add then claims the next number.
TEST_F(SupplierTest, AnAddWhoseRecordCouldNotBeWrittenIsCompletedAfterARestart)
{
    const SettleTiming timing = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    suppliers(1, 4);
    {
        UnconfirmedWrites card1(SupplierCardScope());
        // Both tries of the record refused: known not written, the claim stands.
        store.scriptReply(cmd::kSetRecord, QStringLiteral("<ERROR>数据库操作错误</ERROR>"), 2);
        const SupplierSave first = AddSupplier(store, login, card(QStringLiteral("甘肃贸易公司")), QString(), &card1);
        EXPECT_EQ(first.outcome, SupplierSave::Outcome::Failed);
        EXPECT_EQ(first.key, Key(5));
    }
    test::RestartTestKeeper();
    UnconfirmedWrites card2(SupplierCardScope());
    const SupplierSave again = AddSupplier(store, login, card(QStringLiteral("甘肃贸易公司")), QString(), &card2);
    EXPECT_EQ(again.outcome, SupplierSave::Outcome::Saved);
    EXPECT_EQ(again.key, Key(6));
    ASSERT_TRUE(again.earlier.has_value());
    EXPECT_EQ(again.earlier->key, Key(5));
    EXPECT_TRUE(again.earlier->written);
    EXPECT_EQ(tavo::GetTagValue(stored(QStringLiteral("Gys\\Gys000.RVL"), kSupplierItem, Key(5)), kSupplierNameTag),
              QStringLiteral("甘肃贸易公司"));
    EXPECT_TRUE(store.record(kFunds, kSupplierFundsItem, Key(5)).has_value());
    EXPECT_TRUE(test::TestKeeper().entries().isEmpty());
    WriteSettleTiming() = timing;
}

// An edited number whose kept claim holds another supplier's entry: that
// supplier is made whole from the keeper and told as stored; this card's
// number is in use, and nothing of it is written over the other.
TEST_F(SupplierTest, AnEditedNumberWhoseKeptClaimHoldsAnotherSupplierIsInUse)
{
    const SettleTiming timing = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    suppliers(1, 4);
    UnconfirmedWrites pending(SupplierCardScope());
    store.loseAndRefuseNext(cmd::kReplaceRecord, WriteSettleTiming().reads);
    EXPECT_EQ(ModifySupplier(store, login, card(QStringLiteral("分出的公司")), Key(1500), Key(2), &pending).outcome,
              SupplierSave::Outcome::Unconfirmed);
    store.interceptor = nullptr;
    const SupplierSave other = ModifySupplier(store, login, card(QStringLiteral("另一家公司")), Key(1500), Key(3), &pending);
    EXPECT_EQ(other.outcome, SupplierSave::Outcome::NumberInUse);
    ASSERT_TRUE(other.earlier.has_value());
    EXPECT_EQ(other.earlier->record, QStringLiteral("供应商 001500 分出的公司"));
    EXPECT_EQ(tavo::GetTagValue(stored(QStringLiteral("Gys\\Gys001.RVL"), kSupplierItem, Key(1500)), kSupplierNameTag),
              QStringLiteral("分出的公司"));
    EXPECT_EQ(tavo::GetTagValue(stored(kFunds, kSupplierFundsItem, Key(1500)), kSupplierNameTag),
              QStringLiteral("分出的公司"));
    EXPECT_TRUE(test::TestKeeper().entries().isEmpty());

    // The same card's edit found stored under its own entry is never taken
    // for this save either: made whole and told, the number is in use (the
    // card asks the clerk before an equal supplier is saved).
    store.loseAndRefuseNext(cmd::kReplaceRecord, WriteSettleTiming().reads);
    EXPECT_EQ(ModifySupplier(store, login, card(QStringLiteral("再分出的公司")), Key(1501), Key(2), &pending).outcome,
              SupplierSave::Outcome::Unconfirmed);
    store.interceptor = nullptr;
    const SupplierSave again = ModifySupplier(store, login, card(QStringLiteral("再分出的公司")), Key(1501), Key(2), &pending);
    EXPECT_EQ(again.outcome, SupplierSave::Outcome::NumberInUse);
    ASSERT_TRUE(again.earlier.has_value());
    EXPECT_EQ(again.earlier->record, QStringLiteral("供应商 001501 再分出的公司"));
    EXPECT_EQ(tavo::GetTagValue(stored(QStringLiteral("Gys\\Gys001.RVL"), kSupplierItem, Key(1501)), kSupplierNameTag),
              QStringLiteral("再分出的公司"));
    EXPECT_TRUE(test::TestKeeper().entries().isEmpty());
    WriteSettleTiming() = timing;
}

TEST_F(SupplierTest, AnEditedNumberIsStoredOnlyWhenItIsFree)
{
    suppliers(1, 4);
    const QString before2 = stored(QStringLiteral("Gys\\Gys000.RVL"), kSupplierItem, Key(2));
    const QString before3 = stored(QStringLiteral("Gys\\Gys000.RVL"), kSupplierItem, Key(3));
    const QString index3 = stored(kIndex, kSupplierItem, Key(3));

    store.clearRequests();
    EXPECT_EQ(ModifySupplier(store, login, card(QStringLiteral("改名的公司")), Key(3), Key(2)).outcome,
              SupplierSave::Outcome::NumberInUse);
    EXPECT_EQ(store.requestCount(cmd::kSetRecord) + store.requestCount(cmd::kReplaceRecord), 0);
    EXPECT_EQ(stored(QStringLiteral("Gys\\Gys000.RVL"), kSupplierItem, Key(3)), before3);
    EXPECT_EQ(stored(kIndex, kSupplierItem, Key(3)), index3);

    const SupplierSave further = ModifySupplier(store, login, card(QStringLiteral("分出的公司")), Key(1500), Key(2));
    EXPECT_EQ(further.outcome, SupplierSave::Outcome::Saved);
    EXPECT_EQ(tavo::GetTagValue(stored(QStringLiteral("Gys\\Gys001.RVL"), kSupplierItem, Key(1500)),
                                QStringLiteral("名称")),
              QStringLiteral("分出的公司"));
    EXPECT_EQ(stored(QStringLiteral("Gys\\Gys000.RVL"), kSupplierItem, Key(2)), before2);

    // A read that fails saves nothing.
    store.clearRequests();
    store.scriptReply(cmd::kReadRecord, kTimeout);
    EXPECT_EQ(ModifySupplier(store, login, card(QStringLiteral("又改名的公司")), Key(2), Key(2)).outcome,
              SupplierSave::Outcome::Failed);
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 0);
    EXPECT_EQ(stored(QStringLiteral("Gys\\Gys000.RVL"), kSupplierItem, Key(2)), before2);
}

TEST_F(SupplierTest, TheCreditBlockHoldsOnlyTheFilledFieldsInItsOrder)
{
    struct Case {
        QHash<QString, QString> values;
        QString block;
    };
    const Case cases[] = {
        {{{QStringLiteral("信用等级"), QStringLiteral("甲级")}, {QStringLiteral("发货控制额度"), QStringLiteral("5000")}},
         QStringLiteral("<信用等级>甲级</信用等级>\r\n<发货控制额度>5000</发货控制额度>")},
        {{{QStringLiteral("结账余额"), QStringLiteral("1")}, {QStringLiteral("信用等级"), QStringLiteral("<乙>")}},
         QStringLiteral("<信用等级>＜乙＞</信用等级>\r\n<结账余额>1</结账余额>")},
        {{}, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildCreditBlock(c.values), c.block);
    EXPECT_EQ(BuildProductBlock(QStringLiteral("钢材\r\n<木材>")), QStringLiteral("<产品信息>钢材\r\n＜木材＞</产品信息>"));
    EXPECT_EQ(BuildProductBlock(QString()), QString());
}

TEST_F(SupplierTest, QuickPhraseLinesSkipIncompleteEntriesAndStopAtTheFirstMissing)
{
    const QString category = QStringLiteral(
        "<记录01><编号>07</编号><内容>乙等</内容><快捷键>Y</快捷键></记录01>\r\n"
        "<记录02><内容>无号</内容></记录02>\r\n"
        "<记录03><编号>09</编号><内容>丙等</内容><快捷键> </快捷键></记录03>\r\n"
        "<记录05><编号>11</编号><内容>丁等</内容></记录05>\r\n");
    EXPECT_EQ(QuickPhraseLines(category), (QStringList{QStringLiteral("乙等,07,Y"), QStringLiteral("丙等,09,")}));
    EXPECT_TRUE(QuickPhraseLines(QStringLiteral("<ERROR>数据库不存在</ERROR>")).isEmpty());
}

// What makes two suppliers the same for a clerk leaves the short code out,
// as a customer's does (the card proposes it from the name): two differing
// only in it are equal; another name is another supplier.
TEST(SupplierEqual, TwoSuppliersDifferingOnlyInTheirShortCodeAreEqual)
{
    const auto equalOf = [](const QString& name, const QString& code) {
        const SupplierFields fields{{kSupplierNameTag, name},
                                    {kSupplierCodeTag, code},
                                    {kSupplierCreditTag, QStringLiteral("<信用等级>A</信用等级>")}};
        return AddEqual(SupplierAddKind(), AddRetryDigest(SupplierAddKind(), BuildSupplierRecord(QString(), fields)));
    };
    const QString told = equalOf(QStringLiteral("甘肃贸易公司"), QStringLiteral("GSMY"));
    EXPECT_EQ(equalOf(QStringLiteral("甘肃贸易公司"), QStringLiteral("GS")), told);
    EXPECT_EQ(equalOf(QStringLiteral("甘肃贸易公司"), QString()), told);
    EXPECT_NE(equalOf(QStringLiteral("青海建材公司"), QStringLiteral("GSMY")), told);
}
