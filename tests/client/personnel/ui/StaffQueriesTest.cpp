// The staff queries over the in-memory store, their windows scripted: the
// condition and sub-query windows as the queries set them up, the hits of
// every department, the sub-table rows, a stop, no hit, and the departed
// staff.
#include "tests/client/personnel/ui/PersonnelTestSupport.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/CmnSubQuery.h"
#include "client/common/ui/WaitFrm.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/ui/FrmYgxx.h"
#include "client/personnel/ui/StaffQueries.h"
#include "client/personnel/ui/frmManRecord.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QTimer>

using namespace hostra;
using namespace hostra::test;
namespace cmd = tavo::protocol::cmd;

namespace {

// Without training rows the sub-table's tag is left out altogether, as for 周丽, so the queries also
// meet a record that has no such table.
QString Staff(const QString& number, const QString& name, const QString& sex, const QString& training = QString())
{
    QString text = QStringLiteral("<编号>%1</编号>\r\n<姓名>%2</姓名>\r\n<性别>%3</性别>").arg(number, name, sex);
    if (!training.isEmpty())
        text += QStringLiteral("\r\n<培训简历>%1</培训简历>").arg(training);
    return text;
}

// Numbers the rows from 01 in the order given: {甲校, 过期}, {乙校, 有效} becomes a <01> block followed by
// a <02> block. The caller, Staff(), adds the enclosing tag.
QString Training(const QList<QPair<QString, QString>>& rows)
{
    QString text;
    int n = 0;
    for (const auto& [unit, state] : rows) {
        const QString tag = QStringLiteral("%1").arg(++n, 2, 10, QLatin1Char('0'));
        text += QStringLiteral("<%1><培训单位>%2</培训单位><培训状态>%3</培训状态></%1>").arg(tag, unit, state);
    }
    return text;
}

// An unknown text selects nothing (index -1) and raises no error here.
void Pick(QComboBox* combo, const QString& text)
{
    combo->setCurrentIndex(combo->findText(text));
}

// Serves both the main and the sub-query window. The three inputs must be set before the click
// that adds them as one condition; several calls add several conditions.
template <typename W>
void Condition(W& window, const QString& field, const QString& op, const QString& target)
{
    Pick(window.Fld(), field);
    Pick(window.Cnd(), op);
    window.Vl()->setEditText(target);
    window.Add_cmd_Click();
}

QStringList Entries(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Fixture over the in-memory store. Besides the result rows, run() notes what each window offered
// when it opened, so tests can check the windows after they are gone.
class StaffQueriesTest : public PersonnelTest {
protected:
    void SetUp() override
    {
        PersonnelTest::SetUp();
        if (HasFatalFailure())
            return;
        // This record is a woman too, so she would turn up in the results if the note item were
        // searched like a department.
        store.putItem(kDetail, kStaffNoteItem, {{"0900", Staff("0900", "说明", "女")}});
        // Two women and two men's or women's cases that must fail: 0002 has an expired training
        // but is a man, 0003 has a valid training, 0004 has none. Only 0001 meets both the sex and
        // the training condition.
        store.putItem(kDetail, "前厅部",
                      {{"0001", Staff("0001", "李红", "女", Training({{"甲校", "过期"}, {"乙校", "有效"}, {"丙校", "过期"}}))},
                       {"0002", Staff("0002", "张强", "男", Training({{"甲校", "过期"}}))}});
        store.putItem(kDetail, "客房部",
                      {{"0003", Staff("0003", "王芳", "女", Training({{"丁校", "有效"}}))},
                       {"0004", Staff("0004", "周丽", "女")}});
    }
    void TearDown() override
    {
        // Cleared first, because a test's hook holds references to local variables that no longer
        // exist by now, and unloading windows must not call it.
        store.onYield = {};
        if (CmnGrd::Loaded())
            CmnGrd::Unload();
        if (CmnQuery::Loaded())
            CmnQuery::Unload();
        if (CmnSubQuery::Loaded())
            CmnSubQuery::Unload();
        PersonnelTest::TearDown();
    }

    // Runs the query with each modal window answered by its script; the
    // result list is read and closed.
    void run(const std::function<void()>& query, const std::function<void(CmnQuery&)>& ask,
             const std::function<void(CmnSubQuery&)>& askSub = {})
    {
        // The query blocks in its modal windows, whose event loops keep this timer firing. Each
        // tick looks at the active modal window, and a script has to search or close so that the
        // query can go on.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* q = qobject_cast<CmnQuery*>(modal)) {
                // Noted before the script runs, since the script ends the window and the query
                // unloads it before returning.
                title = q->windowTitle();
                fields = Entries(q->Fld());
                keyCaption = q->FldTag();
                datesEnabled = q->DateFrm()->isEnabled();
                ask(*q);
            } else if (auto* s = qobject_cast<CmnSubQuery*>(modal)) {
                tables = Entries(s->FlmcQd());
                subFields = Entries(s->Fld());
                // With no script the window is closed unanswered, yet its tables and fields have
                // been noted by then.
                if (askSub)
                    askSub(*s);
                else
                    s->close();
            } else if (auto* g = qobject_cast<CmnGrd*>(modal)) {
                // Set and filled only when a result list appears. run() resets neither, so a test
                // with several queries clears shown itself, and rows may still be those of an
                // earlier query.
                shown = true;
                rows.clear();
                for (int r = 0; r < g->Grd()->Rows(); ++r)
                    rows.append(g->Grd()->Matrix().RowTexts(r));
                g->close();
            }
        });
        poll.start(5);
        query();
    }
    // Leaves out the heading row; a missing cell counts as an empty text.
    QStringList column(int c) const
    {
        QStringList cells;
        for (int r = 1; r < rows.size(); ++r)
            cells << rows.at(r).value(c);
        return cells;
    }
    // The pop-ups added since the history had the given length; earlier ones stay in it and must
    // not be counted.
    QStringList popups(qsizetype before) const { return WaitFrm::Instance().History().mid(before); }

    QString title, keyCaption;
    QStringList fields, tables, subFields;
    // Starts as true so that a false can only come from a query window that was really opened.
    bool datesEnabled = true;
    bool shown = false;
    QList<QStringList> rows;
};

