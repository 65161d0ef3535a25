// The charge-slip window and the balance list against the in-process server:
// folio loading and the proposed guest, slips with their totals, closed and
// unknown folios, deleting the newest slip after a sort, the list print, and
// the balance list with its limit, a failed read, the pick that opens the fee
// window, and a close or a stop during its fill.
#include "tests/client/frontdesk/ui/FrontdeskServerTest.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/FolioClaims.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/ProtocolTreeStore.h"
#include "client/core/LoginSession.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/ChargeLedger.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/folios/ui/FolioBalanceList.h"
#include "client/folios/ui/FyxxFrm.h"
#include "client/folios/ui/JzhxxFrm.h"
#include "client/folios/ui/QdjzFrm.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/TaggedText.h"
#include "tests/client/folios/rules/FoliosTestSupport.h"
#include "tests/client/folios/ui/ShownListTitle.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/PacedTyping.h"
#include "tests/support/RecordingMessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

using namespace hostra;
using namespace hostra::folios;
using namespace hostra::test;

namespace {

const QString kFolio = QStringLiteral("270309081500");
const QString kNobodyPays = QStringLiteral("270309091500");
const QString kThird = QStringLiteral("270310100000");
const QString kAllRights = QStringLiteral("费用查询\r\n签单记账\r\n");

// Reads of one database answer `reply` (a time-out unless set) while armed.
class FailingReadsApi final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    QString database;
    QString reply = kTimeoutReply;
    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        if (!database.isEmpty() && d == database)
            return Unanswered(reply);
        return ForwardingProtocolApi::ReadRecord(d, i, k);
    }
};

// Runs a step before each read, where a close request of the operator could
// come in while the client waits for the server.
class SteppedReadsApi final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    std::function<void()> beforeRead;
    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        if (beforeRead)
            beforeRead();
        return ForwardingProtocolApi::ReadRecord(d, i, k);
    }
};

// The server holds the reply of the first write after `meanwhile` was set:
// the step runs while the client waits for it (a close request of the
// clerk's), then the write goes on.
class HeldWriteApi final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    std::function<void()> meanwhile;
    int held = 0;

protected:
    bool mayWrite() override
    {
        if (const std::function<void()> step = std::exchange(meanwhile, nullptr)) {
            ++held;
            QTimer::singleShot(0, step);
            WaitUntil([] { return false; }, 150);
        }
        return true;
    }
};

class SlipsE2E : public FrontdeskServerTest {
protected:
    void SetUp() override
    {
        FrontdeskServerTest::SetUp();
        if (HasFatalFailure())
            return;
        SetCurrentLogin(&login);
        SetClock(&clock);
        CurrentSession().userName = QStringLiteral("收银员");
        CurrentSession().dept = QStringLiteral("餐厅");
        CurrentSession().rights = kAllRights;
        const QString db = FolioRegisterDb();
        client.api.CreateDatabase(db);
        client.api.CreateItem(db, kRegisterItem, QString());
        // The second guest pays: the slip proposes that guest and room 306.
        registerFolio(kFolio, "<基本信息><客人姓名>李静</客人姓名></基本信息>"
                              "<305><床位01><客人姓名>李静</客人姓名></床位01></305>"
                              "<306><床位01><客人姓名>王芳</客人姓名><付费客人>1</付费客人></床位01></306>");
        registerFolio(kNobodyPays, "<基本信息><客人姓名>赵强</客人姓名></基本信息>"
                                   "<401><床位01><客人姓名>赵强</客人姓名></床位01></401>");
    }
    void TearDown() override
    {
        slips.reset();
        fee.reset();
        view.reset();
        if (CmnGrd::Loaded())
            CmnGrd::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CurrentSession() = LoginSession{};
        SetClock(nullptr);
        SetCurrentLogin(nullptr);
        FrontdeskServerTest::TearDown();
    }
    void registerFolio(const QString& folio, const QString& record)
    {
        ASSERT_EQ(client.api.WriteRecord(FolioRegisterDb(), kRegisterItem, folio, record), 0);
    }
    void open(ProtocolApi* api = nullptr)
    {
        ProtocolApi& use = api ? *api : static_cast<ProtocolApi&>(client.api);
        view = std::make_unique<JzhxxFrm>(use, tree);
        slips = std::make_unique<QdjzFrm>(use, *view);
        slips->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    void openFee(ProtocolApi* api = nullptr)
    {
        ProtocolApi& use = api ? *api : static_cast<ProtocolApi&>(client.api);
        if (!view)
            view = std::make_unique<JzhxxFrm>(use, tree);
        fee = std::make_unique<FyxxFrm>(use, *view, tree);
    }
    void slip(const QString& name, const QString& amount)
    {
        slips->Control<QComboBox>("Cymc")->setCurrentText(name);
        slips->Control<QComboBox>("Jsdd")->setCurrentText(QStringLiteral("酒吧"));
        slips->Control<QLineEdit>("Xfje")->setText(amount);
        slips->XfAdd_Click();
    }
    QStringList stored(const QString& folio, const QString& tag)
    {
        return StoredEntries(client.api, folio, ChargeKind::Catering, tag);
    }
    int rowOf(FlexGrid* grid, const QString& number) const
    {
        for (int r = 1; r < grid->Rows(); ++r)
            if (grid->TextMatrix(r, 0) == number)
                return r;
        return -1;
    }

    tavo::ui::RecordingMessageSink sink;
    ProtocolTreeStore tree{client.api};
    MemoryLoginState login;
    FixedClock clock{QDateTime(QDate(2027, 3, 9), QTime(20, 30))};
    std::unique_ptr<JzhxxFrm> view;
    std::unique_ptr<FyxxFrm> fee;
    std::unique_ptr<QdjzFrm> slips;
};

// Typed as a keyboard gives it: to the focus widget, once the field has the
// focus.
void Type(QWidget* target, const QString& text)
{
    ASSERT_TRUE(FocusOn(target));
    TypeText(text);
}

}  // namespace

