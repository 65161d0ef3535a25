// The table editor against the in-process server: its grids and captions,
// the department lists from the staff summary database, the scrolling
// sheet and the pop-up frame.
#include "tests/client/core/ClientTestSupport.h"

#include "client/core/AppPaths.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/personnel/ui/frmYgEdit.h"
#include "client/widgets/FlexGrid.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/RecordingPopupNotifier.h"

#include <QComboBox>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace hostra;
using namespace hostra::test;

namespace {

const QString kSummary = QStringLiteral("Ygxx\\YgJmxx.RVL");
const QString kDetail = QStringLiteral("Ygxx\\Ygxx.RVL");

class frmYgEditE2E : public ::testing::Test {
protected:
    // Each step needs the one before it: the root is set before the server starts, and the login
    // goes over the open connection. SetProtocol and SetCurrentLogin come last and hand out plain
    // pointers to fixture members, so code under test reaches this client without being passed it.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(root.path());
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
        SetProtocol(&client.api);
        SetCurrentLogin(&login);
    }
    // Takes the pointers back in reverse order while client and login still exist, because the
    // members are destroyed after TearDown and a later test would otherwise find dangling ones.
    void TearDown() override
    {
        SetCurrentLogin(nullptr);
        SetProtocol(nullptr);
        AppPaths::setRootForTests(QString());
    }

    QTemporaryDir root;
    TestServer server;
    TestClient client;
    MemoryLoginState login;
    tavo::ui::RecordingMessageSink sink;
    RecordingPopupNotifier notifier;
};

}  // namespace

TEST_F(frmYgEditE2E, GridsDepartmentsSheetAndFrame)
{
    ASSERT_EQ(client.api.CreateDatabase(kSummary), 0);
    ASSERT_EQ(client.api.CreateDatabase(kDetail), 0);
    for (const char* name : {"前厅部", "客房部"})
        ASSERT_EQ(client.api.CreateItem(kSummary, name, QString()), 0);
    // The detail database lacks 客房部: the lists follow the summary.
    ASSERT_EQ(client.api.CreateItem(kDetail, "前厅部", QString()), 0);

    // Built after the databases are filled: nothing is loaded between here and the checks, so the
    // department lists must come from the constructor.
    frmYgEdit e;
    const QList<QPair<FlexGrid*, QStringList>> grids{
        {e.Gzjl, {"序号", "工作开始", "工作单位", "工作部门", "当时职务", "当时职称", "经历说明", "证明人", "调入部门",
                  "调入岗位", "录入员"}},
        {e.Grjl, {"序号", "经历开始", "经历结束", "相关单位", "地点", "经历说明", "证明人", "录入员"}},
        {e.Pxjl, {"序号", "培训时间", "培训单位", "证书证明", "证书编号", "培训状态", "培训费用", "培训时数", "培训说明",
                  "录入员"}},
        {e.Kqsd, {"序号", "班次名称", "缺勤折算", "开始时间", "可提前", "结束时间", "可延迟", "考勤方式", "星期设定"}},
        {e.Jcjl, {"序号", "获得时间", "奖惩名称", "奖惩级别", "奖惩单位", "奖惩说明", "证明人", "录入员"}},
        {e.Jtqk, {"序号", "关系", "亲属姓名", "出生年月", "亲属文化程度", "亲属个人情况", "录入员"}},
        {e.Flqd, {"序号", "福利种类", "状态", "办理日期", "工资基数", "单位比例", "个人比例", "单位负担", "个人负担",
                  "合计金额", "经办人", "录入员"}},
        {e.WzQd, {"序号", "物资品种", "号码型号", "领用日期", "领用状态", "合计金额", "领用说明", "领用经办", "数量",
                  "单价", "结算日期", "结算金额", "结算经办", "录入员"}},
    };
    for (const auto& [g, captions] : grids) {
        QStringList header;
        for (int c = 0; c < g->Cols(); ++c)
            header << g->TextMatrix(0, c);
        EXPECT_EQ(header, captions) << g->objectName().toStdString();
        // One row means the caption row alone; without an employee record the grids hold no data.
        EXPECT_EQ(g->Rows(), 1);
    }
    for (QComboBox* box : {e.YgBm, e.JzBm1, e.JzBm2}) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        EXPECT_EQ(items, (QStringList{"前厅部", "客房部"})) << box->objectName().toStdString();
    }
    // Scrolling down moves the sheet up: bar value 10 gives y -80, which is 8 pixels a step.
    e.Wlzw_Vsl->setValue(10);
    EXPECT_EQ(e.picWlzw->y(), -80);
    // isHidden is asked before show() because isVisible is false for every child of an unshown
    // window. Once the editor is shown, isVisible tells something about the frame itself.
    EXPECT_TRUE(e.QtxxFrm->isHidden());
    e.show();
    EXPECT_FALSE(e.QtxxFrm->isVisible());
    e.DdqkCmd_Click();
    EXPECT_TRUE(e.QtxxFrm->isVisible());
    EXPECT_EQ(e.YgxxTab->currentIndex(), 5);
}