TEST_F(StaffQueriesTest, WomenOfEveryDepartmentOnceWithTheKeyFirst)
{
    const qsizetype before = WaitFrm::Instance().History().size();
    run([] { frmManRecord::YgxxQuery(); },
        [](CmnQuery& q) {
            Condition(q, "性别", "等于", "女");
            q.Search_cmd_Click();
        });
    EXPECT_EQ(title, "请输入员工信息查询组合条件");
    EXPECT_EQ(fields.size(), 78);
    EXPECT_EQ(fields, StaffQueryFields());
    EXPECT_EQ(keyCaption, "编号");
    EXPECT_FALSE(datesEnabled);
    // The sub-query window opens even though this test gives it no script; it is closed without a
    // condition, and the women are listed regardless.
    EXPECT_EQ(tables, StaffQuerySubTables());
    EXPECT_EQ(subFields.size(), 15);  // 物资领用, the last filled
    ASSERT_TRUE(shown);
    ASSERT_FALSE(rows.isEmpty());
    // The 60 staff columns are followed by the 15 of the sub-table last filled in, although no
    // sub-condition was set.
    EXPECT_EQ(rows.at(0).size(), 60 + 15);
    EXPECT_EQ(rows.at(0).at(60), "物资品种");
    // 库说明 is never searched.
    EXPECT_EQ(column(0), QStringList({"0001", "0003", "0004"}));
    EXPECT_EQ(column(2), QStringList({"李红", "王芳", "周丽"}));
    EXPECT_EQ(column(3), QStringList({"女", "女", "女"}));
    // The sex stands in the list twice, near the front in column 3 and again in column 28.
    EXPECT_EQ(column(28), column(3));
    EXPECT_TRUE(popups(before).isEmpty());
    // The query unloads its windows itself; a leftover one would carry its state into the next
    // query.
    EXPECT_FALSE(CmnGrd::Loaded());
    EXPECT_FALSE(CmnQuery::Loaded());
}

