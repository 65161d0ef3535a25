// The customers' and suppliers' windows when a read they decide on gets no
// answer: the request refused, or its reply lost after the store served it.
// Opening a card, the credit dialog and the look-ups of similar names tell
// the failure; no card opens on a record it could not read (its save would
// write the empty card over it), and no look-up says there is nothing
// similar. A record whose values hold a verdict's text opens as stored.
#include "client/common/rules/RecentList.h"
#include "client/partners/rules/GroupCustomer.h"
#include "client/partners/rules/Supplier.h"
#include "client/partners/rules/SupplyInfo.h"
#include "client/partners/ui/Gyszx.h"
#include "client/partners/ui/Gysmain.h"
#include "client/partners/ui/Gysxx.h"
#include "client/partners/ui/Gyxxmain.h"
#include "client/partners/ui/Gyxxxx.h"
#include "client/partners/ui/khxxmain.h"
#include "client/partners/ui/khxxxx.h"
#include "client/widgets/FlexGrid.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/client/partners/ui/PartnersTestSupport.h"
#include "tests/support/FakeRvlStore.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>
#include <memory>

using namespace hostra;
using namespace hostra::test;
namespace cmd = tavo::protocol::cmd;

namespace {

const QString kCustomers = QStringLiteral("tdxx\\TdxxDB.Rvl");
const QString kSupplierDb = QStringLiteral("Gys\\Gys000.RVL");
const QString kSupplierIndex = QStringLiteral("Gys\\Gys.RVL");
const QString kFunds = QStringLiteral("Gys\\GysZj.RVL");
const QString kSept = QStringLiteral("Gyxx\\27\\2709.RVL");
const QString kSupplyItem = QStringLiteral("供应信息记录");
const QString kCustomer = QStringLiteral("93100001");
const QString kSupplier = QStringLiteral("000001");
const QString kEntry = QStringLiteral("2709141005");

class PartnersUnread : public ::testing::Test {
public:
    void SetUp() override
    {
        store.putItem(kCustomers, partners::kCustomerItem,
                      {{kCustomer, CustomerRecord(kCustomer, QStringLiteral("甘肃饭店"), QStringLiteral("<简码>GSFD</简码>"))}});
        store.putItem(kSupplierDb, partners::kSupplierItem,
                      {{kSupplier, QStringLiteral("<编号>000001</编号>\r\n<名称>甘肃贸易公司</名称>")}});
        store.putItem(kSupplierIndex, partners::kSupplierItem,
                      {{kSupplier, QStringLiteral("<名称>甘肃贸易公司</名称><简码>GSMYGS</简码>")}});
        store.putItem(kFunds, partners::kSupplierFundsItem, {{kSupplier, QStringLiteral("<账务余额>99</账务余额>")}});
        store.putItem(kSept, kSupplyItem,
                      {{kEntry, QStringLiteral("<供应信息编号>%1</供应信息编号>\r\n<名称>甘肃果品</名称>").arg(kEntry)}});
    }
    void TearDown() override
    {
        customers.reset();
        suppliers.reset();
        supplies.reset();
    }

    // The next request of that word refused, or served and its reply lost.
    // Limited to one database, the first request there (a read changes
    // nothing, so its reply lost reads as the timeout alone).
    void disturb(const QString& word, bool lost, const QString& database = QString())
    {
        if (!database.isEmpty()) {
            const QString reply = lost ? QStringLiteral("<ERROR>命令响应超时</ERROR>")
                                       : QStringLiteral("<ERROR>无法连接服务器</ERROR>");
            store.interceptor = [this, word, database, reply](const FakeRvlStore::Request& r) -> std::optional<QString> {
                if (r.command != word || r.arg(QStringLiteral("库文件名")).compare(database, Qt::CaseInsensitive) != 0)
                    return std::nullopt;
                store.interceptor = nullptr;
                return reply;
            };
            return;
        }
        if (lost)
            store.scriptReplyAfterServing(word, QStringLiteral("<ERROR>命令响应超时</ERROR>"));
        else
            store.scriptReply(word, QStringLiteral("<ERROR>无法连接服务器</ERROR>"));
    }
    void enter(QWidget* box)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(box, &press);
    }

