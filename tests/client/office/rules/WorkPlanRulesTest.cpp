// The work-plan change rules by tables: progress or acceptance by role, the
// change list, elements changed at another station, the delete rule, the
// archive rule and the stored record; and the register over the in-memory
// store: free numbers, the create-only issue, the delete that keeps the task
// when its copy fails, and the archive.
#include "client/core/ParameterSet.h"
#include "client/office/rules/PlanRegister.h"
#include "client/office/rules/WorkPlanRules.h"
#include "client/office/rules/WorkPlanTask.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::office;
namespace cmd = tavo::protocol::cmd;

namespace {

// Checks the plan rules as plain functions first, then PlanRegister over a fake store. The rule
// tests feed a grid row built by Row, where unnamed cells stay empty, or literal record text into
// one function and compare the verdict, list or record it returns. The register tests share a
// fixture whose wait callback moves the fixed clock on, so the number search advances without real
// time passing. Other stations and failed requests are played by interceptors and scripted
// replies, which have to be in place before the register call they affect.
QStringList Row(std::initializer_list<std::pair<int, const char*>> cells)
{
    QStringList row(kPlanColumns);
    for (const auto& [col, text] : cells)
        row[col] = QString::fromUtf8(text);
    return row;
}

}  // namespace

TEST(WorkPlanRulesTest, ProgressOrAcceptanceByRole)
{
    using V = PlanChangeVerdict;
    // The cases fix how roles and the acceptance fields combine. 乙 is responsible, so naming 乙 as
    // acceptor gives SelfAcceptance, while 甲, both issuer and responsible, gets Accept. 丁 has no
    // role and needs the unit and the acceptor together: either one alone gives MissingAcceptance.
    struct Case {
        const char *op, *issuer, *assistant, *responsible, *unit, *acceptor;
        V verdict;
    } cases[] = {
        {"乙", "甲", "丙", "乙", "", "", V::Progress},        // the responsible person reports progress
        {"丙", "甲", "丙", "乙", "", "", V::Progress},        // so does the assistant
        {"甲", "甲", "", "乙", "", "", V::Progress},          // and the issuer
        {"乙", "甲", "", "乙", "前厅部", "乙", V::SelfAcceptance},
        {"甲", "甲", "", "甲", "前厅部", "甲", V::Accept},    // an issuer responsible for the task may accept
        {"丁", "甲", "", "乙", "", "", V::MissingAcceptance}, // no role: always the acceptance checks
        {"丁", "甲", "", "乙", "前厅部", "", V::MissingAcceptance},
        {"丁", "甲", "", "乙", "", "丁", V::MissingAcceptance},
        {"丁", "甲", "", "乙", "前厅部", "丁", V::Accept},
        {"丁", "", "", "", "前厅部", "丁", V::Accept},
    };
    for (const Case& c : cases) {
        const PlanRoles roles{QString::fromUtf8(c.issuer), QString::fromUtf8(c.assistant),
                              QString::fromUtf8(c.responsible)};
        EXPECT_EQ(JudgePlanChange(QString::fromUtf8(c.op), roles, QString::fromUtf8(c.unit), QString::fromUtf8(c.acceptor)),
                  c.verdict)
            << c.op << ' ' << c.issuer << ' ' << c.responsible << ' ' << c.acceptor;
    }
    // The issuer is found by its tag 下达 and not by position: it stands last in this text but is
    // the first member of PlanRoles.
    EXPECT_EQ(PlanRolesOf("<责任人>乙</责任人><协办人>丙</协办人><下达>甲</下达>").issuer, "甲");
}