TEST_F(SlipsE2E, TypingLoadsTheFolioAtTheTwelfthDigitWithThePayingGuest)
{
    open();
    EXPECT_EQ(slips->windowTitle(), "客人记账号综合消费服务签单记账");
    EXPECT_FALSE(slips->Control<QWidget>("SjPrint")->isEnabled());
    EXPECT_EQ(slips->Jzh()->count(), 2);
    QComboBox* edit = slips->Jzh();
    // Eleven digits load nothing; a listed folio typed whole loads.
    Type(edit, QStringLiteral("10000000000"));
    EXPECT_EQ(slips->Account().folio(), "");
    slips->Jzh()->setEditText(QString());
    Type(edit, kFolio);
    EXPECT_EQ(slips->Jzh()->currentText(), kFolio);
    EXPECT_EQ(slips->Account().folio(), kFolio);
    EXPECT_EQ(slips->Krxm()->text(), "王芳");
    EXPECT_EQ(slips->Fjh()->text(), "306");

    slips->Jzh()->setEditText(kNobodyPays);
    EXPECT_EQ(slips->Krxm()->text(), "赵强");
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();

    // Blanks around the number: loaded, but the add checks the text as typed.
    slips->Jzh()->setEditText(QStringLiteral(" ") + kFolio);
    EXPECT_EQ(slips->Account().folio(), kFolio);
    slip(QStringLiteral("酒水"), QStringLiteral("10"));
    EXPECT_EQ(sink.messageTexts(), QStringList{"结账号错误"});
    EXPECT_TRUE(stored(kFolio, "金额").isEmpty());
}

// A listed folio's number typed at a clerk's pace, the server slow: nothing
// loads on the way, every key stays, the folio loads as it stands whole, and
// the slip then added is posted on it.
TEST_F(SlipsE2E, AFolioNumberTypedAtAClerksPaceLoadsItWholeAndTakesTheSlip)
{
    SlowReplies slow(client.api, 15);
    open(&slow);
    // Another folio is listed first: the first digits would complete to it.
    ASSERT_EQ(slips->Jzh()->itemText(0), kNobodyPays);
    ASSERT_TRUE(FocusOn(slips->Jzh()));
    const int before = slow.waits;
    ASSERT_TRUE(TypePaced(kFolio.left(11), 15));
    EXPECT_EQ(slips->Jzh()->currentText(), kFolio.left(11));
    EXPECT_EQ(slow.waits, before);
    EXPECT_EQ(slips->Account().folio(), "");
    // The twelfth digit loads it; what is typed while it loads stays too.
    int duringWaits = 0;
    ASSERT_TRUE(TypePaced(kFolio.right(1) + QStringLiteral("  "), 15, &duringWaits));
    EXPECT_GT(duringWaits, 0);
    ASSERT_TRUE(WaitFor([&] { return !slips->Busy() && slips->Account().folio() == kFolio; }));
    EXPECT_EQ(slips->Jzh()->currentText(), kFolio + QStringLiteral("  "));
    // Loaded again with them, the folio's number is typed over now.
    EXPECT_EQ(slips->Jzh()->lineEdit()->selectedText(), kFolio + QStringLiteral("  "));
    ASSERT_TRUE(TypePaced(kFolio, 15));
    ASSERT_TRUE(WaitFor([&] { return !slips->Busy() && slips->Account().folio() == kFolio; }));
    ASSERT_EQ(slips->Jzh()->currentText(), kFolio);
    EXPECT_EQ(slips->Krxm()->text(), "王芳");

    ASSERT_TRUE(FocusOn(slips->Control<QComboBox>(QStringLiteral("Cymc"))));
    ASSERT_TRUE(TypePaced(QStringLiteral("酒水"), 15));
    ASSERT_TRUE(FocusOn(slips->Control<QLineEdit>(QStringLiteral("Xfje"))));
    ASSERT_TRUE(TypePaced(QStringLiteral("36"), 15));
    auto* add = slips->Control<QPushButton>(QStringLiteral("XfAdd"));
    ClickAt(add, add->rect().center());
    ASSERT_TRUE(WaitFor([&] { return !slips->Busy() && slips->CyylQd()->Rows() == 2; }));
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    EXPECT_EQ(stored(kFolio, "金额"), QStringList{"36.00"});
    EXPECT_EQ(stored(kFolio, "客人"), QStringList{"王芳"});
    EXPECT_TRUE(stored(kNobodyPays, "金额").isEmpty());

    // A number the box shows (put there as a pick puts it) is typed over:
    // the number typed takes its place and loads its folio.
    slips->Jzh()->setEditText(kNobodyPays);
    ASSERT_TRUE(WaitFor([&] { return !slips->Busy() && slips->Account().folio() == kNobodyPays; }));
    ASSERT_TRUE(FocusOn(slips->Jzh()));
    ASSERT_TRUE(TypePaced(kFolio, 15));
    ASSERT_TRUE(WaitFor([&] { return !slips->Busy() && slips->Account().folio() == kFolio; }));
    EXPECT_EQ(slips->Jzh()->currentText(), kFolio);
    EXPECT_EQ(slips->Krxm()->text(), "王芳");
}

