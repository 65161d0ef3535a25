// The fee window's entry panels against the in-process server: deposit
// checks, deleting the newest entry whatever the order shown, the operator
// at the moment of posting, amount fields read as arithmetic, a second click
// during a posting, a journal that refuses its copy, the deposit receipt
// printed with the demo format, and the room-service details.
#include "tests/client/frontdesk/ui/FrontdeskServerTest.h"

#include "client/common/rules/FolioClaims.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/ProtocolTreeStore.h"
#include "client/core/LoginSession.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/ChargeLedger.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/folios/rules/RoomServiceDetailList.h"
#include "client/folios/ui/FyxxFrm.h"
#include "client/folios/ui/JzhxxFrm.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/print/PrtMeasure.h"
#include "client/print/PrtPageSink.h"
#include "client/print/PrtPrev.h"
#include "client/print/PrtSet.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "tests/client/folios/rules/FoliosTestSupport.h"
#include "tests/client/folios/ui/FeeWindowFields.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/RecordingMessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

using namespace hostra;
using namespace hostra::folios;
using namespace hostra::test;

namespace {

// SetUp registers this one folio, and open() and stored() both work on it, so each test starts
// from a folio that exists and has no entries.
const QString kFolio = QStringLiteral("270309081500");
// One right to a line, each ended by CR LF. The test of a missing right passes the same text
// without the 签单记账 line and expects every posting to be refused.
const QString kAllRights = QStringLiteral("费用查询\r\n签单记账\r\n");
const QString kMissingTitle = QStringLiteral("缺少必须输入的项目");

// Returns what the program writes to standard output. A start that fails is recorded with
// ADD_FAILURE, not ASSERT, because a fatal assertion cannot be used in a function that returns a
// value; the caller then goes on with an empty string. A non-zero exit code is reported together
// with the program's error output.
QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << program.toStdString() << " cannot be run";
        return QString();
    }
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << QString::fromUtf8(p.readAllStandardError()).toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Writes pass through; one hook runs at the first write into a database
// whose name holds `watch`, and writes into databases holding `refuse` fail.
class ScriptedApi final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    // Part of a database name. With it empty the hook never runs, even if meanwhile is set.
    QString watch;
    // Run once and then dropped, so a test has to set it again for a second interruption.
    std::function<void()> meanwhile;
    // Matched as part of the database name and tested ahead of the hook: a refused write neither
    // reaches the server nor runs meanwhile.
    QString refuse;
    // Reads of this database get no answer while set.
    QString failReads;

    // The name is compared whole here, whereas watch and refuse match any part of a name. Clearing
    // failReads lets later reads through again, which is how a test lets the server recover.
    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        if (!failReads.isEmpty() && d == failReads)
            return Unanswered(kTimeoutReply);
        return ForwardingProtocolApi::ReadRecord(d, i, k);
    }
    // The refusal hands back a value-initialised outcome, which the window has to take as a failed
    // save; nothing is forwarded in that case.
    ReplaceOutcome ReplaceRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        if (!refuse.isEmpty() && d.contains(refuse))
            return {};
        before(d);
        return ForwardingProtocolApi::ReplaceRecord(d, i, k, v);
    }
    // An entry is claimed under its number by a conditional replace.
    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        if (!refuse.isEmpty() && d.contains(refuse))
            return {};
        before(d);
        return ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
    }
    // Called from the two replace methods just before they forward, so the hook sees the state in
    // which the window has begun a save but the server has not yet received it.
    void before(const QString& d)
    {
        if (meanwhile && !watch.isEmpty() && d.contains(watch)) {
            // The hook is taken out and the member cleared before the call, because the hook may
            // itself cause a write into the watched database and come back here. Without that it
            // would start itself again. The explicit nullptr is needed since a moved-from
            // std::function is not guaranteed to be empty.
            const std::function<void()> run = std::move(meanwhile);
            meanwhile = nullptr;
            run();
        }
    }
    int WriteRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        // Non-zero stands for failure, as the checks for 0 in SetUp show. This path does not call
        // before(), so the hook is tied to the two replace calls.
        if (!refuse.isEmpty() && d.contains(refuse))
            return 1;
        return ForwardingProtocolApi::WriteRecord(d, i, k, v);
    }
};

