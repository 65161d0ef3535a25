// The staff list's roster and staffing table over the in-memory store, the
// result window read and closed by a script; what they could not read.
#include "tests/client/personnel/ui/PersonnelTestSupport.h"

#include "client/common/ui/CmnGrd.h"
#include "client/core/ClockService.h"
#include "client/personnel/ui/FrmYgxx.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTimer>

using namespace hostra;
using namespace hostra::test;
namespace cmd = tavo::protocol::cmd;

namespace {

// Clicks the staff window's two report buttons and checks the table that comes up. SetUp stores
// three departments whose detail records say more than their summaries. A test opens the window,
// chooses a department and calls report(), which copies the modal grid into shown, caption,
// viewOnly, busy and rows for the assertions to read. Those fields keep their values between
// clicks, so a test that reports twice must reset them itself.
class FrmYgxxReportsTest : public PersonnelTest {
protected:
    void SetUp() override
    {
        PersonnelTest::SetUp();
        // A fatal failure in the base set-up returns from that function alone, so it has to be
        // asked for here before anything is stored.
        if (HasFatalFailure())
            return;
        SetClock(&clock);
        // 保安 is left out on purpose of the expected column order: it can reach the staffing table
        // through 钱九's record alone.
        category("岗位定义", {"经理", "收银员", "厨师"});
        department("餐饮部", {{"005", "赵六", "餐饮部", "收银员"}, {"006", "吴七", "餐饮部", "收银员"}});
        // The fifth field is a part-time department: 钱九 belongs to 保安部 and is also listed under
        // 餐饮部.
        department("保安部", {{"009", "钱九", "保安部", "保安", "餐饮部"}});
        department("工程部", {});
        // The detail records differ from the summaries: the roster reads these.
        store.WriteRecord(kDetail, "餐饮部", "005", RecordOf({"005", "赵六", "餐饮部", "收银员"}) + "<性别>女</性别>");
        // 民族 is stored for 009 alone, and 006 gets no 性别, so its roster cell must stay blank.
        store.WriteRecord(kDetail, "保安部", "009",
                          RecordOf({"009", "钱九", "保安部", "保安", "餐饮部"}) + "<性别>男</性别><民族>汉</民族>");
    }
    void TearDown() override
    {
        // The result window is reached through the class, not the fixture, so one left by a failed
        // assertion would outlast this test.
        if (CmnGrd::Loaded())
            CmnGrd::Unload();
        // The clock is a member of this fixture; the pointer to it must be gone before the fixture
        // is destroyed.
        SetClock(nullptr);
        PersonnelTest::TearDown();
    }

    FrmYgxx& open()
    {
        window = std::make_unique<FrmYgxx>(store, login, session);
        window->show();
        return *window;
    }
    void choose(const QString& department)
    {
        // Setting the index from code does not emit the combo box's activated signal, so the
        // handler is called by hand.
        window->ComBm->setCurrentIndex(window->ComBm->findText(department));
        window->ComBm_Click();
    }
    // Clicks the button; the result window's grid is read and closed.
    void report(ImageButton* button)
    {
        // The click does not return while the result window is modal; the timer fires inside that
        // window's event loop and is destroyed with this function.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* g = qobject_cast<CmnGrd*>(QApplication::activeModalWidget());
            // Ticks before the window is up, or over some other modal window, are passed over.
            if (!g)
                return;
            shown = true;
            caption = g->windowTitle();
            viewOnly = g->ViewOnly();
            busy = window->Busy();
            for (int r = 0; r < g->Grd()->Rows(); ++r)
                rows.append(g->Grd()->Matrix().RowTexts(r));
            g->close();
        });
        poll.start(5);
        button->click();
    }
    // Finds a row by its second cell (employee number or department) or its first. With no match
    // the list is empty, and at() on it would be out of range.
    QStringList row(const QString& first) const
    {
        for (const QStringList& r : rows) {
            if (r.value(1) == first || r.value(0) == first)
                return r;
        }
        return {};
    }

    FixedClock clock{QDateTime(QDate(2024, 5, 17), QTime(9, 0))};
    std::unique_ptr<FrmYgxx> window;
    bool shown = false, busy = false;
    int viewOnly = -1;
    QString caption;
    QList<QStringList> rows;
};

TEST_F(FrmYgxxReportsTest, TheRosterReadsEachRowFromItsOwnDepartment)
{
    FrmYgxx& w = open();
    choose("餐饮部");
    // The title row, 005 and 006, and the part-timer 009.
    ASSERT_EQ(w.YgxxQd->Rows(), 4);
    report(w.CmdPrint);
    ASSERT_TRUE(shown);
    EXPECT_EQ(caption, "餐饮部员工花名册");
    EXPECT_EQ(viewOnly, 1);
    EXPECT_TRUE(busy);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.at(0), FrmYgxx::RosterCaptions());
    EXPECT_EQ(rows.at(0).size(), 58);
    const int sex = int(FrmYgxx::RosterCaptions().indexOf("性别"));
    const int nation = int(FrmYgxx::RosterCaptions().indexOf("民族"));
    const QStringList partTimer = row("009");
    ASSERT_FALSE(partTimer.isEmpty());
    EXPECT_EQ(partTimer.at(3), "钱九");
    // 009 was listed under 餐饮部, but this value stands in 保安部's detail record, so the roster must
    // look there.
    EXPECT_EQ(partTimer.at(sex), "男");
    EXPECT_EQ(partTimer.at(nation), "汉");
    EXPECT_EQ(row("005").at(sex), "女");
    EXPECT_EQ(row("006").at(sex), "");
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().at(0).content, "执行员工名册打印功能");
    EXPECT_EQ(login.log().at(0).remark, "共有:3条信息打印或显示");
    EXPECT_FALSE(CmnGrd::Loaded());
    EXPECT_FALSE(w.Busy());
}