TEST(WorkPlanRulesTest, TheChangeListNamesEachChangedFieldInOrder)
{
    // Date, unit, acceptor and note cells are left empty here, so an empty value in the change
    // counts as unchanged for them.
    const QStringList row = Row({{kPlanState, "下达"}, {kPlanProgress, "已联系"}});
    struct Case {
        // The strings are, in order, state, progress note, done date, acceptance unit, acceptor,
        // acceptance note and details, as the list of the fourth case shows. The first six are
        // compared with the row, the details with the stored text.
        PlanChangeFields now;
        const char* stored;
        const char* list;
    } cases[] = {
        {{"下达", "已联系", "", "", "", "", ""}, "", ""},
        {{"下达", "已联系", "", "", "", "", "<单位>甲</单位>"}, "<单位>甲</单位>", ""},
        {{"已接受", "已联系", "", "", "", "", ""}, "", "接受状态 "},
        {{"完成", "已办结", "2031-05-20", "前厅部", "丁", "合格", "<电话>1</电话>"}, "",
         "接受状态 进度说明 完成日期 验收单位 验收人 验收说明 任务细节 "},
        {{"下达", "", "", "", "", "", ""}, "<电话>1</电话>", "进度说明 任务细节 "},
    };
    // Each name in the list is followed by a space, the last one too, and the comparison is exact.
    // In the last case an emptied note and emptied details both count as changes.
    for (const Case& c : cases)
        EXPECT_EQ(PlanChangeList(row, c.now, QString::fromUtf8(c.stored)), QString::fromUtf8(c.list)) << c.list;
}

TEST(WorkPlanRulesTest, ElementsChangedElsewhereAreThoseTheChangeDoesNotTouch)
{
    // The key is filled in but has no element in the stored texts below. As the first check still
    // finds no difference, the key takes no part in the comparison.
    const QStringList row = Row({{kPlanKey, "310520100000"}, {kPlanContent, "检修"}, {kPlanProgress, "已联系"},
                                 {kPlanIssuer, "甲"}});
    const QString same = "<任务内容>检修</任务内容><进度说明>已联系</进度说明><下达>甲</下达>";
    const QString noted = "<任务内容>检修</任务内容><进度说明>已上门</进度说明><下达>甲</下达>";
    // The third argument is a change list as PlanChangeList builds it. It names the elements about
    // to be written, and those are excused from the comparison.
    EXPECT_TRUE(PlanChangedElsewhere(row, same, "接受状态 完成日期 ").isEmpty());
    EXPECT_EQ(PlanChangedElsewhere(row, noted, "接受状态 完成日期 "), QList<int>({kPlanProgress}));
    // A note this change writes too is not a conflict.
    EXPECT_TRUE(PlanChangedElsewhere(row, noted, "进度说明 ").isEmpty());
    // An element missing from the stored text counts as changed when the row has a value: the row
    // says 甲, the record has no 下达. The empty list excuses nothing.
    EXPECT_EQ(PlanChangedElsewhere(row, "<任务内容>检修</任务内容><进度说明>已联系</进度说明>", ""),
              QList<int>({kPlanIssuer}));
}

TEST(WorkPlanRulesTest, DeleteAndArchiveRules)
{
    using V = PlanDeleteVerdict;
    // The operator is 甲 in each case. The issuer is judged before the completion: 乙's task with a
    // date and an acceptor gives NotIssuer, not Completed. With all set, the same task is allowed.
    struct Case {
        bool all;
        const char *issuer, *done, *acceptor;
        V verdict;
    } cases[] = {
        {false, "甲", "", "", V::Allow},         {false, "乙", "", "", V::NotIssuer},
        {false, "乙", "2031-05-20", "丙", V::NotIssuer}, {false, "甲", "2031-05-20", "", V::Completed},
        {false, "甲", "", "丙", V::Accepted},    {true, "乙", "2031-05-20", "丙", V::Allow},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JudgePlanDelete(c.all, "甲", QString::fromUtf8(c.issuer), QString::fromUtf8(c.done),
                                  QString::fromUtf8(c.acceptor)),
                  c.verdict)
            << c.all << c.issuer << c.done << c.acceptor;

    // The states 完成 and 取消 are enough alone. Another state needs both the done date and the
    // acceptor: 延期 with 2031-05-20 and 丙 is archived, with the date alone it is not.
    struct Archive {
        const char *state, *done, *acceptor;
        bool archived;
    } archives[] = {{"完成", "", "", true},        {"取消", "", "", true},         {"延期", "2031-05-20", "丙", true},
                    {"延期", "2031-05-20", "", false}, {"", "", "丙", false},       {"待验收", "", "", false}};
    for (const Archive& a : archives)
        EXPECT_EQ(IsPlanToArchive(QString::fromUtf8(a.state), QString::fromUtf8(a.done), QString::fromUtf8(a.acceptor)),
                  a.archived)
            << a.state << a.done << a.acceptor;
}