    FakeRvlStore store;
    PartnersSeams seams{store, QDateTime(QDate(2027, 9, 14), QTime(10, 0))};
    std::unique_ptr<khxxmain> customers;
    std::unique_ptr<Gysmain> suppliers;
    std::unique_ptr<Gyxxmain> supplies;
    // The modal windows that came up, by class, each closed at once.
    QStringList modals;
    ModalWatcher watcher{[this](QWidget* modal) {
        modals.append(QString::fromLatin1(modal->metaObject()->className()));
        modal->hide();
    }};
};

// One read a window decides on: how to reach it, the request it sends, and
// what the operator is told when it gets no answer.
struct UnreadCase {
    const char* name;
    const char* word;
    const char* database;  // the one disturbed ("" for the next request of the word)
    const char* told;
    std::function<void(PartnersUnread&)> open;  // up to the read, undisturbed
    std::function<void(PartnersUnread&)> act;   // the operator's step that reads
};

class UnreadRead : public PartnersUnread, public ::testing::WithParamInterface<std::tuple<UnreadCase, bool>> {};

TEST_P(UnreadRead, IsToldAndOpensNoCardOnNothing)
{
    const auto& [c, lost] = GetParam();
    c.open(*this);
    modals.clear();
    seams.sink.calls.clear();
    disturb(QString::fromUtf8(c.word), lost, QString::fromUtf8(c.database));
    c.act(*this);
    EXPECT_EQ(seams.sink.messageTexts(), QStringList{QString::fromUtf8(c.told)});
    EXPECT_EQ(seams.sink.calls.value(0).title, QStringLiteral("错误"));
    EXPECT_TRUE(modals.isEmpty()) << modals.join(QLatin1Char(',')).toStdString();

    // The same step again, answered this time, does what it always did.
    seams.sink.calls.clear();
    c.act(*this);
    EXPECT_FALSE(seams.sink.messageTexts().contains(QString::fromUtf8(c.told)));
}