// The slip's name stays for the next slip: a click into it selects it, and
// the name typed again is stored as typed ("中餐", never "中餐中餐"); a slip
// taken back by 删除 to be put right keeps its own values, a click placing
// the cursor where it lands.
TEST_F(SlipsE2E, TheNameKeptFromTheLastSlipIsTypedOverAfterAClick)
{
    open();
    slips->Jzh()->setEditText(kFolio);
    ASSERT_EQ(slips->Account().folio(), kFolio);
    ASSERT_TRUE(ShowActive(slips.get()));
    auto* name = slips->Control<QComboBox>("Cymc");
    auto* amount = slips->Control<QLineEdit>("Xfje");
    const auto clickAtEnd = [&](QWidget* box) {
        auto* combo = qobject_cast<QComboBox*>(box);
        QWidget* edit = combo ? combo->lineEdit() : box;
        WindowClick(edit, QPoint(edit->width() - 3, edit->height() / 2));
    };
    const auto clickAndType = [&](QWidget* box, const QString& text) {
        clickAtEnd(box);
        WindowType(text, slips.get());
    };
    name->setEditText(QString());
    clickAndType(name, QStringLiteral("中餐"));
    clickAndType(amount, QStringLiteral("45"));
    WindowClick(slips->Control<QPushButton>("XfAdd"));
    ASSERT_EQ(stored(kFolio, "费用名称"), QStringList{"中餐"});
    clickAndType(name, QStringLiteral("中餐"));
    clickAndType(amount, QStringLiteral("45"));
    WindowClick(slips->Control<QPushButton>("XfAdd"));
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    EXPECT_EQ(stored(kFolio, "费用名称"), QStringList({"中餐", "中餐"}));

    // The newest slip taken back: its name is its own.
    const int newest = rowOf(slips->CyylQd(), QStringLiteral("2"));
    ASSERT_GT(newest, 0);
    slips->CyylQd()->SetRow(newest);
    WindowClick(slips->Control<QPushButton>("XfDel"));
    ASSERT_EQ(name->currentText(), "中餐");
    clickAndType(name, QStringLiteral("套餐"));
    EXPECT_EQ(name->currentText(), "中餐套餐");
}

TEST_F(SlipsE2E, SlipsAddUpAndShowInTheFeeWindow)
{
    open();
    slips->Jzh()->setEditText(kFolio);
    slip(QStringLiteral("酒水"), QStringLiteral("66.60"));
    slip(QStringLiteral("小吃"), QStringLiteral("33.4"));
    ASSERT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    // Within one tick of the timer.
    slips->Zhxfe()->clear();
    QTimer tick;
    tick.setSingleShot(true);
    bool ticked = false;
    QObject::connect(&tick, &QTimer::timeout, [&] { ticked = true; });
    tick.start(600);
    while (!ticked)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(slips->Zhxfe()->text(), "100.00");
    FlexGrid* grid = slips->CyylQd();
    ASSERT_EQ(grid->Rows(), 3);
    EXPECT_EQ(grid->TextMatrix(2, 10), "100.00");
    EXPECT_EQ(grid->TextMatrix(2, 12), "收银员");
    EXPECT_EQ(stored(kFolio, "房间号"), (QStringList{"306", "306"}));
    ASSERT_EQ(login.log().size(), 2);
    EXPECT_EQ(login.log().at(0).content, "签单记账增加操作");
    EXPECT_EQ(login.log().at(0).remark, "酒水,酒吧,66.60");
    EXPECT_EQ(slips->Control<QLineEdit>("Xfje")->text(), "");

    openFee();
    fee->Jzh()->setEditText(kFolio);
    FlexGrid* catering = fee->CyylQd();
    ASSERT_EQ(catering->Rows(), 3);
    EXPECT_EQ(catering->TextMatrix(1, 9), "66.60");
    EXPECT_EQ(catering->TextMatrix(2, 9), "33.40");
    EXPECT_EQ(catering->TextMatrix(2, 1), "小吃");
}