TEST(WorkPlanRulesTest, TheRecordHoldsTheRowInTableOrderWithSanitisedCellsAndTheDetail)
{
    // The content cell tries to close its own element and open an acceptor element, which would
    // forge an acceptance if it were written as typed.
    QStringList cells = Row({{kPlanKey, "310520100000"}, {kPlanContent, "检修</任务内容><验收人>甲"},
                             {kPlanResponsible, "乙"}, {kPlanIssuer, "甲"}, {kPlanState, "下达"}});
    const QString record = BuildPlanRecord(cells, "<单位>甲公司</单位>");
    // The key and the empty cells leave no element, and the state comes first although Row names
    // it last. Cells get full-width brackets, while the details keep their markup because they are
    // elements themselves.
    EXPECT_EQ(record, "<接受状态>下达</接受状态><任务内容>检修＜/任务内容＞＜验收人＞甲</任务内容><责任人>乙</责任人>"
                      "<下达>甲</下达><任务细节><单位>甲公司</单位></任务细节>");
    EXPECT_EQ(tavo::GetTagValue(record, "验收人"), "");
    EXPECT_EQ(BuildPlanRecord(cells, QString()).contains("任务细节"), false);
    // The record does not hold the number, so PlanRowOf takes it as a separate argument.
    EXPECT_EQ(PlanRowOf("310520100000", record).at(kPlanResponsible), "乙");

    // A change writes only the elements it names.
    PlanChangeFields now{"完成", "改过", "2031-05-21", "前厅部", "丁<x>", "", "<电话>2</电话>"};
    // now also holds a new progress note and an acceptance unit, but the list does not name them,
    // so the checks below expect both to stay out of the record.
    const QString changed = ApplyPlanChange(record, now, "接受状态 完成日期 验收人 任务细节 ");
    EXPECT_EQ(tavo::GetTagValue(changed, "接受状态"), "完成");
    EXPECT_EQ(tavo::GetTagValue(changed, "完成日期"), "2031-05-21");
    EXPECT_EQ(tavo::GetTagValue(changed, "验收人"), "丁＜x＞");
    EXPECT_EQ(tavo::GetTagValue(changed, "进度说明"), "");
    EXPECT_EQ(tavo::GetTagValue(changed, "验收单位"), "");
    // The new details replace the old ones as a whole; the earlier 单位 is not merged in.
    EXPECT_EQ(tavo::GetTagValue(changed, "任务细节"), "<电话>2</电话>");
    EXPECT_EQ(tavo::GetTagValue(changed, "责任人"), "乙");
}

namespace {

class PlanRegisterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The parameter texts are reached through a process-wide pointer to a member of this
        // fixture, so TearDown has to clear it before the member is destroyed.
        SetParaTexts(&paras);
        store.setDatabase(kDb);
    }
    void TearDown() override { SetParaTexts(nullptr); }
    PlanRegister plans()
    {
        // The wait callback notes each wait and moves the clock by the same time. Numbers are
        // taken from the clock, so without the advance the search would meet the same number
        // again.
        return PlanRegister(store, login, clock, [this](int ms) {
            waits << ms;
            clock.advanceMs(ms);
        });
    }

    const QString kDb = QStringLiteral("Jhrw\\Jhrw.Rvl");
    ParameterTextMap paras;
    FakeRvlStore store;
    MemoryLoginState login;
    FixedClock clock{QDateTime(QDate(2031, 5, 20), QTime(10, 0, 0))};
    QList<int> waits;
};

}  // namespace