TEST_F(FrmYgxxReportsTest, AnEmptyListMakesNoRoster)
{
    FrmYgxx& w = open();
    report(w.CmdPrint);
    // Called directly with no timer running: a window opened here would have nothing to close it.
    w.CmdPrint_Click();
    EXPECT_FALSE(shown);
    EXPECT_FALSE(CmnGrd::Loaded());
    EXPECT_TRUE(login.log().isEmpty());
}

TEST_F(FrmYgxxReportsTest, TheStaffingTableCountsPostsAndBlanksTheEmptyOnes)
{
    FrmYgxx& w = open();
    choose("餐饮部");
    // A leftover search text must not narrow the count, and must be gone afterwards.
    w.TxtXm->setText("赵");
    report(w.Tj_cmd);
    ASSERT_TRUE(shown);
    EXPECT_EQ(caption, "2024年05月份员工编制表");
    EXPECT_EQ(viewOnly, 1);
    // The listed posts, then 保安, met in the records.
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.at(0), QStringList({"序号", "部门", "人数", "经理", "收银员", "厨师", "保安"}));
    // 005 and 006 make 2. 钱九 is not counted here, though the list shows him, but once under his
    // own 保安部.
    EXPECT_EQ(row("餐饮部"), QStringList({"01", "餐饮部", "2", "", "2", "", ""}));
    EXPECT_EQ(row("保安部"), QStringList({"02", "保安部", "1", "", "", "", "1"}));
    EXPECT_EQ(row("工程部"), QStringList({"03", "工程部", "0", "", "", "", ""}));
    // 2 + 1 + 0 = 3; a post nobody holds stays blank in the totals too.
    EXPECT_EQ(rows.last(), QStringList({"合计", "", "3", "", "2", "", "1"}));
    // The list is left empty, with no department chosen.
    EXPECT_EQ(w.ComBm->currentIndex(), -1);
    EXPECT_EQ(w.ComBm->currentText(), "");
    EXPECT_EQ(w.YgxxQd->Rows(), 1);
    EXPECT_EQ(w.TxtXm->text(), "");
    EXPECT_EQ(w.YgqdFrm->title(), "员工信息清单");
    EXPECT_FALSE(w.Busy());
    EXPECT_FALSE(CmnGrd::Loaded());
    EXPECT_TRUE(login.log().isEmpty());
}

// A record the reports could not read is named, not shown as blank figures:
// the roster names the employee whose details are missing, the staffing
// table leaves out a department it could not read whole and names it.
TEST_F(FrmYgxxReportsTest, WhatTheReportsCouldNotReadIsNamed)
{
    FrmYgxx& w = open();
    choose("餐饮部");
    ASSERT_EQ(w.YgxxQd->Rows(), 4);
    const QString timeOut = QStringLiteral("<ERROR>命令响应超时</ERROR>");
    // Set after the listing, which had to succeed first. Requests answered with nullopt go on to
    // the store.
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kBufferedRead && r.arg(tavo::protocol::arg::kItem) == QStringLiteral("保安部"))
            return timeOut;
        return std::nullopt;
    };
    sink.calls.clear();
    report(w.CmdPrint);
    ASSERT_TRUE(shown);
    EXPECT_EQ(sink.messageTexts(), QStringList{"以下员工的详细信息读取失败，花名册中其资料空缺，请重试：009"});
    EXPECT_EQ(sink.calls.at(0).title, "错误");
    EXPECT_EQ(row("005").at(int(FrmYgxx::RosterCaptions().indexOf("性别"))), "女");

    // The staffing table lists whole departments instead of reading single records, so another
    // command has to fail.
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kListRecords && r.arg(tavo::protocol::arg::kItem) == QStringLiteral("保安部"))
            return timeOut;
        return std::nullopt;
    };
    shown = false;
    rows.clear();
    sink.calls.clear();
    report(w.Tj_cmd);
    ASSERT_TRUE(shown);
    EXPECT_EQ(sink.messageTexts(), QStringList{"以下部门的员工资料未能读取，本表缺其员工：保安部"});
    // Six cells, not seven: 保安 was known from the unread department alone, so its column is gone.
    EXPECT_EQ(row("餐饮部"), QStringList({"01", "餐饮部", "2", "", "2", ""}));
    EXPECT_TRUE(row("保安部").isEmpty());
    // The numbering closes up: 工程部 is 02 here and 03 when 保安部 can be read.
    EXPECT_EQ(row("工程部"), QStringList({"02", "工程部", "0", "", "", ""}));
}

}  // namespace