TEST_F(SlipsE2E, AClosedFolioAndAnUnusedNumberAreRefused)
{
    ASSERT_TRUE(folios::FolioRegister(client.api).DelJzh(kNobodyPays));
    open();
    const QString journal = ChargeJournalDb(ChargeItemName(ChargeKind::Catering), clock.today());
    for (const QString& folio : {kNobodyPays, QStringLiteral("270101000000")}) {
        slips->Jzh()->setEditText(folio);
        sink.calls.clear();
        slips->Krxm()->setText(QStringLiteral("赵强"));
        slip(QStringLiteral("酒水"), QStringLiteral("10"));
        ASSERT_EQ(sink.messageTexts(), QStringList{"结账号已结清或不存在"}) << folio.toStdString();
        EXPECT_EQ(sink.calls.at(0).title, "缺少必须输入的项目");
        EXPECT_TRUE(stored(folio, "金额").isEmpty());
    }
    EXPECT_NE(ReadChecked(client.api, journal, ChargeItemName(ChargeKind::Catering), "1").outcome,
              ReadOutcome::Found);
    EXPECT_TRUE(login.log().isEmpty());
}

// The folio's slips could not be read: the total shows that, never the sum
// of what happened to be read; read again, it is the folio's.
TEST_F(SlipsE2E, SlipsThatCouldNotBeReadShowNoTotal)
{
    ChargeLedger ledger(client.api, login, clock);
    ASSERT_EQ(ledger.SaveBills(kFolio, int(ChargeKind::Catering), "<金额>25.00</金额>").code(), 0);
    FailingReadsApi failing(client.api);
    open(&failing);
    for (const QString& reply : {kNoConnectionReply, kTimeoutReply}) {
        SCOPED_TRACE(reply.toStdString());
        failing.reply = reply;
        failing.database = FolioChargeDb(kFolio);
        slips->Jzh()->setEditText(kFolio);
        EXPECT_FALSE(slips->Account().complete());
        EXPECT_EQ(slips->Zhxfe()->text(), "费用数据读取不完整");
        failing.database.clear();
        slips->Jzh()->setEditText(QString());
        slips->Jzh()->setEditText(kFolio);
        EXPECT_EQ(slips->Zhxfe()->text(), "25.00");
        slips->Jzh()->setEditText(QString());
    }
}

TEST_F(SlipsE2E, DeleteTakesTheNewestSlipAfterASort)
{
    open();
    slips->Jzh()->setEditText(kFolio);
    slip(QStringLiteral("酒水"), QStringLiteral("30"));
    slip(QStringLiteral("小吃"), QStringLiteral("10"));
    slip(QStringLiteral("果盘"), QStringLiteral("20"));
    login.clearLog();
    FlexGrid* grid = slips->CyylQd();
    // Sorted by 金额 (10, 20, 30): the newest slip is no longer last.
    grid->SetCol(9);
    grid->SetRow(1);
    grid->SetRowSel(grid->Rows() - 1);
    grid->Sort(1);
    ASSERT_EQ(rowOf(grid, "3"), 2);

    grid->SetRow(rowOf(grid, "1"));
    slips->XfDel_Click();
    EXPECT_EQ(grid->Rows(), 4);
    EXPECT_TRUE(sink.calls.isEmpty());

    CurrentSession().userName = QStringLiteral("夜班");
    grid->SetRow(2);
    slips->XfDel_Click();
    ASSERT_EQ(sink.messageTexts(), QStringList{"只能删除本人输入的记录，并且必须从最后一行开始删除！"});
    EXPECT_EQ(sink.calls.at(0).title, "禁止");
    sink.calls.clear();

    CurrentSession().userName = QStringLiteral("收银员");
    slips->Control<QLineEdit>("Xfje")->setText(QStringLiteral("999"));
    slips->XfDel_Click();
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    EXPECT_EQ(grid->Rows(), 3);
    EXPECT_EQ(rowOf(grid, "3"), -1);
    EXPECT_EQ(slips->Control<QLineEdit>("Xfje")->text(), "20.00");
    EXPECT_EQ(slips->Control<QComboBox>("Cymc")->currentText(), "果盘");
    EXPECT_EQ(slips->Zhxfe()->text(), "40.00");
    EXPECT_EQ(stored(kFolio, "金额"), (QStringList{"30.00", "10.00"}));
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().at(0).content, "签单记账删除操作");
    EXPECT_EQ(login.log().at(0).remark, "果盘,酒吧,20.00");
}