// Runs the fee window in the same process as its server. Login, clock, session and printer are
// process-wide, so SetUp points them at this fixture and TearDown puts them back; a test drives
// the panels through set() and the click methods, then checks the grid, the stored entries, the
// messages and the operation log against each other.
class FyxxFrmPostingE2E : public FrontdeskServerTest {
protected:
    void SetUp() override
    {
        // The base class brings up the server and the client, so it goes first. A fatal assertion
        // in it only leaves the base method, hence the check that follows before client is used.
        FrontdeskServerTest::SetUp();
        if (HasFatalFailure())
            return;
        // The login and the clock are members of this fixture handed over by address; TearDown
        // must withdraw both before the fixture is destroyed.
        SetCurrentLogin(&login);
        SetClock(&clock);
        CurrentSession().userName = QStringLiteral("收银员");
        CurrentSession().dept = QStringLiteral("前台");
        CurrentSession().rights = kAllRights;
        const QString db = FolioRegisterDb();
        client.api.CreateDatabase(db);
        client.api.CreateItem(db, kRegisterItem, QString());
        // The register record puts the guest 王芳 in room 306 as the paying guest. The receipt test
        // relies on these values: it expects the room and the name both in the log remark and on
        // the printed page.
        ASSERT_EQ(client.api.WriteRecord(db, kRegisterItem, kFolio,
                                         "<基本信息><客人姓名>王芳</客人姓名><付费客人>1</付费客人></基本信息>"
                                         "<306><床位01><客人姓名>王芳</客人姓名><付费客人>1</付费客人></床位01></306>"),
                  0);
        GetKfjbxx(client.api, "306");
        ASSERT_EQ(SetKfjbxx(client.api, "306", "<房间号>306</房间号><电话号码>8306</电话号码>"), 0);
    }
    void TearDown() override
    {
        // The fee window was built on a reference to *view, so it is destroyed first, and both go
        // before the base class takes down the server they talk to.
        fee.reset();
        view.reset();
        if (CmnGrd::Loaded())
            CmnGrd::Unload();
        PrtPrev::unload();
        PrtSet::unload();
        // Objects given to deleteLater() are normally freed by an event loop, and none is running
        // here. Sending the deferred deletions by hand frees them while the session, login and
        // clock are still in place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The printer object is shared by the process; a file name left in it would send a later
        // test's output to this test's PDF.
        PrtPrinter().setOutputFileName(QString());
        // A journal copy kept by a test is no other test's.
        while (!ProgramJournalBacklog().isEmpty())
            ProgramJournalBacklog().removeFirst();
        CurrentSession() = LoginSession{};
        SetClock(nullptr);
        SetCurrentLogin(nullptr);
        FrontdeskServerTest::TearDown();
    }

    // Without an argument the windows talk to the client's own api; a ScriptedApi passed in stands
    // between both windows and the server. It must outlive the windows' use of it. The assertion
    // at the end leaves this method only, not the calling test.
    void open(ProtocolApi* api = nullptr)
    {
        ProtocolApi& use = api ? *api : static_cast<ProtocolApi&>(client.api);
        view = std::make_unique<JzhxxFrm>(use, tree);
        fee = std::make_unique<FyxxFrm>(use, *view, tree);
        // The folio is chosen by typing its number, as an operator would; the next check makes
        // sure that the window has really taken it up before a test posts to it.
        fee->Jzh()->setEditText(kFolio);
        ASSERT_EQ(fee->Account().folio(), kFolio);
    }
    void set(const char* name, const QString& text) { SetFeeField(*fee, name, text); }
    QString text(const char* name) const { return FeeFieldText(*fee, name); }
    // Posts one charge through the panel. The place is fixed as 餐厅, which is why the remark logged
    // for a deletion reads 茶点,餐厅,20.00. The session's operator at the time of the call becomes the
    // entry's 经办人.
    void catering(const QString& name, const QString& amount)
    {
        set("Cymc", name);
        set("Jsdd", QStringLiteral("餐厅"));
        set("Xfje", amount);
        fee->XfAdd_Click();
    }
    // The folio's entries of the kind as stored, by 序号.
    QStringList stored(ChargeKind kind, const QString& tag) { return StoredEntries(client.api, kFolio, kind, tag); }
    // Finds an entry by its 序号 in column 0, because after a sort the row says nothing about the
    // number. Row 0 is the heading and is skipped; -1 means that the entry is not in the grid.
    int gridRowOf(FlexGrid* grid, const QString& number) const
    {
        for (int r = 1; r < grid->Rows(); ++r)
            if (grid->TextMatrix(r, 0) == number)
                return r;
        return -1;
    }
    // Sets the current cell and the far corner of the selection to the same cell, so that no range
    // from an earlier step, such as the one made for sorting, stays selected.
    void select(FlexGrid* grid, int row)
    {
        grid->SetRow(row);
        grid->SetCol(1);
        grid->SetRowSel(row);
        grid->SetColSel(1);
    }

    // Messages pile up here over a whole test, so a step that checks its own messages clears calls
    // first.
    tavo::ui::RecordingMessageSink sink;
    // Bound to the client's api even when open() is given a ScriptedApi, so scripted refusals and
    // failed reads do not touch the tree.
    ProtocolTreeStore tree{client.api};
    MemoryLoginState login;
    // Fixed so that the journal database, whose name is worked out from clock.today(), is the same
    // one for the window and for the test that refuses it.
    FixedClock clock{QDateTime(QDate(2027, 3, 9), QTime(8, 15, 30))};
    // Declared ahead of fee, which refers to it: members are destroyed in reverse order, so fee
    // would go first even without TearDown.
    std::unique_ptr<JzhxxFrm> view;
    std::unique_ptr<FyxxFrm> fee;
};

}  // namespace

