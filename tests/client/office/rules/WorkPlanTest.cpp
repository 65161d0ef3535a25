// The work-plan rules: the rows of each list scope by rights and department,
// the whole condition text, the scope that each refresh moves to, and the
// names of the history and phrase databases.
#include "client/common/rules/QueryCondition.h"
#include "client/core/ParameterSet.h"
#include "client/office/rules/WorkPlanScope.h"
#include "client/office/rules/WorkPlanTask.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::office;

namespace {

QStringList Joined(const QList<QStringList>& rows)
{
    QStringList out;
    for (const QStringList& row : rows)
        out << row.join(' ').trimmed();
    return out;
}

// A clock that moves on by a step every time it is read.
class SteppingClock final : public ClockService {
public:
    explicit SteppingClock(qint64 stepMs) : m_step(stepMs) {}
    QDateTime now() const override
    {
        const QDateTime at = m_at;
        m_at = m_at.addMSecs(m_step);
        return at;
    }

private:
    qint64 m_step;
    mutable QDateTime m_at{QDate(2031, 5, 20), QTime(10, 0)};
};

}  // namespace

TEST(WorkPlanScopeTest, RowsFollowTheRightsAndTheDepartment)
{
    struct Case {
        int scope;
        bool all, dept;
        const char* department;
        QStringList rows;
    } cases[] = {
        {0, true, false, "所有部门", {"或者 下达 非空"}},
        {1, true, true, "所有部门", {"或者 下达 非空"}},
        {2, true, false, "所有部门", {"或者 下达 非空"}},
        {3, true, false, "所有部门", {"或者 责任人 等于 甲"}},
        {0, true, false, "前厅部", {"或者 主办单位 等于 前厅部", "或者 协办单位 等于 前厅部", "或者 验收单位 等于 前厅部"}},
        {1, true, false, "前厅部", {"或者 主办单位 等于 前厅部", "或者 协办单位 等于 前厅部"}},
        {2, true, false, "前厅部", {"或者 主办单位 等于 前厅部"}},
        // 部门计划 alone takes the department whatever it reads.
        {0, false, true, "所有部门", {"或者 主办单位 等于 所有部门", "或者 协办单位 等于 所有部门", "或者 验收单位 等于 所有部门"}},
        {2, false, true, "客房部", {"或者 主办单位 等于 客房部"}},
        {3, false, true, "客房部", {"或者 责任人 等于 甲"}},
        {0, false, false, "所有部门", {"或者 责任人 等于 甲", "或者 协办人 等于 甲", "或者 下达 等于 甲", "或者 验收人 等于 甲"}},
        {1, false, false, "前厅部", {"或者 责任人 等于 甲", "或者 协办人 等于 甲"}},
        {2, false, false, "前厅部", {"或者 责任人 等于 甲"}},
        {3, false, false, "前厅部", {"或者 责任人 等于 甲"}},
        {4, false, false, "前厅部", {}},
    };
    for (const Case& c : cases) {
        const PlanScopeInputs in{c.all, c.dept, QString::fromUtf8(c.department), QStringLiteral("甲")};
        EXPECT_EQ(Joined(PlanScopeRows(c.scope, in)), c.rows) << c.scope << ' ' << c.all << c.dept << c.department;
    }
}

TEST(WorkPlanScopeTest, TheConditionTextEndsWithTheOpenTaskRowAndSanitisesTargets)
{
    const QString text = PlanScopeConditions(1, {false, false, QString(), QStringLiteral("<甲>")});
    ASSERT_FALSE(tavo::GetTagValue(text, tavo::protocol::arg::kConditions).isEmpty());
    QStringList rows;
    for (const tavo::ConditionRow& row : ReadConditionText(text))
        rows << QStringList{row.relation, row.field, row.word, row.target}.join(' ').trimmed();
    EXPECT_EQ(rows, QStringList({"或者 责任人 等于 ＜甲＞", "或者 协办人 等于 ＜甲＞", "并且 完成日期 为空"}));
    // Rows are numbered from 00; the closing row has no target.
    const QString closing = tavo::GetTagValue(text, QStringLiteral("02"));
    EXPECT_TRUE(closing.contains(QStringLiteral("完成日期")));
    EXPECT_FALSE(closing.contains(QStringLiteral("<目标>")));
}

TEST(WorkPlanScopeTest, EachRefreshMovesOnAndFourBringTheScopeBack)
{
    PlanScopeState state;
    FixedClock clock{QDateTime(QDate(2031, 5, 20), QTime(10, 0))};
    QList<int> seen;
    for (int i = 0; i < 5; ++i) {
        state.noteRefresh(clock);
        seen << state.chooseScope(clock);
        clock.advanceMs(60000);
    }
    EXPECT_EQ(seen, QList<int>({1, 2, 3, 0, 1}));
    EXPECT_EQ(PlanScopeTitles().at(1), "主办、协办任务清单");
    // More than 2 seconds between noting and choosing goes back to scope 0.
    SteppingClock slow(2500);
    state.noteRefresh(slow);
    EXPECT_EQ(state.chooseScope(slow), 0);
}

TEST(WorkPlanTaskTest, HistoryAndPhraseDatabaseNames)
{
    ParameterTextMap paras;
    SetParaTexts(&paras);
    EXPECT_EQ(PlanDatabase(), "Jhrw\\Jhrw.Rvl");
    EXPECT_EQ(PlanHistoryDatabase(QDate(2031, 5, 20)), "Jhrw\\Jhrw\\31\\3105.rvl");
    // A task lies in the month its number was taken in.
    EXPECT_EQ(PlanHistoryDatabaseOf("310520101500"), PlanHistoryDatabase(QDate(2031, 5, 20)));
    EXPECT_EQ(PlanHistoryDatabaseOf("31"), "");
    EXPECT_EQ(PlanHistoryDatabase(QDate()), "");
    paras.set("JhrwDBlj", "Plan\\");
    EXPECT_EQ(PlanHistoryDatabaseOf("291231235959"), "Plan\\Jhrw\\29\\2912.rvl");
    EXPECT_EQ(PlanPhraseDatabase("张三"), "张三\\工作计划惯用语.rvl");
    EXPECT_EQ(PlanCaptions().size(), kPlanColumns);
    EXPECT_EQ(PlanCaptions().at(kPlanDoneDate), "完成日期");
    EXPECT_EQ(PlanStates().size(), 7);
    SetParaTexts(nullptr);
}