// A slip is a charge and takes no claim; deleting one changes what the
// folio owes and waits while another desk holds the folio.
TEST_F(SlipsE2E, DeletingASlipWaitsForTheFolioAnotherDeskHoldsAndPostingDoesNot)
{
    open();
    slips->Jzh()->setEditText(kFolio);
    MemoryLoginState otherDesk;
    auto held = std::make_unique<FolioClaims>(client.api, otherDesk);
    ASSERT_EQ(held->take({kFolio}), ClaimTake::Taken);
    slip(QStringLiteral("酒水"), QStringLiteral("30"));
    ASSERT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    FlexGrid* grid = slips->CyylQd();
    ASSERT_EQ(grid->Rows(), 2);
    grid->SetRow(1);
    login.clearLog();
    slips->XfDel_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList{QStringLiteral("结账号%1正在其他工作站处理，请稍后再试").arg(kFolio)});
    EXPECT_EQ(grid->Rows(), 2);
    EXPECT_EQ(stored(kFolio, "金额"), QStringList{"30.00"});
    EXPECT_TRUE(login.log().isEmpty());
    sink.calls.clear();

    held.reset();
    slips->XfDel_Click();
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    EXPECT_EQ(stored(kFolio, "金额"), QStringList());
    EXPECT_EQ(grid->Rows(), 1);
}

TEST_F(SlipsE2E, TheListPrintIsTitledByTheFolioAndTheWindow)
{
    open();
    slips->Jzh()->setEditText(kFolio);
    slip(QStringLiteral("酒水"), QStringLiteral("30"));
    slip(QStringLiteral("小吃"), QStringLiteral("10"));
    slips->CyylQd()->SetRow(1);
    slips->CyylQd()->SetRowSel(1);
    slips->CyylQd()->SetColSel(slips->CyylQd()->Col());
    login.clearLog();
    int rows = 0;
    const QString title = ShownListTitle([&] { slips->XfPrint_Click(); }, &rows);
    const QString expected = "结账号：" + kFolio + "的客人记账号综合消费服务签单记账清单";
    EXPECT_EQ(title, expected);
    EXPECT_EQ(rows, 3);
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().at(0).content, "消费签单打印操作");
    EXPECT_EQ(login.log().at(0).remark, expected);
}

namespace {

class BalanceListE2E : public SlipsE2E {
protected:
    void SetUp() override
    {
        SlipsE2E::SetUp();
        if (HasFatalFailure())
            return;
        registerFolio(kThird, "<基本信息><客人姓名>孙丽</客人姓名><付费客人>1</付费客人></基本信息>");
        ChargeLedger ledger(client.api, login, clock);
        // kFolio: received 50, room fee 100 → -50.00; kNobodyPays: nothing
        // → 0.00; kThird: credit 200, catering 50 and telephone 30 → 120.00.
        const auto post = [&](const QString& folio, ChargeKind kind, const QString& text) {
            ASSERT_EQ(ledger.SaveBills(folio, int(kind), text).code(), 0);
        };
        post(kFolio, ChargeKind::Deposit, "<实收金额>50.00</实收金额>");
        post(kFolio, ChargeKind::RoomFee, "<金额>60.00</金额>");
        post(kFolio, ChargeKind::RoomFee, "<金额>40.00</金额>");
        post(kThird, ChargeKind::Deposit, "<信用金额>200.00</信用金额>");
        post(kThird, ChargeKind::Catering, "<金额>50.00</金额>");
        post(kThird, ChargeKind::Telephone, "<金额>30.00</金额>");
    }

    // Runs the list; once it shows modally, its rows are kept and the row
    // of the folio picked (none: closed).
    struct Shown {
        QString title;
        QList<QStringList> rows;
    };
    Shown run(ProtocolApi& api, const QString& limit, const QString& pick = QString(),
              const std::function<void()>& meanwhile = nullptr)
    {
        sink.inputs = {limit};
        Shown shown;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (meanwhile)
                meanwhile();
            if (!CmnGrd::Loaded() || QApplication::activeModalWidget() != &CmnGrd::Instance())
                return;
            CmnGrd& list = CmnGrd::Instance();
            if (list.GrdView()->Rows() < list.Grd()->Rows())
                return;  // the view is still to be built
            shown.title = list.windowTitle();
            QList<QStringList> rows = list.Grd()->Matrix().Texts();
            rows.removeFirst();
            shown.rows = rows;
            poll.stop();
            int row = -1;
            for (int r = 1; r < list.GrdView()->Rows(); ++r)
                if (!pick.isEmpty() && list.GrdView()->TextMatrix(r, 0) == pick)
                    row = r;
            if (row > 0) {
                list.GrdView()->SetRow(row);
                list.GrdView_DblClick();
            } else {
                list.close();
            }
        });
        poll.start();
        Yecy_cmd_Click(api, *fee);
        poll.stop();
        return shown;
    }
    static QStringList Folios(const Shown& shown)
    {
        QStringList folios;
        for (const QStringList& row : shown.rows)
            folios.append(row.value(0));
        return folios;
    }
};

}  // namespace

