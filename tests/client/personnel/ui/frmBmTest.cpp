// The department window over the in-memory store: names refused before any
// request, a deletion refused while an item cannot be read, the enabling
// timer, Enter and the labels, and the close rule while the list loads.
#include "tests/client/personnel/ui/PersonnelTestSupport.h"

#include "client/common/rules/SettledWrite.h"
#include "client/core/CommandExchange.h"
#include "client/personnel/ui/frmBm.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "tests/support/GridTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QTimer>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::RecordingMessageSink;
namespace cmd = tavo::protocol::cmd;

namespace {

class frmBmTest : public PersonnelTest {
protected:
    frmBm& open()
    {
        window = std::make_unique<frmBm>(store, login);
        window->show();
        return *window;
    }
    int rowOf(const QString& name) const
    {
        for (int r = 1; r < window->Bmqd->Rows(); ++r) {
            if (window->Bmqd->TextMatrix(r, 1) == name)
                return r;
        }
        return -1;
    }

    std::unique_ptr<frmBm> window;
};

}  // namespace

TEST_F(frmBmTest, TheListShowsTheSummaryItemsNumbered)
{
    department("前厅部", {});
    department("客房部", {});
    frmBm& w = open();
    EXPECT_EQ(w.windowTitle(), "部门信息管理");
    EXPECT_EQ(w.Bmqd->Matrix().Texts(),
              QList<QStringList>({{"序号", "部门名称"}, {"1", "前厅部"}, {"2", "客房部"}}));
    EXPECT_EQ(w.Bmqd->ColAlignment(0), 4);
    EXPECT_EQ(w.Bmqd->ColAlignment(1), 4);
    EXPECT_EQ(w.Timer1->interval(), 500);
    EXPECT_TRUE(w.Timer1->isActive());
}

// The department window acts on its list: one that got no answer is told,
// never shown as no department.
TEST_F(frmBmTest, AListThatCannotBeReadIsTold)
{
    department("前厅部", {});
    store.scriptReply(cmd::kListItems, QStringLiteral("<ERROR>无法连接服务器</ERROR>"));
    sink.calls.clear();
    frmBm& w = open();
    EXPECT_EQ(sink.messageTexts(), QStringList{"部门清单读取失败，部门没有列出，请重新打开！"});
    EXPECT_EQ(sink.calls.at(0).title, "错误");
    EXPECT_EQ(w.Bmqd->Rows(), 1);
    EXPECT_FALSE(w.Busy());
}

TEST_F(frmBmTest, NamesThatCannotBeDepartmentsAreRefusedBeforeAnyRequest)
{
    store.putItem(kSummary, "0101", {});
    store.putItem(kSummary, "a/b", {});
    store.putItem(kDetail, "0101", {});
    frmBm& w = open();
    // Shown as they stand.
    ASSERT_GT(rowOf("0101"), 0);
    ASSERT_GT(rowOf("a/b"), 0);
    for (const char* name : {"0101", "a/b", "库说明"}) {
        const QString text = QString::fromUtf8(name);
        for (bool adding : {true, false}) {
            store.clearRequests();
            sink.calls.clear();
            if (adding) {
                w.Bmmc->setText(text);
                w.CmdAddBm_Click();
            } else {
                const int row = rowOf(text) > 0 ? rowOf(text) : 1;
                w.Bmqd->SetTextMatrix(row, 1, text);
                w.Bmqd->SetRow(row);
                w.CmdDelBm_Click();
            }
            EXPECT_TRUE(store.requests().isEmpty()) << name << adding;
            ASSERT_EQ(sink.calls.size(), 1) << name << adding;
            EXPECT_EQ(sink.calls[0].text, "部门名称不合法：" + text);
            EXPECT_EQ(sink.calls[0].title, "失败");
        }
    }
    EXPECT_TRUE(store.record(kSummary, QString(), "0101").has_value());
    EXPECT_TRUE(login.log().isEmpty());
}

TEST_F(frmBmTest, ADepartmentWhoseItemCannotBeReadIsNotDeleted)
{
    department("工程部", {});
    frmBm& w = open();
    w.Bmqd->SetRow(rowOf("工程部"));
    store.clearRequests();
    store.scriptReply(cmd::kReadRecord, "<ERROR>命令响应超时</ERROR>", -1);
    w.CmdDelBm_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "部门员工信息无法读取，不能删除！");
    EXPECT_EQ(sink.calls[0].title, "提示");
    EXPECT_EQ(store.requestCount(cmd::kDeleteItem), 0);
    EXPECT_TRUE(store.record(kSummary, QString(), "工程部").has_value());
    EXPECT_TRUE(store.record(kDetail, QString(), "工程部").has_value());
    EXPECT_TRUE(login.log().isEmpty());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(w.Busy());
}

