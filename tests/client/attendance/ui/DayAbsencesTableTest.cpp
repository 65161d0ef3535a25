// The day's list, one table: each click on it (an add, a delete, a revision
// of each revisable column, the generation) × each outcome of its store or
// write × the clerk's next click → the list stored and what he is told.
//
// The day lists 甲 (王五 早班), 乙 (王五 午班) and 丙 (李四 早班). The clicks:
// 删除 of row 1 (甲); 增加 of 丁 (张三 早班 病假 1.0); a revision of 乙's
// 缺勤类别 (病假), 缺勤折算 (0.5) or 缺勤说明 (改过); 生成缺勤 (six absences,
// nobody clocked in), answered Yes. The outcomes: saved; its reply lost and
// standing; lost and not written (it never arrived); lost and unknown again
// at the next click (its reads refused there); refused over another desk's
// change (that desk deleted 丙 before an add or a delete, 甲 before a
// revision, so that the revised element holds another absence); failed (both
// writes refused); for a revision, the element gone (甲 and 乙 deleted
// elsewhere). The next click: the same click again without choosing
// anything new (the revision on 乙's row); another row (丙's for a delete or
// a revision, 戊 — 张三 午班 — for an add, 删除 of 李四's 早班 after the
// generation); the day chosen again and back, then the same click; a header
// sort, then the same click; the window opened again, then the same click;
// the program started again, then the same click; and the clicks elsewhere
// in the window that settle what it kept before they write: a revision of a
// clock record (a visitor's 考勤功能 toggled), 自动检查 (which marks the
// record without a number), 保存统计 (after 统计, answered Yes). Those go on
// whatever the settling did to the absences, unless a write is still not
// known. Told: the boxes of the next step (the opening's included) and its
// alerts.
#include "tests/client/attendance/ui/DayAbsencesSupport.h"

#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/SettledWrite.h"
#include "client/attendance/rules/ClockRevision.h"
#include "client/attendance/rules/DayStatistics.h"
#include "client/core/LoginSession.h"
#include "client/widgets/ImageButton.h"
#include "client/widgets/FlexGrid.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/GridTestSupport.h"

#include <QTabWidget>

#include <algorithm>

#include <gtest/gtest.h>

namespace hostra::test::faults {

namespace {

namespace cmd = tavo::protocol::cmd;

enum class Click { Add, Delete, Class, Amount, Note, Generate };
enum class Outcome { Saved, LostStanding, LostNotWritten, UnknownAgain, Changed, Failed, Gone };
enum class Next { SameAgain, OtherRow, DayAgain, Sort, Reopened, Restarted, ClockRevision, AutoCheck, SaveStatistics };

const char* NameOf(Click c)
{
    const char* names[] = {"Add", "Delete", "Class", "Amount", "Note", "Generate"};
    return names[int(c)];
}
const char* NameOf(Outcome o)
{
    const char* names[] = {"saved", "reply lost, standing", "lost, not written", "unknown again at the next click",
                           "refused over another desk's change", "failed", "the element gone"};
    return names[int(o)];
}
const char* NameOf(Next n)
{
    const char* names[] = {"SameAgain", "OtherRow", "DayAgain", "Sort", "Reopened", "Restarted", "ClockRevision",
                           "AutoCheck", "SaveStatistics"};
    return names[int(n)];
}

bool Revises(Click c)
{
    return c == Click::Class || c == Click::Amount || c == Click::Note;
}

QList<Outcome> OutcomesOf(Click c)
{
    using O = Outcome;
    if (c == Click::Generate)
        return {O::Saved, O::LostStanding, O::LostNotWritten, O::UnknownAgain, O::Failed};
    if (Revises(c))
        return {O::Saved, O::LostStanding, O::LostNotWritten, O::UnknownAgain, O::Changed, O::Gone, O::Failed};
    return {O::Saved, O::LostStanding, O::LostNotWritten, O::UnknownAgain, O::Changed, O::Failed};
}

// The column a revision click revises, and the value it takes.
int ColumnOf(Click c)
{
    return c == Click::Class ? absence_col::kClass : c == Click::Amount ? absence_col::kAmount : absence_col::kNote;
}
QString ValueOf(Click c)
{
    return c == Click::Class ? QStringLiteral("病假") : c == Click::Amount ? QStringLiteral("0.5") : QStringLiteral("改过");
}
AbsenceOf Revised(Click c, AbsenceOf a)
{
    (c == Click::Class ? a.leaveClass : c == Click::Amount ? a.amount : a.note) = ValueOf(c);
    return a;
}

// What the generation makes of the day: every employee's two shifts, none
// clocked.
QList<AbsenceOf> Generated()
{
    QList<AbsenceOf> list;
    const QString note = QStringLiteral("没有任何考勤纪录,默认为事假");
    for (const auto& [number, name] : {std::pair{"0001", "张三"}, std::pair{"0002", "李四"}, std::pair{"0003", "王五"}})
        for (const char* shift : {"早班", "午班"})
            list.append({QString::fromUtf8(number), QString::fromUtf8(name), QString::fromUtf8(shift),
                         QStringLiteral("事假"), QStringLiteral("1.0"), note});
    return list;
}

QList<AbsenceOf> Without(QList<AbsenceOf> list, const QString& number, const QString& shift)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const AbsenceOf& a) { return a.number == number && a.shift == shift; }),
               list.end());
    return list;
}