TEST_F(BalanceListE2E, TheLimitKeepsTheFoliosAtOrBelowItAndEachCellIsAKindsSum)
{
    openFee();
    const Shown limited = run(client.api, QStringLiteral("0"));
    EXPECT_EQ(limited.title, "信用额小于0.00记账号费用金额清单（2027-03-09）");
    QStringList folios = Folios(limited);
    folios.sort();
    EXPECT_EQ(folios, (QStringList{kFolio, kNobodyPays}));

    const Shown all = run(client.api, QString());
    EXPECT_EQ(all.title, "记账号费用金额清单（2027-03-09）");
    ASSERT_EQ(all.rows.size(), 3);
    for (const QStringList& row : all.rows) {
        ASSERT_EQ(row.size(), 13);
        if (row.at(0) == kFolio) {
            EXPECT_EQ(row.at(4), "100.00");  // 房费类
            EXPECT_EQ(row.at(7), "");        // 电话费: none
            EXPECT_EQ(row.at(9), "100.00");
            EXPECT_EQ(row.at(11), "50.00");
            EXPECT_EQ(row.at(12), "-50.00");
            EXPECT_EQ(row.at(1), "306");
            EXPECT_EQ(row.at(2), "王芳");
        } else if (row.at(0) == kThird) {
            EXPECT_EQ(row.at(5), "50.00");
            EXPECT_EQ(row.at(7), "30.00");
            EXPECT_EQ(row.at(10), "200.00");
            EXPECT_EQ(row.at(12), "120.00");
        } else {
            EXPECT_EQ(row.at(9), "0.00");
            EXPECT_EQ(row.at(12), "0.00");
            EXPECT_EQ(row.at(4), "");
        }
    }
    EXPECT_TRUE(login.log().isEmpty());
}

TEST_F(BalanceListE2E, TheFeeWindowKeepsItsFolioAndAPickOpensIt)
{
    openFee();
    fee->Jzh()->setEditText(kFolio);
    fee->show();
    QStringList seen;
    run(client.api, QString(), kThird, [&] { seen.append(fee->Account().folio()); });
    EXPECT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.filter(kFolio).size(), seen.size());
    EXPECT_EQ(fee->Account().folio(), kThird);
    EXPECT_EQ(fee->Jzh()->currentText(), kThird);
    EXPECT_TRUE(fee->isVisible());
}

TEST_F(BalanceListE2E, AFolioThatCannotBeReadIsListedAsSuch)
{
    FailingReadsApi failing(client.api);
    failing.database = FolioChargeDb(kThird);
    openFee();
    for (const QString& limit : {QStringLiteral("-100000"), QString()}) {
        const Shown shown = run(failing, limit);
        bool found = false;
        for (const QStringList& row : shown.rows) {
            if (row.at(0) != kThird)
                continue;
            found = true;
            EXPECT_EQ(row.at(12), "读取失败");
        }
        EXPECT_TRUE(found) << limit.toStdString();
    }
}

TEST_F(BalanceListE2E, ASecondRunDuringTheFillIsRefused)
{
    openFee();
    bool called = false;
    const Shown shown = run(client.api, QString(), QString(), [&] {
        // Once, while the list fills.
        if (!called && CmnGrd::Loaded() && CmnGrd::Instance().isVisible()) {
            called = true;
            Yecy_cmd_Click(client.api, *fee);
        }
    });
    EXPECT_TRUE(called);
    EXPECT_EQ(shown.rows.size(), 3);
    // One input box: the second run asked nothing.
    EXPECT_EQ(sink.of(tavo::ui::RecordingMessageSink::Kind::Input).size(), 1);
}

TEST_F(BalanceListE2E, ClosingTheListDuringTheFillOpensNothing)
{
    openFee();
    bool closed = false;
    // The operator closes the list once it shows two folios, while the fill
    // waits for the next folio's reads. Were the list shown again to pick
    // from, this pick would open the fee window.
    SteppedReadsApi api(client.api);
    api.beforeRead = [&] {
        if (closed || !CmnGrd::Loaded())
            return;
        CmnGrd& list = CmnGrd::Instance();
        if (list.isVisible() && list.Grd()->Rows() >= 3) {
            closed = true;
            list.close();
        }
    };
    const Shown shown = run(api, QString(), kFolio);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(shown.title.isEmpty());  // never shown modally
    EXPECT_FALSE(CmnGrd::Loaded());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(fee->isVisible());
    EXPECT_EQ(sink.of(tavo::ui::RecordingMessageSink::Kind::Input).size(), 1);
}

TEST_F(BalanceListE2E, StoppingTheFillListsTheRowsReadSoFarToPickFrom)
{
    openFee();
    QString first;
    // The operator stops the fill once it shows a folio, while it waits for
    // the next folio's reads.
    SteppedReadsApi api(client.api);
    api.beforeRead = [&] {
        if (!first.isEmpty() || !CmnGrd::Loaded())
            return;
        CmnGrd& list = CmnGrd::Instance();
        if (list.isVisible() && list.Grd()->Rows() >= 2) {
            first = list.Grd()->TextMatrix(1, 0);
            list.SetTimer1Tag(kCmdAbort);  // the stop control's word
        }
    };
    const Shown shown = run(api, QString(), first);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_FALSE(shown.title.isEmpty());
    EXPECT_GE(shown.rows.size(), 1);
    EXPECT_LT(shown.rows.size(), 3);
    EXPECT_EQ(Folios(shown).value(0), first);
    // The pick opens the fee window on it.
    EXPECT_TRUE(fee->isVisible());
    EXPECT_EQ(fee->Account().folio(), first);
}