// The refusals come first and the accepted deposit last. The empty log and the empty store checked
// on the way show that no refused attempt left a trace, and the single log record at the end
// belongs to the accepted one.
TEST_F(FyxxFrmPostingE2E, DepositChecksTheFolioTheCreditLimitAndTheRemark)
{
    open();
    // A letter O among the digits: refused before any panel check.
    fee->Jzh()->setEditText(QStringLiteral("2703090815O0"));
    fee->YjAdd_Click();
    // The number has the full twelve characters, so it is the letter alone that makes it invalid.
    ASSERT_EQ(sink.messageTexts(), QStringList{"结账号位数错误或含有数字以外的字符"});
    EXPECT_EQ(sink.calls.at(0).title, kMissingTitle);
    fee->Jzh()->setEditText(kFolio);

    // Credit without an amount: 15000.00 proposed, nothing posted or logged.
    sink.calls.clear();
    set("Xyzl", QStringLiteral("支票担保"));
    set("Zffs", QStringLiteral("支票"));
    set("Yje", QString());
    fee->YjAdd_Click();
    ASSERT_EQ(sink.messageTexts(),
              QStringList{"项目被自动确认为信用,默认值是15000.00,担保或信用必须输入一个上限,以控制风险!"});
    EXPECT_EQ(sink.calls.at(0).title, "请再次确认");
    EXPECT_EQ(text("Yje"), "15000.00");
    // One row is the heading alone, so no entry has been added.
    EXPECT_EQ(fee->XyyjQd()->Rows(), 1);
    EXPECT_TRUE(login.log().isEmpty());
    EXPECT_TRUE(stored(ChargeKind::Deposit, "序号").isEmpty());

    // A fixed sum needs a remark.
    sink.calls.clear();
    set("Xyzl", QStringLiteral("定额订金"));
    set("Yje", QStringLiteral("300"));
    set("Xysm", QString());
    fee->YjAdd_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList{"请输入必要的说明,如领导的姓名,票据的号码种类."});
    EXPECT_TRUE(stored(ChargeKind::Deposit, "序号").isEmpty());

    // A prepayment needs none and is money received; typed brackets are no
    // tags, in the entry or in its log record.
    sink.calls.clear();
    set("Xyzl", QStringLiteral("预付款"));
    set("Zffs", QStringLiteral("现金<x>"));
    set("Yje", QStringLiteral("300"));
    fee->YjAdd_Click();
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    // The typed 300 is stored with two decimals under 实收金额, while 信用金额 stays empty: a prepayment
    // counts as money, not as credit.
    EXPECT_EQ(stored(ChargeKind::Deposit, "实收金额"), QStringList{"300.00"});
    EXPECT_EQ(stored(ChargeKind::Deposit, "信用金额"), QStringList{""});
    EXPECT_EQ(stored(ChargeKind::Deposit, "经办人"), QStringList{"收银员"});
    // Half-width brackets would be read as markup in the tagged record, so they are stored in
    // their full-width forms.
    EXPECT_EQ(stored(ChargeKind::Deposit, "支付方式"), QStringList{"现金＜x＞"});
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().at(0).content, "信用押金增加操作");
    EXPECT_EQ(login.log().at(0).remark, "预付款,现金＜x＞");
    // After a posting the amount is emptied but the kind of deposit stays chosen for the next one.
    EXPECT_EQ(text("Yje"), "");
    EXPECT_EQ(text("Xyzl"), "预付款");
    ASSERT_EQ(fee->XyyjQd()->Rows(), 2);
    EXPECT_EQ(fee->XyyjQd()->Row(), 1);
    EXPECT_EQ(fee->XyyjQd()->TextMatrix(1, 9), "300.00");
    // Both fields show the same 300.00 because the folio has one deposit and no charges to set
    // against it.
    EXPECT_EQ(fee->Zssje()->text(), "300.00");
    EXPECT_EQ(fee->Zhye()->text(), "300.00");
}

TEST_F(FyxxFrmPostingE2E, DeleteTakesOnlyTheNewestEntryWhateverTheOrderShown)
{
    open();
    catering(QStringLiteral("中餐"), QStringLiteral("30"));
    catering(QStringLiteral("酒水"), QStringLiteral("10"));
    catering(QStringLiteral("茶点"), QStringLiteral("20"));
    ASSERT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    FlexGrid* grid = fee->CyylQd();
    ASSERT_EQ(grid->Rows(), 4);
    // The three charges add up as 30 + 10 + 20 = 60.
    EXPECT_EQ(fee->Zhxfe()->text(), "60.00");
    // Column 10 is a running total, so the third entry shows the sum of all three.
    EXPECT_EQ(grid->TextMatrix(3, 10), "60.00");

    // Sorted by 金额: 10, 20, 30, so the newest (序号 3, 20.00) is not last.
    grid->SetCol(9);
    grid->SetRow(1);
    // The selection from row 1 to the last row covers the three entries and leaves the heading out
    // of the sort.
    grid->SetRowSel(grid->Rows() - 1);
    grid->Sort(1);
    const int newest = gridRowOf(grid, "3");
    ASSERT_EQ(newest, 2);
    // The three postings above were logged too; emptying the log lets the later check for one
    // record count the deletion alone.
    login.clearLog();

    // Another row selected: nothing.
    select(grid, gridRowOf(grid, "1"));
    // Entry 1 is this operator's own, so its position is the only thing against it, and the click
    // is passed over without a message.
    fee->XfDel_Click();
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(grid->Rows(), 4);
    EXPECT_EQ(stored(ChargeKind::Catering, "金额").size(), 3);

    // An entry of another operator: refused.
    CurrentSession().userName = QStringLiteral("夜班");
    select(grid, newest);
    fee->XfDel_Click();
    ASSERT_EQ(sink.messageTexts(), QStringList{"只能删除本人输入的记录，并且必须从最后一行开始删除！"});
    EXPECT_EQ(sink.calls.at(0).title, "禁止");
    EXPECT_EQ(grid->Rows(), 4);
    sink.calls.clear();

    // Its own operator deletes it: the values come back, the totals drop.
    CurrentSession().userName = QStringLiteral("收银员");
    set("Xfje", QString());
    set("Cymc", QString());
    // The newest row is still selected from the refused attempt. Both fields were emptied just
    // before, so the values found in them afterwards can only come from the deleted entry.
    fee->XfDel_Click();
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    EXPECT_EQ(grid->Rows(), 3);
    EXPECT_EQ(gridRowOf(grid, "3"), -1);
    EXPECT_EQ(text("Cymc"), "茶点");
    EXPECT_EQ(text("Xfje"), "20.00");
    EXPECT_EQ(fee->Zhxfe()->text(), "40.00");
    // Entry 2 now closes the running total: 30 + 10 = 40, counted by 序号. Going by the sorted rows
    // it would stand first and show 10.00.
    EXPECT_EQ(grid->TextMatrix(gridRowOf(grid, "2"), 10), "40.00");
    // The stored entries keep the order of their numbers; sorting changed the grid alone.
    EXPECT_EQ(stored(ChargeKind::Catering, "金额"), (QStringList{"30.00", "10.00"}));
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().at(0).content, "餐饮娱乐明细删除操作");
    EXPECT_EQ(login.log().at(0).remark, "茶点,餐厅,20.00");
    // The next newest is selected: deletions go on backwards.
    EXPECT_EQ(grid->Row(), gridRowOf(grid, "2"));

    // Another operator logs in here: new entries carry that name.
    CurrentSession().userName = QStringLiteral("夜班");
    // Name and department are both changed while the window stays open, which shows that they are
    // read at the posting and not kept from the time the window was opened.
    CurrentSession().dept = QStringLiteral("总台");
    catering(QStringLiteral("夜宵"), QStringLiteral("15"));
    EXPECT_EQ(stored(ChargeKind::Catering, "经办人").last(), "夜班");
    EXPECT_EQ(stored(ChargeKind::Catering, "经办单位").last(), "总台");
    EXPECT_EQ(fee->Jsr()->text(), "夜班");
}