struct Expected {
    QList<AbsenceOf> stored;
    QStringList boxes;
    QStringList alerts;
};

// The rule, as a clerk meets it.
Expected Expect(Click click, Outcome outcome, Next next)
{
    using O = Outcome;
    using N = Next;
    const QString list = QStringLiteral("03-09的缺勤记录");
    const QString ls = KeptSaveFoundText(list);
    const QString ln = KeptSaveNotFoundText(list);
    const QString ds = KeptSaveFoundText(QStringLiteral("张三的缺勤（早班）"));
    const QString ys = KeptSaveFoundText(QStringLiteral("王五的缺勤（午班）"));
    const QString yn = KeptSaveNotFoundText(QStringLiteral("王五的缺勤（午班）"));
    const QString asked = QStringLiteral("上次未确认的张三的缺勤（早班）已经保存（操作员：王经理）。本次是否另记一笔？");
    const QString generate = QStringLiteral("本操作将清除原来的已经产生的缺勤信息，包括数据库中的纪录！真的要继续吗?");
    const QString unknown = SaveUnconfirmedText();
    const QString revisionFailed = QStringLiteral("记录修改失败!");
    const bool reopened = next == N::Reopened || next == N::Restarted;
    const QList<AbsenceOf> start{Jia(), Yi(), Bing()};

    if (next == N::ClockRevision || next == N::AutoCheck || next == N::SaveStatistics) {
        // A click elsewhere settles what was kept and goes on: told, the
        // kept store made again while the grid still shows it; a revision
        // found not written is told so.
        const bool revision = Revises(click);
        QList<AbsenceOf> made = click == Click::Add      ? QList<AbsenceOf>{Jia(), Yi(), Bing(), Ding()}
                                : click == Click::Delete ? QList<AbsenceOf>{Yi(), Bing()}
                                : revision               ? QList<AbsenceOf>{Jia(), Revised(click, Yi()), Bing()}
                                                         : Generated();
        const QString found = click == Click::Add ? ds : revision ? ys : ls;
        const QStringList asked = next == N::SaveStatistics
                                      ? QStringList{QStringLiteral("本操作将清除原来的已经产生的该日考勤统计信息！真的要继续吗?")}
                                      : QStringList{};
        switch (outcome) {
        case O::Saved:
            return {made, asked, {}};
        case O::LostStanding:
            return {made, QStringList{found} + asked, {}};
        case O::LostNotWritten:
            if (revision)
                return {start, QStringList{yn} + asked, {}};
            return {made, QStringList{found} + asked, {}};
        case O::UnknownAgain:
            return {made, {unknown}, {}};
        case O::Changed:
            return {revision ? QList<AbsenceOf>{Yi(), Bing()} : QList<AbsenceOf>{Jia(), Yi()}, asked, {}};
        case O::Gone:
            return {{Bing()}, asked, {}};
        case O::Failed:
            return {start, asked, {}};
        }
    }

    switch (click) {
    case Click::Delete: {
        const QList<AbsenceOf> made{Yi(), Bing()};
        const QList<AbsenceOf> elsewhere{Jia(), Yi()};
        switch (outcome) {
        case O::Saved:
            // Without choosing: the current row, the last as the colouring
            // leaves it (the first after a sort); another row: 乙.
            return {next == N::OtherRow ? QList<AbsenceOf>{Bing()} : QList<AbsenceOf>{Yi()}, {}, {}};
        case O::LostStanding:
            if (reopened)
                return {{Yi()}, {ls}, {}};
            return {made, {ls}, {}};
        case O::LostNotWritten:
            if (reopened)
                return {{Jia(), Yi()}, {ln}, {}};
            return {next == N::DayAgain ? start : made, {next == N::DayAgain ? ln : ls}, {}};
        case O::UnknownAgain:
            return {made, reopened ? QStringList{unknown, ls} : QStringList{unknown}, {}};
        case O::Changed:
            // 乙, whether chosen, last, or first after a sort of two 0003s.
            return {next == N::Sort ? QList<AbsenceOf>{Yi()} : QList<AbsenceOf>{Jia()}, {}, {}};
        case O::Failed:
            // The current row kept on 甲 in the same window; a sort or a
            // load leaves it elsewhere.
            if (next == N::SameAgain)
                return {made, {}, {}};
            if (next == N::OtherRow)
                return {{Jia(), Bing()}, {}, {}};
            return {{Jia(), Yi()}, {}, {}};
        case O::Gone:
            break;
        }
        break;
    }
    case Click::Add: {
        const QList<AbsenceOf> made{Jia(), Yi(), Bing(), Ding()};
        const QList<AbsenceOf> elsewhere{Jia(), Yi()};
        const AbsenceOf added = next == N::OtherRow ? Wu() : Ding();
        switch (outcome) {
        case O::Saved:
            return {made + QList<AbsenceOf>{added}, {}, {}};
        case O::LostStanding:
            if (next == N::OtherRow)
                return {made + QList<AbsenceOf>{Wu()}, {ds}, {}};
            return {made, {ds, asked, kNotSavedThisTime}, {}};
        case O::LostNotWritten:
            if (next == N::OtherRow)
                return {made + QList<AbsenceOf>{Wu()}, {ds}, {}};
            if (next == N::DayAgain || reopened)
                return {made, {ln}, {}};
            return {made, {ds, asked, kNotSavedThisTime}, {}};
        case O::UnknownAgain:
            if (reopened)
                return {made, {unknown, ds, asked, kNotSavedThisTime}, {}};
            return {made, {unknown}, {}};
        case O::Changed:
            return {elsewhere + QList<AbsenceOf>{added}, {}, {}};
        case O::Failed:
            return {start + QList<AbsenceOf>{added}, {}, {}};
        case O::Gone:
            break;
        }
        break;
    }
    case Click::Class:
    case Click::Amount:
    case Click::Note: {
        const AbsenceOf yi = Revised(click, Yi());
        const AbsenceOf bing = Revised(click, Bing());
        const QList<AbsenceOf> made{Jia(), yi, Bing()};
        // Another row: 丙 revised beside what stands.
        const bool other = next == N::OtherRow;
        switch (outcome) {
        case O::Saved:
            return {other ? QList<AbsenceOf>{Jia(), yi, bing} : made, {}, {}};
        case O::LostStanding:
            if (reopened)
                return {made, {ys}, {}};
            return {other ? QList<AbsenceOf>{Jia(), yi, bing} : made, next == N::DayAgain ? QStringList{ys} : QStringList{ys}, {}};
        case O::LostNotWritten:
            // Made by the click that makes it again, untold; told not saved
            // where the click makes another or the window opened again.
            if (other)
                return {{Jia(), Yi(), bing}, {yn}, {}};
            return {made, reopened ? QStringList{yn} : QStringList{}, {}};
        case O::UnknownAgain:
            return {made, reopened ? QStringList{unknown, ys} : QStringList{unknown}, {}};
        case O::Changed:
            // Refused at the click (甲 deleted elsewhere); then 乙's row, or
            // 丙's, revised where it now stands.
            return {other ? QList<AbsenceOf>{Yi(), bing} : QList<AbsenceOf>{yi, Bing()}, {}, {}};
        case O::Gone:
            // Listed as before, the element still gone: refused again; the
            // day read again lists no 乙 to click.
            if (next == N::DayAgain || reopened)
                return {{Bing()}, {}, {}};
            return {{Bing()}, {}, {revisionFailed}};
        case O::Failed:
            return {other ? QList<AbsenceOf>{Jia(), Yi(), bing} : made, {}, {}};
        }
        break;
    }
    case Click::Generate: {
        const QList<AbsenceOf> made = Generated();
        if (next == N::OtherRow) {
            switch (outcome) {
            case O::Saved:
                return {Without(made, QStringLiteral("0002"), QStringLiteral("早班")), {}, {}};
            case O::LostStanding:
            case O::LostNotWritten:
                // The kept generation settled by 删除: nothing deleted.
                return {made, {ls}, {}};
            case O::UnknownAgain:
                return {made, {unknown}, {}};
            case O::Failed:
                return {{Jia(), Yi()}, {}, {}};
            default:
                break;
            }
            break;
        }
        switch (outcome) {
        case O::Saved:
        case O::Failed:
            return {made, {generate}, {}};
        case O::LostStanding:
            return {made, {ls, generate}, {}};
        case O::LostNotWritten:
            return {made, {next == N::DayAgain || reopened ? ln : ls, generate}, {}};
        case O::UnknownAgain:
            return {made, reopened ? QStringList{unknown, ls, generate} : QStringList{unknown}, {}};
        default:
            break;
        }
        break;
    }
    }
    ADD_FAILURE() << "no expectation for " << NameOf(click) << ", " << NameOf(outcome) << ", " << NameOf(next);
    return {};
}