TEST_F(StaffQueriesTest, ASubConditionGivesOneRowPerMatchingSubTableRow)
{
    // The second round shows that nothing of the first is left over, such as sub-tables listed
    // twice or old conditions.
    for (int round = 0; round < 2; ++round) {
        run([] { YgxxQuery(); },
            [](CmnQuery& q) {
                Condition(q, "性别", "等于", "女");
                q.Search_cmd_Click();
            },
            [](CmnSubQuery& s) {
                Pick(s.FlmcQd(), "培训简历");
                s.FlmcQd_Click();
                Condition(s, "培训状态", "等于", "过期");
                s.Search_cmd_Click();
            });
        // A second query lists the eight sub-tables once again.
        EXPECT_EQ(tables, StaffQuerySubTables());
        ASSERT_EQ(rows.size(), 3) << round;
        // Choosing 培训简历 puts its 9 columns after the 60 of the staff, in place of the 15 seen
        // without a choice.
        EXPECT_EQ(rows.at(0).size(), 60 + 9);
        EXPECT_EQ(rows.at(0).at(61), "培训单位");
        // 李红 is repeated for 甲校 and 丙校, while her valid training at 乙校 gives no row.
        EXPECT_EQ(column(0), QStringList({"0001", "0001"}));
        EXPECT_EQ(column(61), QStringList({"甲校", "丙校"}));
        EXPECT_EQ(column(64), QStringList({"过期", "过期"}));
        EXPECT_EQ(column(2), QStringList({"李红", "李红"}));
    }
}

TEST_F(StaffQueriesTest, AStopKeepsTheRowsFoundSoFar)
{
    // The operator stops once the first department's only woman is in: while
    // its search lets events run after the hit, or between two departments.
    for (const int stopAt : {1, 2}) {
        const qsizetype before = WaitFrm::Instance().History().size();
        int yields = 0;  // since the first row is in
        store.onYield = [&] {
            // Counting starts once the grid has more than its heading, so yields before the first
            // hit do not matter. The comparison is for equality, so the stop is given once, at the
            // first or the second yield after the hit.
            if (CmnGrd::Loaded() && CmnGrd::Instance().Grd()->Rows() > 1 && ++yields == stopAt)
                CmnGrd::Instance().SetTimer1Tag(kCmdAbort);
        };
        // The previous round left this true, which would hide a list that fails to appear.
        shown = false;
        run([] { YgxxQuery(); },
            [](CmnQuery& q) {
                Condition(q, "性别", "等于", "女");
                q.Search_cmd_Click();
            });
        ASSERT_TRUE(shown) << stopAt;
        // Without the stop 0003 and 0004 from 客房部 would follow. The row already found is still
        // shown, and no pop-up claims that nothing was found.
        EXPECT_EQ(column(0), QStringList({"0001"})) << stopAt;
        EXPECT_TRUE(popups(before).isEmpty()) << stopAt;
    }
}

TEST_F(StaffQueriesTest, NoHitOrACancelShowNoList)
{
    const qsizetype before = WaitFrm::Instance().History().size();
    run([] { YgxxQuery(); },
        [](CmnQuery& q) {
            Condition(q, "姓名", "等于", "无人");
            q.Search_cmd_Click();
        });
    EXPECT_FALSE(shown);
    EXPECT_EQ(popups(before), QStringList({"重新查询:没有找到满足条件的信息！"}));
    EXPECT_FALSE(CmnGrd::Loaded());

    // The first query filled this through its sub-query window, so it is emptied to prove that the
    // cancelled one never opens that window.
    tables.clear();
    run([] { YgxxQuery(); }, [](CmnQuery& q) { q.close(); });
    EXPECT_FALSE(shown);
    EXPECT_TRUE(tables.isEmpty());  // the sub-query window is not shown
    // Still the one pop-up of the first query: a cancel is silent and is not reported as a search
    // without hits.
    EXPECT_EQ(popups(before).size(), 1);
    EXPECT_FALSE(CmnQuery::Loaded());
}