// A deposit and a deletion decide on the folio's standing: while another
// desk holds the folio (a check-out under way) they are told so and write
// nothing; a charge takes no claim. Once given back, the folio is free.
TEST_F(FyxxFrmPostingE2E, DepositsAndDeletionsWaitForTheFolioAnotherDeskHoldsAndChargesDoNot)
{
    open();
    catering(QStringLiteral("中餐"), QStringLiteral("30"));
    ASSERT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    MemoryLoginState otherDesk;
    // Held through a pointer so that the test can give the claim back midway with reset(), as a
    // desk does when its check-out ends.
    auto held = std::make_unique<FolioClaims>(client.api, otherDesk);
    ASSERT_EQ(held->take({kFolio}), ClaimTake::Taken);
    const QString busy = QStringLiteral("结账号%1正在其他工作站处理，请稍后再试").arg(kFolio);
    // The charge just posted left a log record; with the log emptied, the check further down
    // covers the refused deposit and the refused deletion together.
    login.clearLog();

    set("Xyzl", QStringLiteral("预付款"));
    set("Zffs", QStringLiteral("现金"));
    set("Yje", QStringLiteral("300"));
    fee->YjAdd_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList{busy});
    EXPECT_EQ(sink.calls.at(0).title, "请稍后再试");
    EXPECT_EQ(stored(ChargeKind::Deposit, "实收金额"), QStringList());
    // The typed amount stays in the panel unformatted, so the click after the release can post it
    // without entering it again.
    EXPECT_EQ(text("Yje"), "300");
    sink.calls.clear();

    // The folio's one entry is the newest and this operator's own, so the claim is the only thing
    // that can stop its deletion.
    select(fee->CyylQd(), 1);
    fee->XfDel_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList{busy});
    EXPECT_EQ(stored(ChargeKind::Catering, "金额"), QStringList{"30.00"});
    EXPECT_EQ(fee->CyylQd()->Rows(), 2);
    EXPECT_TRUE(login.log().isEmpty());
    sink.calls.clear();

    // A charge goes in meanwhile.
    catering(QStringLiteral("酒水"), QStringLiteral("12"));
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    EXPECT_EQ(stored(ChargeKind::Catering, "金额"), (QStringList{"30.00", "12.00"}));

    // Given back: the deposit is posted, and its claim is given back too.
    held.reset();
    fee->YjAdd_Click();
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    EXPECT_EQ(stored(ChargeKind::Deposit, "实收金额"), QStringList{"300.00"});
    // A held claim shows in the claim record as a 序号 tag. Its absence, and the other desk's
    // successful take below, show that the deposit did not keep the folio locked.
    EXPECT_FALSE(client.api.ReadRecord(FolioClaimDb(), kFolioClaimItem, kFolio).contains(QStringLiteral("<序号>")));
    FolioClaims again(client.api, otherDesk);
    EXPECT_EQ(again.take({kFolio}), ClaimTake::Taken);
}