QStringList Sorted(QStringList rows)
{
    rows.sort();
    return rows;
}

QStringList Rows(const QList<AbsenceOf>& absences)
{
    QStringList rows;
    for (const AbsenceOf& a : absences)
        rows.append(QStringList{a.number, a.shift, a.leaveClass, a.amount, a.note}.join(QLatin1Char('/')));
    return Sorted(rows);
}

// The rows of listed() or StoredAbsences() without their element names.
QStringList Unnamed(const QStringList& rows)
{
    QStringList cells;
    for (const QString& row : rows)
        cells.append(row.section(QLatin1Char(' '), 1));
    return Sorted(cells);
}

class Case : AbsenceDayRun {
public:
    Case(Click click, Outcome outcome, Next next) : m_click(click), m_outcome(outcome), m_next(next) {}

    void check()
    {
        start();
        if (::testing::Test::HasFatalFailure())
            return;
        open();
        if (m_outcome == Outcome::Changed || m_outcome == Outcome::Gone)
            elsewhere();
        prepareClick();
        armClick();
        act();
        if (m_outcome == Outcome::LostStanding || m_outcome == Outcome::LostNotWritten ||
            m_outcome == Outcome::UnknownAgain)
            ASSERT_TRUE(run.channel().leftUnknown());

        const int mark = run.mark();
        const int alerts = int(notifier.alerts.size());
        nextClick();
        const Expected expected = Expect(m_click, m_outcome, m_next);
        EXPECT_EQ(Unnamed(StoredAbsences(run.inspector())), Rows(expected.stored));
        EXPECT_EQ(run.messagesSince(mark), expected.boxes);
        EXPECT_EQ(alertsSince(alerts), expected.alerts);
        // A click elsewhere went on unless a write stayed unknown.
        const bool wentOn = m_outcome != Outcome::UnknownAgain;
        const QString clocks = QStringLiteral("上班记录");
        if (m_next == Next::ClockRevision)
            EXPECT_EQ(tavo::GetTagValue(run.inspector().ReadRecord(kAbsenceDayDb, clocks, kVisitorClockKey),
                                        QStringLiteral("考勤功能")),
                      wentOn ? QStringLiteral("下班") : QStringLiteral("上班"));
        if (m_next == Next::AutoCheck)
            EXPECT_EQ(tavo::GetTagValue(run.inspector().ReadRecord(kAbsenceDayDb, clocks, QStringLiteral("270309090000")),
                                        QStringLiteral("标记")),
                      wentOn ? QStringLiteral("删除") : QString());
        if (m_next == Next::SaveStatistics)
            EXPECT_EQ(run.inspector().ReadRecord(AttendanceStatsDayDb(QStringLiteral("2027-03-09")), QString(),
                                                   kDayStatsItem)
                          .contains(QStringLiteral("0003")),
                      wentOn);
        // Nothing kept: the grid lists what is stored, each row named by its
        // element (a revision refused over an element gone is listed as
        // before, as the clock grid lists it).
        if (run.keeper().entries(AttendanceCheckScope()).isEmpty() && m_outcome != Outcome::Gone)
            EXPECT_EQ(Sorted(desk->listed()), Sorted(StoredAbsences(run.inspector())));
    }

private:
    // Another workstation's delete before the click: of 丙 (an add or a
    // delete then refused), of 甲 (the revised element then holds 丙), of 甲
    // and 乙 (the revised element gone).
    void elsewhere()
    {
        std::unique_ptr<DeskConnection> other = run.connectDesk();
        ASSERT_TRUE(other);
        other->act([&] {
            AbsenceWindow b(other->api());
            const int deletes = m_outcome == Outcome::Gone ? 2 : 1;
            for (int n = 0; n < deletes; ++n) {
                b.choose(Revises(m_click) ? 1 : b.rowOf(Bing()));
                b.clickDelete();
            }
        });
    }