const UnreadCase kUnreadCases[] = {
    {"customer by number", "读取记录", "", "团队客户信息读取失败，请重试！",
     [](PartnersUnread& t) { t.customers = std::make_unique<khxxmain>(); },
     [](PartnersUnread& t) {
         t.customers->khh()->setText(kCustomer);
         int key = 13;
         t.customers->Khh_KeyPress(key);
     }},
    {"supplier by number", "读取记录", "", "供应商信息读取失败，请重试！",
     [](PartnersUnread& t) { t.suppliers = std::make_unique<Gysmain>(); },
     [](PartnersUnread& t) {
         t.suppliers->GysH()->setText(kSupplier);
         int key = 13;
         t.suppliers->GysH_KeyPress(key);
     }},
    {"supplier from the recent list", "读取记录", "", "供应商信息读取失败，请重试！",
     [](PartnersUnread& t) {
         t.store.putItem(RecentListDatabase(QStringLiteral("张三")), kRecentListItem,
                         {{partners::kSupplierRecentKey, QStringLiteral("<01>%1</01>").arg(kSupplier)}});
         t.suppliers = std::make_unique<Gysmain>();
         ASSERT_EQ(t.suppliers->recentlist()->TextMatrix(1, 1), kSupplier);
     },
     [](PartnersUnread& t) {
         t.suppliers->recentlist()->SetRow(1);
         t.suppliers->xg_cmd_Click();
     }},
    {"supply information from the recent list", "读取记录", "", "供应信息读取失败，请重试！",
     [](PartnersUnread& t) {
         t.store.putItem(RecentListDatabase(QStringLiteral("张三")), kRecentListItem,
                         {{partners::kSupplyInfoRecentKey, QStringLiteral("<01>%1</01>").arg(kEntry)}});
         t.supplies = std::make_unique<Gyxxmain>();
         ASSERT_EQ(t.supplies->recentlist()->TextMatrix(1, 1), kEntry);
     },
     [](PartnersUnread& t) {
         t.supplies->recentlist()->SetRow(1);
         t.supplies->OpenSelectedSupplyInfo();
     }},
    {"supplier's balances for the credit dialog", "读取记录", "Gys\\GysZj.RVL", "供应商资金余额读取失败，请重试！",
     [](PartnersUnread& t) {
         t.suppliers = std::make_unique<Gysmain>();
         t.suppliers->FillSupplierCard(QStringLiteral("<编号>000001</编号><名称>甘肃贸易公司</名称>"));
     },
     [](PartnersUnread& t) { t.suppliers->Card().cmdGysRedit_Click(); }},
    {"customers of a similar name", "查找记录", "", "类似单位查询失败，请重试！",
     [](PartnersUnread& t) {
         t.customers = std::make_unique<khxxmain>();
         t.customers->Card().SetKhByRec(QString());
     },
     [](PartnersUnread& t) {
         t.customers->Card().khmc()->setText(QStringLiteral("甘肃饭店"));
         t.enter(t.customers->Card().khmc());
     }},
    {"suppliers of a similar name", "查找记录", "", "类似供应商查询失败，请重试！",
     [](PartnersUnread& t) {
         t.suppliers = std::make_unique<Gysmain>();
         t.suppliers->FillSupplierCard(QString());
     },
     [](PartnersUnread& t) {
         t.suppliers->Card().khmc()->setText(QStringLiteral("甘肃贸易公司"));
         t.suppliers->Card().khmc_Enter();
     }},
};

INSTANTIATE_TEST_SUITE_P(Reads, UnreadRead, ::testing::Combine(::testing::ValuesIn(kUnreadCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<UnreadCase, bool>>& info) {
                             QString name = QString::fromUtf8(std::get<0>(info.param).name);
                             name.remove(QLatin1Char(' ')).remove(QLatin1Char('\''));
                             return (name + (std::get<1>(info.param) ? QStringLiteral("Lost") : QStringLiteral("Refused")))
                                 .toStdString();
                         });

TEST_F(PartnersUnread, RecordsWhoseValuesHoldAVerdictsTextOpenAsStored)
{
    // A stored value may hold any text: a peer wrote it, or a sanitiser of
    // an older desk let it through.
    const QString note = QStringLiteral("<ERROR>没有找到记录或记录空</ERROR>");
    store.putItem(kCustomers, partners::kCustomerItem,
                  {{kCustomer, CustomerRecord(kCustomer, QStringLiteral("甘肃饭店"), QStringLiteral("<简介>%1</简介>").arg(note))}});
    store.putItem(kSupplierDb, partners::kSupplierItem,
                  {{kSupplier, QStringLiteral("<编号>000001</编号>\r\n<名称>甘肃贸易公司</名称>\r\n<地址>%1</地址>").arg(note)}});

    customers = std::make_unique<khxxmain>();
    customers->khh()->setText(kCustomer);
    int key = 13;
    customers->Khh_KeyPress(key);
    EXPECT_EQ(customers->Card().khmc()->text(), QStringLiteral("甘肃饭店"));

    suppliers = std::make_unique<Gysmain>();
    suppliers->GysH()->setText(kSupplier);
    suppliers->GysH_KeyPress(key);
    EXPECT_EQ(suppliers->Card().khmc()->text(), QStringLiteral("甘肃贸易公司"));

    EXPECT_TRUE(seams.sink.calls.isEmpty()) << seams.sink.messageTexts().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(modals, QStringList({QStringLiteral("hostra::khxxxx"), QStringLiteral("hostra::Gysxx")}));
}

}  // namespace
