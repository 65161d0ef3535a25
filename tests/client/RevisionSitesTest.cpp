// Every revision of named fields that a grid row makes, as one table: the
// clock record's click and its relabelling by the absence generation, the
// absence's click, a register's settling and a timed task's completion. The
// row was filled before another desk changed the record; the revision makes
// only the clerk's columns (and his stamps) on the record as it stands, so
// the other desk's change stays, whether it came before the click or between
// the click's read and its write. A column of the clerk's that another desk
// changed meanwhile takes the clerk's value.
#include "client/attendance/rules/AbsenceList.h"
#include "client/attendance/rules/AttendanceDayDb.h"
#include "client/attendance/rules/ClockRevision.h"
#include "client/common/rules/RecordRows.h"
#include "client/common/rules/SettledWrite.h"
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/office/rules/TaskRegister.h"
#include "client/office/rules/TimedTask.h"
#include "client/registers/rules/RegisterMember.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/ElementWalker.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace hostra;
namespace cmd = tavo::protocol::cmd;
using tavo::GetTagValue;
using tavo::ClientTag::SetTagValue;

namespace {

// The names of a record's elements.
QStringList Names(const QString& record)
{
    QStringList names;
    tavo::ForEachElement(QStringView(record), {}, [&](const tavo::Element& e) {
        names.append(e.name.toString());
        return true;
    });
    return names;
}

const QString kClockKey = QStringLiteral("310630080000");
const QString kDay = QStringLiteral("2031-06-30");
const QString kRegisterDb = QStringLiteral("ysk\\Ysk.rvl");
const QString kTaskKey = QStringLiteral("310601090000");

// A site: where its record lies, the record as the grid was filled from it,
// and the click: the row the window holds (made from the record as filled),
// revised by the clerk and saved by the site's own rule; true when written.
struct Site {
    const char* name;
    QString database, item, key;
    QString filled;
    std::function<bool(ProtocolApi&, const QString& filled)> revise;
    // A field of the record the clerk does not revise, and one he does, with
    // the value his click gives it.
    QString otherTag;
    QString ownTag;
    QString ownValue;
    // Every field the click writes (its stamps included).
    QStringList written;
};

QList<Site> Sites(LoginState& login, const ClockService& clock)
{
    const RevisionInputs inputs{QStringLiteral("事假"), QStringLiteral("晚班"), QStringLiteral("补卡"),
                                QStringLiteral("王经理"), QStringLiteral("2031-07-01")};
    const QString event = QStringLiteral(
        "<编号>0001</编号>\r\n<姓名>张三</姓名>\r\n<实到时间>08:00:00</实到时间>\r\n<状态>迟到</状态>\r\n"
        "<班次名称>全天班</班次名称>\r\n<考勤功能>上班</考勤功能>\r\n<考勤说明>堵车</考勤说明>");
    const auto clockRow = [](const QString& record) {
        QStringList row(RevisionGridHeaders().size());
        row[revision_col::kKey] = kClockKey;
        ShowClockRevision(row, record);
        return row;
    };

    const RegisterMember& receivables = ReceivablesMember();
    QList<int> resultCols;
    for (int c = 0; c < receivables.columns.size(); ++c)
        if (receivables.columns.at(c).phase == FieldPhase::Result)
            resultCols << c;

    return {
        {"a clock record's direction toggled by a click", ClockRecordDatabase(kClockKey), kClockItem, kClockKey,
         event,
         [=](ProtocolApi& api, const QString& filled) {
             QStringList row = clockRow(filled);
             ReviseClockCell(row, revision_col::kDirection, inputs);
             return SaveClockRevision(api, row, ClickRevisedColumns(revision_col::kDirection)) ==
                    RevisionWrite::Written;
         },
         QStringLiteral("状态"), QStringLiteral("考勤功能"), QStringLiteral("下班"),
         {QStringLiteral("考勤功能"), QStringLiteral("修订人"), QStringLiteral("修订日期")}},
        {"a clock record relabelled by the absence generation", ClockRecordDatabase(kClockKey), kClockItem,
         kClockKey, event,
         [=](ProtocolApi& api, const QString& filled) {
             QStringList row = clockRow(filled);
             row[revision_col::kShiftName] = QStringLiteral("早班");
             return SaveClockRevision(api, row, {revision_col::kShiftName}) == RevisionWrite::Written;
         },
         QStringLiteral("考勤说明"), QStringLiteral("班次名称"), QStringLiteral("早班"), {QStringLiteral("班次名称")}},
        {"an absence's note revised by a click", AbsenceListDatabase(kDay), kAbsenceItem, QStringLiteral("1"),
         QStringLiteral("<编号>0001</编号><姓名>张三</姓名><班次名称>早班</班次名称><缺勤类别>事假</缺勤类别>"
                        "<缺勤折算>1.0</缺勤折算><缺勤说明>请假条</缺勤说明>"),
         [=](ProtocolApi& api, const QString& filled) {
             QStringList row = AbsenceRowOf(filled);
             row[absence_col::kSeq] = QStringLiteral("1");
             const QStringList listed = row;
             ReviseAbsenceCell(row, absence_col::kNote,
                               {{}, {}, QStringLiteral("补交病假条"), inputs.reviser, inputs.date});
             return SaveAbsenceRevision(api, kDay, QStringLiteral("1"), listed, row,
                                        ClickRevisedAbsenceColumns(absence_col::kNote)) == AbsenceRevisionWrite::Written;
         },
         QStringLiteral("缺勤折算"), QStringLiteral("缺勤说明"), QStringLiteral("补交病假条"),
         {QStringLiteral("缺勤说明"), QStringLiteral("修订人"), QStringLiteral("修订日期")}},
        {"a register's entry settled", kRegisterDb, receivables.item, QStringLiteral("Y0001"),
         QStringLiteral("<金额>100.00</金额><目前状态>待收</目前状态><应收日期>2031-06-01</应收日期>"
                        "<应收人>李四</应收人>"),
         [=](ProtocolApi& api, const QString& filled) {
             const QStringList captions = receivables.captions();
             QStringList row = RecordCells(captions, QStringLiteral("Y0001"), filled, 0);
             row[receivables.columnOf(QStringLiteral("收款结果"))] = QStringLiteral("已收");
             row[receivables.columnOf(QStringLiteral("收款日期"))] = QStringLiteral("2031-07-01");
             row[receivables.columnOf(QStringLiteral("收款人"))] = QStringLiteral("王经理");
             return SaveRecordRow(api, kRegisterDb, receivables.item, QStringLiteral("Y0001"), 0, captions, row,
                                  nullptr, resultCols) == 0;
         },
         QStringLiteral("目前状态"), QStringLiteral("收款结果"), QStringLiteral("已收"),
         {QStringLiteral("收款结果"), QStringLiteral("收款日期"), QStringLiteral("收款人")}},
        {"a timed task completed", office::TaskDatabase(), office::kTaskItem, kTaskKey,
         QStringLiteral("<任务种类>单次</任务种类><任务状态>定时</任务状态><目标日期>2031-07-01</目标日期>"
                        "<目标时间>09:00:00</目标时间><任务内容>交接班</任务内容><相关单位>前厅部</相关单位>"),
         [&login, &clock](ProtocolApi& api, const QString& filled) {
             QStringList cells = RecordCells(office::TaskCaptions(), kTaskKey, filled, office::kTaskKey);
             cells[office::kTaskState] = office::kStateDone;
             cells[office::kTaskResult] = QStringLiteral("已办");
             cells[office::kTaskDoneDate] = QStringLiteral("2031-07-01");
             cells[office::kTaskDoneBy] = QStringLiteral("王经理");
             return office::TaskRegister(api, login, clock).Save(cells) == 0;
         },
         QStringLiteral("任务内容"), QStringLiteral("处理结果"), QStringLiteral("已办"),
         {QStringLiteral("任务状态"), QStringLiteral("目标日期"), QStringLiteral("处理结果"), QStringLiteral("实施日期"),
          QStringLiteral("实施时间"), QStringLiteral("经办人")}},
    };
}

class RevisionSites : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(root.path());
        SetParaTexts(&texts);
        SetClock(&clock);
        saved = WriteSettleTiming();
        WriteSettleTiming().pauseMs = 0;
    }
    void TearDown() override
    {
        WriteSettleTiming() = saved;
        SetClock(nullptr);
        SetParaTexts(nullptr);
        AppPaths::setRootForTests(QString());
    }
    QString stored(const Site& site) const
    {
        return store.record(site.database, site.item, site.key).value_or(QString());
    }
    // The site's item holding the record alone.
    void put(const Site& site, const QString& value)
    {
        store.setDatabase(site.database);
        store.putItem(site.database, site.item, {{site.key, value}});
    }

    QTemporaryDir root;
    ParameterTextMap texts;
    FixedClock clock{QDateTime(QDate(2031, 7, 1), QTime(9, 0))};
    MemoryLoginState login;
    SettleTiming saved;
    FakeRvlStore store;
};

}  // namespace