    void prepareClick()
    {
        switch (m_click) {
        case Click::Add:
            desk->fillAdd(Ding());
            break;
        case Click::Delete:
            desk->choose(1);
            break;
        default:
            break;
        }
    }

    void armClick()
    {
        const QString word = m_click == Click::Generate ? cmd::kSetRecord : cmd::kReplaceRecord;
        switch (m_outcome) {
        case Outcome::LostStanding:
        case Outcome::UnknownAgain:
            run.channel().leaveUnknown(word, WriteSettleTiming().reads);
            break;
        case Outcome::LostNotWritten:
            run.channel().leaveUnknown(word, WriteSettleTiming().reads, Fault::Refused);
            break;
        case Outcome::Failed:
            api.refuse = 2;
            break;
        default:
            break;
        }
    }

    void act()
    {
        switch (m_click) {
        case Click::Add:
            desk->clickAdd();
            break;
        case Click::Delete:
            desk->clickDelete();
            break;
        case Click::Generate:
            desk->generate(run.sink());
            break;
        default:
            desk->revise(2, ColumnOf(m_click), ValueOf(m_click));
            break;
        }
    }

    // The settling reads of the next step refused: the kept write stays
    // unknown there.
    void armUnknownAgain()
    {
        if (m_outcome == Outcome::UnknownAgain)
            run.channel().leaveUnknown(cmd::kReadRecord, WriteSettleTiming().reads - 1, Fault::Refused);
    }