TEST_F(FyxxFrmPostingE2E, AmountFieldsAreArithmeticAndABadOneIsRefused)
{
    open();
    set("Hfje", QStringLiteral("8.5"));
    set("Fwfje", QStringLiteral("１.5"));
    // A full-width digit counts like a plain one: 8.5 + １.5 = 10.00.
    EXPECT_EQ(text("Hjhf"), "10.00");
    set("Fwfje", QStringLiteral("1,5"));
    // A comma is not arithmetic. The total goes blank rather than showing 8.50, which would pass
    // off part of the charge as the whole.
    EXPECT_EQ(text("Hjhf"), "");

    set("Wlfwf", QString());
    set("Wlfy", QStringLiteral("30"));
    // The event is sent to the field directly, so its handling of a lost focus is tested without
    // depending on which window the platform has made active.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(fee->Control<QLineEdit>("Wlfy"), &out);
    // Leaving the field rewrites a valid amount with two decimals, and the total takes the empty
    // Wlfwf as zero.
    EXPECT_EQ(text("Wlfy"), "30.00");
    EXPECT_EQ(text("Wlfhj"), "30.00");
    set("Xfje", QStringLiteral("abc"));
    QApplication::sendEvent(fee->Control<QLineEdit>("Xfje"), &out);
    // Text that cannot be worked out is left as typed, so the operator can see and correct it; the
    // refusal comes at the posting.
    EXPECT_EQ(text("Xfje"), "abc");

    // Catering 1,200: refused, nothing posted.
    set("Cymc", QStringLiteral("中餐"));
    set("Xfje", QStringLiteral("1,200"));
    fee->XfAdd_Click();
    ASSERT_EQ(sink.messageTexts(), QStringList{"金额不是有效的算式"});
    EXPECT_EQ(sink.calls.at(0).title, kMissingTitle);
    EXPECT_TRUE(stored(ChargeKind::Catering, "金额").isEmpty());
    EXPECT_TRUE(login.log().isEmpty());

    // Room service: the expression is worked out.
    sink.calls.clear();
    set("Fwlb", QStringLiteral("洗衣服务"));
    set("Fwmx", QStringLiteral("干洗"));
    set("Fwje", QStringLiteral("(３＋２)*４"));
    fee->KffwAdd_Click();
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    // (3 + 2) * 4 = 20, and the result is what gets stored.
    EXPECT_EQ(stored(ChargeKind::RoomService, "金额"), QStringList{"20.00"});
    ASSERT_EQ(login.log().size(), 1);
    // The log keeps the expression as it was typed, full-width digits included, while the entry
    // holds only its value.
    EXPECT_EQ(login.log().at(0).remark, "洗衣服务,干洗,(３＋２)*４");
    EXPECT_EQ(text("Fwje"), "");

    // 2*/3: refused, the panel keeps its values.
    set("Fwje", QStringLiteral("2*/3"));
    fee->KffwAdd_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList{"金额不是有效的算式"});
    EXPECT_EQ(stored(ChargeKind::RoomService, "金额"), QStringList{"20.00"});
    EXPECT_EQ(text("Fwje"), "2*/3");
    EXPECT_EQ(text("Fwmx"), "干洗");
    EXPECT_EQ(fee->Zhxfe()->text(), "20.00");
}

// The second click is made from inside the first one's write, through the ScriptedApi hook. That
// is the moment at which a window handling events during a server call would receive it, before
// the first entry is stored.
TEST_F(FyxxFrmPostingE2E, ASecondClickDuringAPostingPostsNothing)
{
    ScriptedApi api(client.api);
    open(&api);
    api.watch = FolioChargeDb(kFolio);
    int inner = 0;
    api.meanwhile = [&] {
        ++inner;
        // click() goes through the button, so a disabled button and a guard in the handler both
        // count as protection.
        fee->Control<QPushButton>("XfAdd")->click();
    };
    set("Cymc", QStringLiteral("中餐"));
    set("Xfje", QStringLiteral("66"));
    fee->Control<QPushButton>("XfAdd")->click();
    // Proves that the hook ran; without this the checks below would also pass if no second click
    // had ever been made.
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(stored(ChargeKind::Catering, "金额"), QStringList{"66.00"});
    EXPECT_EQ(login.log().size(), 1);
    EXPECT_EQ(fee->CyylQd()->Rows(), 2);
    // The next click is served again.
    set("Xfje", QStringLiteral("4"));
    fee->Control<QPushButton>("XfAdd")->click();
    EXPECT_EQ(stored(ChargeKind::Catering, "金额"), (QStringList{"66.00", "4.00"}));
}

TEST_F(FyxxFrmPostingE2E, AJournalThatRefusesItsCopyLeavesThePostedEntryInPlace)
{
    ScriptedApi api(client.api);
    open(&api);
    // Only the catering journal of the fixed day is refused. The folio's own database still
    // accepts writes, so the posting succeeds halfway.
    api.refuse = ChargeJournalDb(ChargeItemName(ChargeKind::Catering), clock.today());
    set("Cymc", QStringLiteral("中餐"));
    set("Xfje", QStringLiteral("88"));
    fee->XfAdd_Click();
    ASSERT_EQ(sink.messageTexts(), QStringList{"已记入账户，日记账写入失败"});
    EXPECT_EQ(sink.calls.at(0).title, "偶然错误");
    EXPECT_EQ(stored(ChargeKind::Catering, "金额"), QStringList{"88.00"});
    ASSERT_EQ(fee->CyylQd()->Rows(), 2);
    EXPECT_EQ(fee->CyylQd()->TextMatrix(1, 9), "88.00");
    EXPECT_EQ(login.log().size(), 1);
    // The amount is cleared as after a full success, because the charge stands on the folio;
    // leaving it in the panel would invite posting it a second time.
    EXPECT_EQ(text("Xfje"), "");
    EXPECT_EQ(fee->Zhxfe()->text(), "88.00");
}