TEST_F(frmBmTest, TheTimerEnablesTheButtonsAndEnterOrTheLabelAddsEvenOneCharacter)
{
    frmBm& w = open();
    const struct {
        const char* text;
        bool addEnabled;
    } cases[] = {{"", false}, {"部", false}, {"客房", true}};
    for (const auto& c : cases) {
        w.Bmmc->setText(QString::fromUtf8(c.text));
        w.Timer1_Timer();
        EXPECT_EQ(w.CmdAddBm->isEnabled(), c.addEnabled) << c.text;
    }
    EXPECT_FALSE(w.CmdDelBm->isEnabled());

    w.Bmmc->setText("厨");
    w.Timer1_Timer();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w.Bmmc, &enter);
    EXPECT_TRUE(store.record(kSummary, QString(), "厨").has_value());
    EXPECT_EQ(w.Bmmc->text(), "");
    w.Bmmc->setText("仓");
    w.Timer1_Timer();
    ClickAt(w.LbAdd, QPoint(2, 2));
    EXPECT_TRUE(store.record(kDetail, QString(), "仓").has_value());
    EXPECT_EQ(w.Bmqd->Matrix().Texts().mid(1), QList<QStringList>({{"1", "厨"}, {"2", "仓"}}));

    w.Bmqd->SetRow(2);
    w.Timer1_Timer();
    EXPECT_TRUE(w.CmdDelBm->isEnabled());
    ClickAt(w.LbDel, QPoint(2, 2));
    EXPECT_FALSE(store.record(kSummary, QString(), "仓").has_value());
    EXPECT_EQ(w.Bmmc->text(), "仓");
}

// A creation or a deletion whose answer was lost after the server made it
// counts once the item lists show it made: the department is reported added
// (deleted) and logged, and the operator is not sent to a retry that would be
// refused. A department that is there already is still refused.
TEST_F(frmBmTest, AnAnswerLostAfterTheChangeCountsAndADuplicateIsStillRefused)
{
    department("工程部", {});
    frmBm& w = open();
    const QString lost = QStringLiteral("<ERROR>命令响应超时</ERROR>");
    store.scriptReplyAfterServing(cmd::kCreateItem, lost);
    w.Bmmc->setText("餐饮部");
    w.CmdAddBm_Click();
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_TRUE(store.record(kDetail, QString(), "餐饮部").has_value());
    EXPECT_TRUE(store.record(kSummary, QString(), "餐饮部").has_value());
    EXPECT_EQ(login.log().size(), 1);
    EXPECT_GE(rowOf("餐饮部"), 1);

    w.Bmmc->setText("工程部");
    w.CmdAddBm_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "不能增加部门：工程部，请检查部门名称是否有重复或错误!代码: 3");
    sink.calls.clear();

    store.scriptReplyAfterServing(cmd::kDeleteItem, lost);
    w.Bmqd->SetRow(rowOf("工程部"));
    w.CmdDelBm_Click();
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_FALSE(store.record(kSummary, QString(), "工程部").has_value());
    EXPECT_FALSE(store.record(kDetail, QString(), "工程部").has_value());
    EXPECT_EQ(login.log().size(), 2);
    EXPECT_EQ(rowOf("工程部"), -1);
}

// The creation's answer lost and the item lists not answered while they
// are asked: told that it is not known whether the department was made. The
// next click settles it first: the item found made is told as saved (a
// department is held once: never a duplicate to refuse), and the click
// makes the department in the other database once.
TEST_F(frmBmTest, ACreationThatCouldNotBeSettledIsToldAndTheNextClickCompletesIt)
{
    const SettleTiming saved = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    frmBm& w = open();
    store.scriptReplyAfterServing(cmd::kCreateItem, kTimeoutReply);
    auto left = std::make_shared<int>(WriteSettleTiming().reads);
    const int sent = store.requestCount(cmd::kCreateItem);
    store.interceptor = [&, left, sent](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kListItems && store.requestCount(cmd::kCreateItem) > sent && *left > 0) {
            --*left;
            return kNoConnectionReply;
        }
        return std::nullopt;
    };
    w.Bmmc->setText("餐饮部");
    w.CmdAddBm_Click();
    store.interceptor = nullptr;
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, kSaveUnconfirmedNoted);
    EXPECT_EQ(sink.calls[0].title, kSaveUnconfirmedTitle);
    EXPECT_TRUE(store.record(kDetail, QString(), "餐饮部").has_value());
    EXPECT_FALSE(store.record(kSummary, QString(), "餐饮部").has_value());
    EXPECT_TRUE(login.log().isEmpty());

    sink.calls.clear();
    w.CmdAddBm_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList{KeptSaveFoundText("部门餐饮部")});
    EXPECT_TRUE(store.record(kSummary, QString(), "餐饮部").has_value());
    EXPECT_EQ(store.requestCount(cmd::kCreateItem), 2);
    EXPECT_EQ(login.log().size(), 1);
    EXPECT_GE(rowOf("餐饮部"), 1);
    WriteSettleTiming() = saved;
}

TEST_F(frmBmTest, TheEmptyNameGoesToTheServerAndGetsCodeThree)
{
    frmBm& w = open();
    w.Bmmc->setText("  ");
    w.LbAdd_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "不能增加部门：，请检查部门名称是否有重复或错误!代码: 3");
    EXPECT_EQ(sink.calls[0].title, "失败");
}

TEST_F(frmBmTest, ACloseWhileTheListLoadsIsRefused)
{
    department("前厅部", {});
    frmBm& w = open();
    bool closed = true;
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kListItems)
            closed = w.close();
        return std::nullopt;
    };
    w.LoadBmQd();
    store.interceptor = nullptr;
    EXPECT_FALSE(closed);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.Bmqd->Rows(), 2);
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.Timer1->isActive());
}