    void nextClick()
    {
        switch (m_next) {
        case Next::SameAgain:
        case Next::OtherRow:
            break;
        case Next::DayAgain:
            desk->dayAgain();
            break;
        case Next::Sort:
            desk->sortByNumber();
            break;
        case Next::Reopened:
        case Next::Restarted:
            desk.reset();
            if (m_next == Next::Restarted)
                run.restartKeeper();
            armUnknownAgain();
            open();
            break;
        case Next::ClockRevision:
        case Next::AutoCheck:
            desk->window().KqTab()->setCurrentIndex(0);
            break;
        case Next::SaveStatistics: {
            frmCheck& w = desk->window();
            w.KqTab()->setCurrentIndex(2);
            ClickAt(w.FreshTj(), w.FreshTj()->rect().center());
            break;
        }
        }
        if (m_next != Next::Reopened && m_next != Next::Restarted)
            armUnknownAgain();
        if (clickElsewhere())
            return;
        const bool reopened = m_next == Next::Reopened || m_next == Next::Restarted;
        switch (m_click) {
        case Click::Add:
            if (m_next == Next::OtherRow)
                desk->fillAdd(Wu());
            else if (reopened)
                desk->fillAdd(Ding());
            desk->clickAdd();
            break;
        case Click::Delete:
            if (m_next == Next::OtherRow)
                desk->choose(desk->rowOf(Yi()));
            desk->clickDelete();
            break;
        case Click::Generate:
            if (m_next == Next::OtherRow) {
                desk->choose(desk->rowOf(QStringLiteral("0002"), QStringLiteral("早班")));
                desk->clickDelete();
            } else {
                desk->generate(run.sink());
            }
            break;
        default: {
            const AbsenceOf of = m_next == Next::OtherRow ? Bing() : Yi();
            const int row = desk->rowOf(of.number, of.shift);
            if (row > 0)
                desk->revise(row, ColumnOf(m_click), ValueOf(m_click));
            break;
        }
        }
    }