TEST_F(FyxxFrmPostingE2E, AFailedSaveKeepsThePanelAndOnlyADepositIsLogged)
{
    ScriptedApi api(client.api);
    open(&api);
    // The folio's charge database holds deposits and charges alike, so this one setting makes both
    // postings below fail.
    api.refuse = FolioChargeDb(kFolio);
    set("Xyzl", QStringLiteral("预付款"));
    set("Zffs", QStringLiteral("现金"));
    set("Yje", QStringLiteral("300"));
    fee->YjAdd_Click();
    set("Cymc", QStringLiteral("中餐"));
    set("Xfje", QStringLiteral("88"));
    fee->XfAdd_Click();
    EXPECT_EQ(sink.messageTexts(), (QStringList{"没有保存成功,稍候再试!", "没有保存成功,稍候再试!"}));
    EXPECT_EQ(sink.calls.at(0).title, "偶然错误");
    // The deposit's log record exists although its save failed, so it does not depend on the
    // outcome; the failed charge leaves none.
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().at(0).content, "信用押金增加操作");
    // Both amounts stay exactly as typed, ready for another try.
    EXPECT_EQ(text("Yje"), "300");
    EXPECT_EQ(text("Xfje"), "88");
    EXPECT_EQ(fee->XyyjQd()->Rows(), 1);
    EXPECT_EQ(fee->CyylQd()->Rows(), 1);
}

TEST_F(FyxxFrmPostingE2E, AClosedFolioOrAMissingRightPostsNothing)
{
    open();
    CurrentSession().rights = QStringLiteral("费用查询\r\n");
    set("Cymc", QStringLiteral("中餐"));
    set("Xfje", QStringLiteral("10"));
    fee->XfAdd_Click();
    ASSERT_EQ(sink.messageTexts(), QStringList{"您无权签单记账！"});
    // The refusal also disables the button.
    EXPECT_FALSE(fee->Control<QPushButton>("XfAdd")->isEnabled());

    sink.calls.clear();
    CurrentSession().rights = kAllRights;
    // The folio is removed on the server while the window still shows it, so the refusal that
    // follows must come from a fresh look at the register at the time of posting.
    ASSERT_TRUE(folios::FolioRegister(client.api).DelJzh(kFolio));
    // The handler is called directly because the button was left disabled by the refusal above,
    // and click() on a disabled button does nothing.
    fee->XfAdd_Click();
    ASSERT_EQ(sink.messageTexts(), QStringList{"结账号已结清或不存在"});
    EXPECT_EQ(fee->JzhTag(), "失效");
    EXPECT_TRUE(stored(ChargeKind::Catering, "金额").isEmpty());
    EXPECT_TRUE(login.log().isEmpty());
}

TEST_F(FyxxFrmPostingE2E, TheReceiptPrintsTheNewestDepositWithTheDemoFormat)
{
    // The format as the demo tool writes it.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    RunTool(QStringLiteral(TAVO_BINARY_DIR "/server/tavo_make_demo"), {home.path()});
    const QString format = QDir(home.path()).filePath(QStringLiteral("server/dygs/bkyjpz.Rvl"));
    ASSERT_TRUE(QFile::exists(format));
    // The server addresses the file by a path with a backslash, whatever separator the local file
    // system uses.
    ASSERT_EQ(client.api.UploadFile(format, QStringLiteral("dygs\\bkyjpz.Rvl")), 0);
    SetPrtMeasure(nullptr);
    InstallPrtFontSubstitutions();

    open();
    set("Zffs", QStringLiteral("现金"));
    set("Xyzl", QStringLiteral("现金押金"));
    set("Yje", QStringLiteral("500"));
    set("Xysm", QStringLiteral("收据A1"));
    fee->YjAdd_Click();
    set("Xyzl", QStringLiteral("预付款"));
    set("Yje", QStringLiteral("1234.5"));
    fee->YjAdd_Click();
    ASSERT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    FlexGrid* grid = fee->XyyjQd();
    ASSERT_EQ(grid->Rows(), 3);
    // The older entry, 500.00, is selected on purpose: the receipt has to show the newest deposit
    // all the same, and the last check makes sure that 500.00 is not on the page.
    select(grid, gridRowOf(grid, "1"));
    login.clearLog();

    const QString pdf = QDir(root.path()).filePath(QStringLiteral("receipt.pdf"));
    PrtPrinter().setOutputFileName(pdf);
    bool previewed = false, printed = false;
    QTimer preview;
    // YjPrint_Click() does not return until the preview is closed, so the preview has to be worked
    // from a timer. The flag is set before the commands so that a later tick does not give them a
    // second time.
    QObject::connect(&preview, &QTimer::timeout, [&] {
        PrtPrev* prev = PrtPrev::loaded();
        if (!previewed && prev && prev->isVisible()) {
            previewed = true;
            prev->Cmd_Click(3);   // print
            prev->Cmd_Click(10);  // close
        }
    });
    QTimer dialog;
    // The print settings dialog opens while the other timer's callback is still busy with the
    // print command, so a separate timer is needed to confirm it.
    QObject::connect(&dialog, &QTimer::timeout, [&] {
        PrtSet* set = PrtSet::loaded();
        if (!printed && set && set->isVisible()) {
            printed = true;
            set->Command1_Click();
        }
    });
    // An interval of zero fires whenever the event loop has nothing else to do, so each dialog is
    // dealt with as soon as it shows.
    preview.start(0);
    dialog.start(0);
    fee->YjPrint_Click();
    preview.stop();
    dialog.stop();
    // Makes sure that both dialogs were really passed through before the PDF is read.
    ASSERT_TRUE(previewed);
    ASSERT_TRUE(printed);
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().at(0).content, "执行押金预览打印功能");
    EXPECT_EQ(login.log().at(0).remark, kFolio + ",306,王芳");

    // Needs the pdftotext program on the machine; the final "-" sends the text to standard output,
    // where RunTool picks it up.
    const QString shown = RunTool(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
    for (const QString& expected : {kFolio, QStringLiteral("王芳"), QStringLiteral("306"), QStringLiteral("1234.50"),
                                    QStringLiteral("预付款"), QStringLiteral("宾客押金凭证")})
        EXPECT_TRUE(shown.contains(expected)) << expected.toStdString() << "\n" << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("500.00"))) << shown.toStdString();
}