// A register that could not be read is no register without folios: told,
// and neither the limit is asked for nor a list made; read again, the list
// is made.
TEST_F(BalanceListE2E, AnUnreadRegisterIsToldAndMakesNoList)
{
    FailingReadsApi failing(client.api);
    openFee();
    for (const QString& reply : {kNoConnectionReply, kTimeoutReply}) {
        SCOPED_TRACE(reply.toStdString());
        failing.reply = reply;
        failing.database = FolioRegisterDb();
        sink.calls.clear();
        Yecy_cmd_Click(failing, *fee);
        ASSERT_EQ(sink.messageTexts(), QStringList{"结账号清单读取失败，余额清单没有生成，请重试！"});
        EXPECT_EQ(sink.calls.at(0).title, "错误");
        EXPECT_TRUE(sink.of(tavo::ui::RecordingMessageSink::Kind::Input).isEmpty());
        EXPECT_TRUE(!CmnGrd::Loaded() || !CmnGrd::Instance().isVisible());
    }
    failing.database.clear();
    EXPECT_EQ(run(failing, QString()).rows.size(), 3);
}

TEST_F(BalanceListE2E, AnEmptyRegisterShowsNothing)
{
    openFee();
    for (const QString& folio : {kFolio, kNobodyPays, kThird})
        ASSERT_TRUE(folios::FolioRegister(client.api).DelJzh(folio));
    Yecy_cmd_Click(client.api, *fee);
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_TRUE(!CmnGrd::Loaded() || !CmnGrd::Instance().isVisible());
}

TEST_F(SlipsE2E, AWindowClosedWithItsFolioFieldFocusedLoadsNothingMore)
{
    // Counts the reads: none may come once the window is being deleted.
    struct CountingApi final : ForwardingProtocolApi {
        using ForwardingProtocolApi::ForwardingProtocolApi;
        int reads = 0;
        QString ReadRecord(const QString& d, const QString& i, const QString& k) override
        {
            ++reads;
            return ForwardingProtocolApi::ReadRecord(d, i, k);
        }
    } api{client.api};
    for (const bool feeWindow : {true, false}) {
        SCOPED_TRACE(feeWindow ? "fee window" : "charge slips");
        QWidget* window = nullptr;
        QComboBox* folio = nullptr;
        if (feeWindow) {
            openFee(&api);
            window = fee.get();
            folio = fee->Jzh();
        } else {
            open(&api);
            window = slips.get();
            folio = slips->Jzh();
        }
        window->show();
        QApplication::setActiveWindow(window);
        folio->setFocus();
        folio->setEditText(kFolio);
        ASSERT_TRUE(QApplication::focusWidget() == folio || QApplication::focusWidget() == folio->lineEdit());
        const int before = api.reads;
        if (feeWindow)
            fee.reset();
        else
            slips.reset();
        EXPECT_EQ(api.reads, before);
    }
}

// The title bar's close during a slip's save: the window stays while the
// server holds the reply, the save goes on to its end (the slip, its journal
// copy and the "签单记账" log line), and then the window closes.
TEST_F(SlipsE2E, ClosedDuringASlipsSaveTheWindowWaitsForItsEndAndThenCloses)
{
    HeldWriteApi held(client.api);
    open(&held);
    slips->Jzh()->setEditText(kFolio);
    ASSERT_EQ(slips->Account().folio(), kFolio);
    slips->Control<QComboBox>("Cymc")->setCurrentText(QStringLiteral("酒水"));
    slips->Control<QComboBox>("Jsdd")->setCurrentText(QStringLiteral("酒吧"));
    slips->Control<QLineEdit>("Xfje")->setText(QStringLiteral("45"));
    ASSERT_TRUE(ShowActive(slips.get()));
    bool closeTaken = true;
    bool shownWhileHeld = false;
    held.meanwhile = [&] {
        closeTaken = TitleBarClose(slips.get());
        shownWhileHeld = slips->isVisible();
    };
    WindowClick(slips->Control<QPushButton>(QStringLiteral("XfAdd")));
    EXPECT_EQ(held.held, 1);
    EXPECT_FALSE(closeTaken);
    EXPECT_TRUE(shownWhileHeld);
    // The save ended as it ends with the window open.
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    EXPECT_EQ(stored(kFolio, "金额"), QStringList{"45.00"});
    const QString journal = ChargeJournalDb(ChargeItemName(ChargeKind::Catering), clock.today());
    EXPECT_EQ(ReadChecked(client.api, journal, ChargeItemName(ChargeKind::Catering), "1").outcome, ReadOutcome::Found);
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().at(0).content, "签单记账增加操作");
    EXPECT_EQ(slips->CyylQd()->Rows(), 2);
    // Then the close the clerk asked for is made.
    EXPECT_TRUE(WaitFor([&] { return !slips->isVisible(); }));
    EXPECT_FALSE(slips->Busy());
}