    // The clicks elsewhere in the window that settle what it kept.
    bool clickElsewhere()
    {
        frmCheck& w = desk->window();
        switch (m_next) {
        case Next::ClockRevision: {
            FlexGrid& clocks = *w.Kqqd();
            const int row = int(Column(clocks, revision_col::kKey).indexOf(kVisitorClockKey)) + 1;
            EXPECT_GT(row, 0);
            ClickCell(clocks, row, revision_col::kDirection);
            return true;
        }
        case Next::AutoCheck:
            ClickAt(w.AutoChk(), w.AutoChk()->rect().center());
            return true;
        case Next::SaveStatistics:
            run.sink().answers = {tavo::ui::MsgAnswer::Yes};
            ClickAt(w.SaveTj(), w.SaveTj()->rect().center());
            return true;
        default:
            return false;
        }
    }

    Click m_click;
    Outcome m_outcome;
    Next m_next;
};

using Row = std::tuple<Click, Next>;

class DayAbsencesTable : public ::testing::TestWithParam<Row> {};

TEST_P(DayAbsencesTable, TheListStoredAndWhatTheClerkIsToldAfterEachOutcomeAndTheNextClick)
{
    const auto [click, next] = GetParam();
    for (const Outcome outcome : OutcomesOf(click)) {
        SCOPED_TRACE(NameOf(outcome));
        Case(click, outcome, next).check();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, DayAbsencesTable,
    ::testing::Combine(::testing::Values(Click::Add, Click::Delete, Click::Class, Click::Amount, Click::Note,
                                         Click::Generate),
                       ::testing::Values(Next::SameAgain, Next::OtherRow, Next::DayAgain, Next::Sort, Next::Reopened,
                                         Next::Restarted, Next::ClockRevision, Next::AutoCheck, Next::SaveStatistics)),
    [](const ::testing::TestParamInfo<Row>& info) {
        return std::string(NameOf(std::get<0>(info.param))) + "Then" + NameOf(std::get<1>(info.param));
    });

}  // namespace

}  // namespace hostra::test::faults