TEST_F(FyxxFrmPostingE2E, WithoutTheReceiptFormatNothingPrints)
{
    open();
    set("Xyzl", QStringLiteral("预付款"));
    set("Zffs", QStringLiteral("现金"));
    set("Yje", QStringLiteral("100"));
    fee->YjAdd_Click();
    // The deposit itself was logged; with the log emptied, the last check shows that a print
    // without a format leaves no record.
    login.clearLog();
    sink.calls.clear();
    fee->YjPrint_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList{"打印格式宾客押金凭证不存在!"});
    // The preview may never have been created or may exist hidden; both count as not shown.
    EXPECT_TRUE(PrtPrev::loaded() == nullptr || !PrtPrev::loaded()->isVisible());
    EXPECT_TRUE(login.log().isEmpty());
}

namespace {

// The room-service category 洗衣服务 with its details 洗衣 and 擦鞋.
void LaundryCategory(ProtocolApi& api)
{
    const QString categories = ParaTexts().Text(QStringLiteral("XtsjLj")) + ParaTexts().Text(QStringLiteral("Flmcxx"));
    api.CreateDatabase(categories);
    api.CreateItem(categories, QStringLiteral("客房服务种类"), QString());
    ASSERT_EQ(api.WriteRecord(categories, QStringLiteral("客房服务种类"), QStringLiteral("记录01"),
                              QStringLiteral("<内容>洗衣服务</内容>")),
              0);
    const QString details = RoomServiceDetailDb();
    api.CreateDatabase(details);
    api.CreateItem(details, kRoomServiceDetailItem, QString());
    // A detail is stored as a tag name, with or without a prefix such as "2-". The two forms are
    // mixed here so that the list can be seen to show 洗衣 and 擦鞋 alike without it.
    ASSERT_EQ(api.WriteRecord(details, kRoomServiceDetailItem, QStringLiteral("洗衣服务"),
                              QStringLiteral("<服务明细><2-洗衣>1</2-洗衣><擦鞋> </擦鞋></服务明细>")),
              0);
}

}  // namespace

TEST_F(FyxxFrmPostingE2E, RoomServiceDetailsListAddAndRefuse)
{
    LaundryCategory(client.api);
    const QString details = RoomServiceDetailDb();
    open();
    auto* fwmx = fee->Control<QComboBox>("Fwmx");
    const auto listed = [&] {
        QStringList items;
        for (int i = 0; i < fwmx->count(); ++i)
            items.append(fwmx->itemText(i));
        return items;
    };
    set("Fwlb", QString());
    set("Fwlb", QStringLiteral("洗衣服务"));
    // The category was emptied and set again so that a change surely takes place and fills the
    // list.
    EXPECT_EQ(listed(), (QStringList{"洗衣", "擦鞋"}));

    // Types into the box and sends a real key press. The focus has to be on the box first, or the
    // key would go elsewhere and the check after it would mean nothing.
    const auto enter = [&](const QString& typed, int key = Qt::Key_Return) {
        fwmx->setEditText(typed);
        ASSERT_TRUE(FocusOn(fwmx));
        PressKey(key);
    };
    enter(QStringLiteral(" 熨烫 "));
    // The blanks around the typed text are trimmed, and the new detail is added at the end.
    EXPECT_EQ(listed(), (QStringList{"洗衣", "擦鞋", "熨烫"}));
    const QString entry = fee->RoomServiceDetails().value(QStringLiteral("洗衣服务"));
    // The new detail is kept under the prefixed tag with a single blank as its value, while the 1
    // already held for 洗衣 is untouched.
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(entry, "服务明细"), "2-熨烫"), " ");
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(entry, "服务明细"), "2-洗衣"), "1");
    EXPECT_TRUE(sink.calls.isEmpty());

    enter(QStringLiteral("洗衣服务"));
    ASSERT_EQ(sink.messageTexts(), QStringList{"服务明细不能和服务类别相同"});
    EXPECT_EQ(sink.calls.at(0).title, "错误");
    // The refused text is removed from the box.
    EXPECT_EQ(fwmx->currentText(), "");

    // Details become tag names, where these characters would break the record. The blank in 干 洗
    // stands inside the text, so trimming does not remove it.
    for (const char* bad : {"a<b", "干 洗", "a/b"}) {
        sink.calls.clear();
        enter(QString::fromUtf8(bad));
        EXPECT_EQ(sink.messageTexts(), QStringList{"服务明细不能含有空格或<>/字符！"}) << bad;
    }
    EXPECT_EQ(listed(), (QStringList{"洗衣", "擦鞋", "熨烫"}));
    // Compared as a whole, which shows that the refused details did not alter the record in memory
    // either.
    EXPECT_EQ(fee->RoomServiceDetails().value(QStringLiteral("洗衣服务")), entry);

    // Esc takes a detail off the list only.
    enter(QStringLiteral("擦鞋"), Qt::Key_Escape);
    EXPECT_EQ(listed(), (QStringList{"洗衣", "熨烫"}));
    set("Fwlb", QString());
    set("Fwlb", QStringLiteral("洗衣服务"));
    // Choosing the category again fills the list from the details held by the window, so 擦鞋
    // returns.
    EXPECT_EQ(listed(), (QStringList{"洗衣", "擦鞋", "熨烫"}));

    // Written back when the window closes.
    fee->close();
    EXPECT_EQ(tavo::GetTagValue(ReadChecked(client.api, details, kRoomServiceDetailItem, "洗衣服务").value, "2-熨烫"),
              " ");
}