// Every department is searched: a department list that got no answer is
// said, never "nothing found".
TEST_F(StaffQueriesTest, ADepartmentListThatCannotBeReadIsToldNotNothingFound)
{
    const qsizetype before = WaitFrm::Instance().History().size();
    // The store answers the request for the department list with an error, so the query learns of
    // no department to search.
    store.scriptReply(cmd::kListItems, QStringLiteral("<ERROR>命令响应超时</ERROR>"));
    // Earlier messages are dropped so that the first entry is the one this query gives.
    sink.calls.clear();
    run([] { YgxxQuery(); },
        [](CmnQuery& q) {
            Condition(q, "性别", "等于", "女");
            q.Search_cmd_Click();
        });
    EXPECT_FALSE(shown);
    EXPECT_EQ(sink.messageTexts(), QStringList{"部门清单读取失败，查询没有进行，请重试！"});
    EXPECT_EQ(sink.calls.at(0).title, "错误");
    // The failure goes to the message sink as an error, and the pop-up for an empty result stays
    // away.
    EXPECT_TRUE(popups(before).isEmpty());
    EXPECT_FALSE(CmnGrd::Loaded());
    EXPECT_FALSE(CmnQuery::Loaded());
}

TEST_F(StaffQueriesTest, DepartedStaffShowTheirNumberAndTheDeletion)
{
    const QString history = StaffDatabases::DetailHistory();
    // The history database exists but holds no records yet, so the first query runs into an empty
    // result, not a missing database.
    store.setDatabase(history);
    const qsizetype before = WaitFrm::Instance().History().size();
    // Without departed staff: the pop-up.
    run([] { YglsxxQuery(); },
        [](CmnQuery& q) {
            Condition(q, "编号", "等于", "0044");
            q.Search_cmd_Click();
        });
    EXPECT_FALSE(shown);
    EXPECT_EQ(popups(before), QStringList({"重新查询:没有找到满足条件的信息！"}));

    // Departed staff are keyed by the time of deletion, not by employee number, so the number has
    // to come from the record's own 编号.
    store.putItem(history, "删除资料",
                  {{"2024-05-17 09:00:00",
                    Staff("0044", "钱多", "男") + "\r\n<处理日期>2024-05-17</处理日期>\r\n<操作人>CLERK</操作人>"},
                   {"2024-05-18 09:00:00", Staff("0045", "孙少", "男")}});
    run([] { frmManRecord::YglsxxQuery(); },
        [](CmnQuery& q) {
            Condition(q, "编号", "等于", "0044");
            q.Search_cmd_Click();
        });
    EXPECT_EQ(title, "请输入离职员工信息查询组合条件");
    EXPECT_EQ(fields, StaffHistoryQueryFields());
    // One field more than the 78 offered for current staff.
    EXPECT_EQ(fields.size(), 79);
    // No caption for the key here, where the staff query shows 编号.
    EXPECT_EQ(keyCaption, "");
    // Nothing in this test has filled the tables, so both queries went from the condition window
    // to the result without a sub-query window.
    EXPECT_TRUE(tables.isEmpty());
    ASSERT_TRUE(shown);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).size(), 60);
    // The row starts with the employee number, not with the time the record is stored under; 0045
    // does not match and is left out.
    EXPECT_EQ(rows.at(1).first(), "0044");
    EXPECT_EQ(rows.at(1).mid(58), QStringList({"2024-05-17", "CLERK"}));
}

TEST_F(StaffQueriesTest, TheListRunsAQueryDisabledAndBusy)
{
    FrmYgxx list(store, login, session);
    list.show();
    bool disabled = false, busy = false;
    // The click returns only when the query is over, so the state during the query has to be read
    // inside the script, while the condition window is open.
    run([&] { list.Scancmd->click(); },
        [&](CmnQuery& q) {
            disabled = !list.isEnabled();
            busy = list.Busy();
            q.close();
        });
    EXPECT_EQ(title, "请输入员工信息查询组合条件");
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(busy);
    // Cancelling the query must also give the list back: enabled again and no longer busy.
    EXPECT_TRUE(list.isEnabled());
    EXPECT_FALSE(list.Busy());

    // Emptied so that the title checked next is known to come from the second button's window.
    title.clear();
    run([&] { list.HistCmd->click(); }, [](CmnQuery& q) { q.close(); });
    EXPECT_EQ(title, "请输入离职员工信息查询组合条件");
}

}  // namespace