// In every folio box the number of the folio loaded, or told of, is typed
// over: the next folio's number typed takes its place (never
// "270309081500270309091500"), loads that folio, and the slip goes on it.
TEST_F(SlipsE2E, TheNextFolioNumberTypedTakesThePlaceOfTheOneLoadedOrToldOf)
{
    open();
    openFee();
    struct Box {
        const char* name;
        QWidget* window;
        std::function<QString()> text;
        std::function<QString()> loaded;
    };
    const Box boxes[] = {
        {"签单记账", slips.get(), [&] { return slips->Jzh()->currentText(); },
         [&] { return slips->Account().folio(); }},
        {"费用签单", fee.get(), [&] { return fee->Jzh()->currentText(); }, [&] { return fee->Account().folio(); }},
        {"the folio view", view.get(), [&] { return view->Jzh()->text(); },
         // Its guest list: 基本信息 and 401, or 基本信息, 305 and 306.
         [&] { return view->JzhmxQd()->Rows() == 3 ? kNobodyPays : view->JzhmxQd()->Rows() == 4 ? kFolio : QString(); }},
    };
    for (const Box& box : boxes) {
        SCOPED_TRACE(box.name);
        QWidget* field = box.window->findChild<QWidget*>(QStringLiteral("Jzh"));
        ASSERT_TRUE(FocusOn(field));
        ASSERT_TRUE(TypePaced(kFolio, 5));
        ASSERT_TRUE(WaitFor([&] { return box.loaded() == kFolio; }));
        ASSERT_TRUE(TypePaced(kNobodyPays, 5));
        ASSERT_TRUE(WaitFor([&] { return box.loaded() == kNobodyPays; }));
        EXPECT_EQ(box.text(), kNobodyPays);
        EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
        box.window->hide();
    }

    // After "结账号错误" about a number cut short, the whole number typed
    // next stands alone and takes the slip.
    ASSERT_TRUE(FocusOn(slips->Jzh()));
    ASSERT_TRUE(TypePaced(kFolio.left(11), 5));
    ASSERT_EQ(slips->Jzh()->currentText(), kFolio.left(11));
    slips->Control<QComboBox>("Cymc")->setCurrentText(QStringLiteral("酒水"));
    slips->Control<QLineEdit>("Xfje")->setText(QStringLiteral("12"));
    WindowClick(slips->Control<QPushButton>(QStringLiteral("XfAdd")));
    ASSERT_EQ(sink.messageTexts(), QStringList{"结账号错误"});
    sink.calls.clear();
    ASSERT_TRUE(FocusOn(slips->Jzh()));
    ASSERT_TRUE(TypePaced(kFolio, 5));
    ASSERT_TRUE(WaitFor([&] { return slips->Account().folio() == kFolio; }));
    EXPECT_EQ(slips->Jzh()->currentText(), kFolio);
    WindowClick(slips->Control<QPushButton>(QStringLiteral("XfAdd")));
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    EXPECT_EQ(stored(kFolio, "金额"), QStringList{"12.00"});
    EXPECT_TRUE(stored(kNobodyPays, "金额").isEmpty());
}

// Keys typed while the folio loads are the clerk's: held during the wait and
// handed on after it, never wiped by the selection of the number loaded.
TEST_F(SlipsE2E, KeysTypedWhileTheFolioLoadsStayAsTyped)
{
    SlowReplies slow(client.api, 40);
    open(&slow);
    openFee(&slow);
    for (QWidget* window : {static_cast<QWidget*>(slips.get()), static_cast<QWidget*>(fee.get())}) {
        SCOPED_TRACE(window->objectName().toStdString());
        auto* box = window->findChild<QComboBox*>(QStringLiteral("Jzh"));
        const auto idle = [&] { return !slips->Busy() && !fee->Busy(); };
        ASSERT_TRUE(WaitFor(idle));
        box->setEditText(QString());
        ASSERT_TRUE(FocusOn(box));
        int duringWaits = 0;
        ASSERT_TRUE(TypePaced(kFolio + QStringLiteral("27"), 15, &duringWaits));
        EXPECT_GT(duringWaits, 0);
        ASSERT_TRUE(WaitFor(idle));
        EXPECT_EQ(box->currentText(), kFolio + QStringLiteral("27"));
        EXPECT_TRUE(box->lineEdit()->selectedText().isEmpty());
        window->hide();
    }
}

// The list is headed by the folio it lists, whatever the box shows by then.
TEST_F(SlipsE2E, TheListPrintIsHeadedByTheFolioLoadedNotTheBoxsText)
{
    open();
    slips->Jzh()->setEditText(kFolio);
    slip(QStringLiteral("酒水"), QStringLiteral("30"));
    slips->Jzh()->setEditText(QStringLiteral("2703"));
    ASSERT_EQ(slips->Account().folio(), kFolio);
    login.clearLog();
    const QString title = ShownListTitle([&] { slips->XfPrint_Click(); });
    EXPECT_EQ(title, "结账号：" + kFolio + "的客人记账号综合消费服务签单记账清单");
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().at(0).remark, title);
}