// The details could not be read when the window loaded: a detail added is
// not taken into a list never read (told), and the next one reads the list
// again, shows it and is kept at the close.
TEST_F(FyxxFrmPostingE2E, RoomServiceDetailsThatCouldNotBeReadAreReadAgainBeforeADetailIsAdded)
{
    LaundryCategory(client.api);
    ScriptedApi api(client.api);
    // Set before open(), so that the very first read of the details already fails.
    api.failReads = RoomServiceDetailDb();
    open(&api);
    ASSERT_FALSE(fee->RoomServiceDetails().loaded());
    auto* fwmx = fee->Control<QComboBox>("Fwmx");
    const auto listed = [&] {
        QStringList items;
        for (int i = 0; i < fwmx->count(); ++i)
            items.append(fwmx->itemText(i));
        return items;
    };
    const auto enter = [&](const QString& typed) {
        fwmx->setEditText(typed);
        ASSERT_TRUE(FocusOn(fwmx));
        PressKey(Qt::Key_Return);
    };
    set("Fwlb", QStringLiteral("洗衣服务"));
    // The category is chosen, but there is nothing to list as long as the details are unread.
    EXPECT_TRUE(listed().isEmpty());
    sink.calls.clear();
    enter(QStringLiteral("熨烫"));
    ASSERT_EQ(sink.messageTexts(), QStringList{"客房服务明细读取失败，请重试！"});
    EXPECT_EQ(sink.calls.at(0).title, "错误");
    EXPECT_TRUE(listed().isEmpty());

    // From here on the server answers; the window is not told and finds out when the next detail
    // is entered.
    api.failReads.clear();
    sink.calls.clear();
    enter(QStringLiteral("熨烫"));
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_TRUE(fee->RoomServiceDetails().loaded());
    // The two stored details were fetched first and the new one was added behind them.
    EXPECT_EQ(listed(), (QStringList{"洗衣", "擦鞋", "熨烫"}));
    fee->close();
    const QString stored =
        ReadChecked(client.api, RoomServiceDetailDb(), kRoomServiceDetailItem, QStringLiteral("洗衣服务")).value;
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(stored, "服务明细"), "2-熨烫"), " ");
    // The existing value survives the write at the close. Had the window taken the detail into its
    // unread list and saved that, 洗衣 and 擦鞋 would have been lost.
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(stored, "服务明细"), "2-洗衣"), "1");
}

TEST_F(FyxxFrmPostingE2E, ListPrintsLogAndShowTheTabInTheResultWindow)
{
    open();
    // No entry: logged, nothing shown.
    fee->KffwPrint_Click();
    EXPECT_FALSE(CmnGrd::Loaded() && CmnGrd::Instance().isVisible());
    // The same text serves as the remark in the log and as the title of the result window.
    const QString title = QStringLiteral("结账号：") + kFolio + QStringLiteral("的客房服务费用清单");
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().at(0).content, "清单打印操作");
    EXPECT_EQ(login.log().at(0).remark, title);

    set("Fwlb", QStringLiteral("洗衣服务"));
    set("Fwmx", QStringLiteral("干洗"));
    set("Fwje", QStringLiteral("45"));
    fee->KffwAdd_Click();
    QString shownTitle;
    int shownRows = 0;
    // The second print opens a modal window and does not return until that is closed, so the timer
    // has to read it and close it; otherwise the test would hang.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Instance() is reached only once the window is loaded. Waiting until it is the active
        // modal window makes sure that it is filled and open before it is read and closed.
        if (!CmnGrd::Loaded() || QApplication::activeModalWidget() != &CmnGrd::Instance())
            return;
        shownTitle = CmnGrd::Instance().windowTitle();
        shownRows = CmnGrd::Instance().Grd()->Rows();
        CmnGrd::Instance().close();
        poll.stop();
    });
    poll.start();
    fee->KffwPrint_Click();
    poll.stop();
    EXPECT_EQ(shownTitle, title);
    // The heading and the one charge posted above.
    EXPECT_EQ(shownRows, 2);
}