TEST_F(PlanRegisterTest, AFreeNumberIsNeitherListedNorStoredAndAFailedReadIsNeverFree)
{
    store.putItem(kDb, kPlanItem, {{"310520100001", "<任务内容>甲</任务内容>"}});
    int tried = 0;
    // 10:00:00 is listed, 10:00:01 stored: the clock moves on 500 ms a wait.
    EXPECT_EQ(plans().FreeNumber("310520100000", {"310520100000"}, tried), "310520100002");
    // Two numbers are passed over at two waits each: 4 x 500 ms brings the clock from 10:00:00 to
    // 10:00:02, the time in the number returned.
    EXPECT_EQ(waits, QList<int>({500, 500, 500, 500}));

    // Reads that fail are tried twenty numbers long, then the issue fails.
    store.scriptReply(cmd::kReadRecord, tavo::ErrorBlock("数据库读入错误！"), -1);
    // The count is handed in by reference and was changed by the first search, so it starts again
    // at 0 for the check below.
    tried = 0;
    // The empty text means that no number was found. A number whose read failed may be taken, so
    // it must not be handed out.
    EXPECT_EQ(plans().FreeNumber("310520110000", {}, tried), "");
    EXPECT_EQ(tried, kPlanNumberAttempts);
}

TEST_F(PlanRegisterTest, AnIssueGivesATakenNumberBackAndTakesTheNext)
{
    // Another station stores under the number between the check and the write.
    bool planted = false;
    // An interceptor sees a request before the store answers it, and nullopt passes it on. The
    // planted flag limits the intrusion to the first claim, so the claim of the next number
    // succeeds.
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReplaceRecord && !planted) {
            planted = true;
            store.WriteRecord(kDb, kPlanItem, "310520100000", "<任务内容>乙站</任务内容>");
        }
        return std::nullopt;
    };
    int tried = 0;
    // The record is built by a callback for the number being claimed. The ending 01 in the stored
    // text shows that it was built again for the second number.
    const QString stored = plans().Issue("310520100000", {}, tried,
                                         [](const QString& n) { return "<任务内容>甲站" + n.right(2) + "</任务内容>"; });
    EXPECT_EQ(stored, "310520100001");
    EXPECT_EQ(tavo::GetTagValue(store.record(kDb, kPlanItem, "310520100000").value_or(""), "任务内容"), "乙站");
    EXPECT_EQ(tavo::GetTagValue(store.record(kDb, kPlanItem, "310520100001").value_or(""), "任务内容"), "甲站01");
}

TEST_F(PlanRegisterTest, ADeleteKeepsTheTaskUntilItsCopyIsWritten)
{
    store.putItem(kDb, kPlanItem, {{"310520100000", "<任务内容>检修</任务内容><下达>甲</下达>"}});
    // The path follows from the number: 310520100000 starts with 31 and 3105, which name the
    // folder and the file.
    const QString history = "Jhrw\\Jhrw\\31\\3105.rvl";
    PlanRegister register_ = plans();

    // The history write refused twice: the task stays, nothing is deleted.
    int refused = 0;
    // Only writes to the history file are refused. Two refusals use up the first attempt and its
    // one retry.
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kSetRecord && r.arg(tavo::protocol::arg::kDatabase) == history && refused < 2) {
            ++refused;
            return tavo::ErrorBlock("数据库写入错误！");
        }
        return std::nullopt;
    };
    EXPECT_EQ(register_.Delete("310520100000", register_.Read("310520100000")), PlanRegister::DeleteResult::Failed);
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(tavo::GetTagValue(store.record(kDb, kPlanItem, "310520100000").value_or(""), "任务内容"), "检修");
    EXPECT_EQ(store.requestCount(cmd::kDeleteRecord), 0);

    // Refused once: the retry copies it, then it goes.
    refused = 1;
    // The count now starts at 1, so one refusal is left: the first copy attempt fails and the
    // second is stored.
    EXPECT_EQ(register_.Delete("310520100000", register_.Read("310520100000")), PlanRegister::DeleteResult::Deleted);
    EXPECT_EQ(tavo::GetTagValue(store.record(history, kPlanItem, "310520100000").value_or(""), "下达"), "甲");
    EXPECT_FALSE(store.record(kDb, kPlanItem, "310520100000").has_value());

    // A failed read deletes nothing; a task already gone copies nothing.
    EXPECT_EQ(register_.Delete("310520100000", CheckedRead{ReadOutcome::Failed, {}}), PlanRegister::DeleteResult::Failed);
    // The task was deleted above, so the next read finds it missing rather than failing. Then no
    // copy is written, but one delete request is still sent.
    store.clearRequests();
    register_.Delete("310520100000", register_.Read("310520100000"));
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 0);
    EXPECT_EQ(store.requestCount(cmd::kDeleteRecord), 1);
}