TEST_F(RevisionSites, ARowOutOfDateWritesOnlyTheClerksColumnsOverWhatAnotherDeskChanged)
{
    enum class When { BeforeTheClick, BetweenReadAndWrite };
    for (const Site& site : Sites(login, clock)) {
        for (const When when : {When::BeforeTheClick, When::BetweenReadAndWrite}) {
            for (const bool ownColumn : {false, true}) {
                SCOPED_TRACE(std::string(site.name) + (when == When::BeforeTheClick ? ", before the click" :
                                                                                     ", between read and write") +
                             (ownColumn ? ", the clerk's column" : ", another column"));
                put(site, site.filled);
                // Another desk's change of the record the row was filled from.
                const QString tag = ownColumn ? site.ownTag : site.otherTag;
                const QString value = QStringLiteral("另一台修改");
                const auto change = [&] {
                    put(site, SetTagValue(stored(site), tag, value));
                };
                if (when == When::BeforeTheClick) {
                    change();
                } else {
                    bool changed = false;
                    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
                        if (r.command == cmd::kReplaceRecord && !changed) {
                            changed = true;
                            change();
                        }
                        return std::nullopt;
                    };
                }
                EXPECT_TRUE(site.revise(store, site.filled));
                store.interceptor = nullptr;
                const QString now = stored(site);
                EXPECT_EQ(GetTagValue(now, site.ownTag), site.ownValue);
                if (!ownColumn)
                    EXPECT_EQ(GetTagValue(now, site.otherTag), value);
                // Every field the clerk left stands as it was filled.
                for (const QString& name : Names(site.filled))
                    if (!site.written.contains(name) && name != tag)
                        EXPECT_EQ(GetTagValue(now, name), GetTagValue(site.filled, name)) << name.toStdString();
            }
        }
    }
}

// A revision of a record gone since the grid was filled (deleted, archived)
// never makes it again from the row.
TEST_F(RevisionSites, ARecordGoneSinceTheGridWasFilledIsNotMadeAgain)
{
    for (const Site& site : Sites(login, clock)) {
        SCOPED_TRACE(site.name);
        put(site, site.filled);
        ASSERT_EQ(store.DeleteRecord(site.database, site.item, site.key), 0);
        EXPECT_FALSE(site.revise(store, site.filled));
        EXPECT_FALSE(store.record(site.database, site.item, site.key).has_value());
    }
}
