// The daily revision window over the in-memory store: the opening with the
// shift grid, the day's lists in key order, the shift validity, cell
// revisions written back, the automatic check, the busy state and the list
// save.
#include "client/attendance/rules/AttendanceDayDb.h"
#include "client/attendance/rules/ClockRevision.h"
#include "client/attendance/ui/frmCheck.h"
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/SettledWrite.h"
#include "client/devices/ui/PicForm.h"
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/core/EventPump.h"
#include "client/core/LoginSession.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/WireCodec.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/RecordingPopupNotifier.h"
#include "tests/support/WorkFolderFiles.h"
#include "tests/support/TestPictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::test;
namespace cmd = tavo::protocol::cmd;
using tavo::GetTagValue;

namespace {

const QString kDay = QStringLiteral("2031-06-30");  // a Monday, yesterday
const QString kDayDb = QStringLiteral("Kqxx\\3106\\310630.rvl");

QString Period(int n, const QString& name, const QString& mask)
{
    QString row = QStringLiteral("<%1><班次名称>%2</班次名称><开始时间>08:00:00</开始时间><结束时间>17:00:00</结束时间>")
                      .arg(n, 2, 10, QLatin1Char('0'))
                      .arg(name);
    if (!mask.isEmpty())
        row += QStringLiteral("<星期设定>%1</星期设定>").arg(mask);
    return row + QStringLiteral("</%1>").arg(n, 2, 10, QLatin1Char('0'));
}

QString Staff(const QString& number, const QString& name, const QString& department, const QString& periods)
{
    return QStringLiteral("<编号>%1</编号>\r\n<姓名>%2</姓名>\r\n<所在部门>%3</所在部门>\r\n<考勤时段>%4</考勤时段>")
        .arg(number, name, department, periods);
}

QString Event(const QString& number, const QString& time, const QString& direction,
              const QString& status = QStringLiteral("正常"))
{
    return QStringLiteral("<编号>%1</编号>\r\n<姓名>员工%1</姓名>\r\n<实到时间>%2</实到时间>\r\n<状态>%3</状态>\r\n"
                          "<班次名称>全天班</班次名称>\r\n<考勤功能>%4</考勤功能>\r\n<照片></照片>")
        .arg(number, time, status, direction);
}

// The day's read held until the test has looked at the window.
class HoldingApi final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    std::function<void()> duringClockRead;

    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        if (k == kClockItem && duringClockRead) {
            const std::function<void()> steps = std::exchange(duringClockRead, {});
            bool done = false;
            QTimer::singleShot(0, [&] {
                steps();
                done = true;
            });
            WaitUntil([&] { return done; }, 5000);
        }
        return ForwardingProtocolApi::ReadRecord(d, i, k);
    }
};

class frmCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(root.path());
        SetParaTexts(&texts);
        SetClock(&clock);
        SetCurrentLogin(&login);
        previousName = CurrentSession().userName;
        CurrentSession().userName = QStringLiteral("王经理");
        const QString detail = StaffDatabases::Detail();
        store.putItem(detail, QStringLiteral("前厅部"),
                      {{QStringLiteral("0001"),
                        Staff(QStringLiteral("0001"), QStringLiteral("张三"), QStringLiteral("前厅部"),
                              Period(1, QStringLiteral("全天班"), QStringLiteral("1111100")) +
                                  Period(2, QStringLiteral("晚班"), QStringLiteral("0000001")) +
                                  Period(3, QStringLiteral("早班"), QString()))},
                       {QStringLiteral("0002"), Staff(QStringLiteral("0002"), QStringLiteral("李四"), QStringLiteral("前厅部"),
                                                      Period(1, QStringLiteral("全天班"), QStringLiteral("1111111")))}});
        store.putItem(detail, QStringLiteral("客房部"),
                      {{QStringLiteral("0003"), Staff(QStringLiteral("0003"), QStringLiteral("王五"), QStringLiteral("客房部"),
                                                      Period(1, QStringLiteral("晚班"), QStringLiteral("0000001")))}});
    }
    void TearDown() override
    {
        window.reset();
        CurrentSession().userName = previousName;
        SetCurrentLogin(nullptr);
        SetClock(nullptr);
        SetParaTexts(nullptr);
        AppPaths::setRootForTests(QString());
    }

    frmCheck& open(ProtocolApi& api)
    {
        window = std::make_unique<frmCheck>(api, [this](const QString& date, QString& weekday) {
            weekday = date == special ? specialWeekday : QString();
            return date == special ? 1 : 0;
        });
        return *window;
    }
    frmCheck& open() { return open(store); }
    void putDay(const QList<QPair<QString, QString>>& records)
    {
        store.setDatabase(kDayDb);
        store.putItem(kDayDb, kClockItem, records);
        store.putItem(kDayDb, kAbsenceItem, {});
    }
    QString stored(const QString& key) { return store.record(kDayDb, kClockItem, key).value_or(QString()); }

    QTemporaryDir root;
    ParameterTextMap texts;
    FixedClock clock{QDateTime(QDate(2031, 7, 1), QTime(9, 0))};
    MemoryLoginState login;
    QString previousName;
    FakeRvlStore store;
    tavo::ui::RecordingMessageSink messages;
    RecordingPopupNotifier notifier;
    QString special;
    QString specialWeekday;
    std::unique_ptr<frmCheck> window;
};

}  // namespace

TEST_F(frmCheckTest, TheWindowOpensOnYesterdayWithTheShiftGridAndOneRowPerEmployee)
{
    frmCheck& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("员工考勤纪录检查处理"));
    EXPECT_EQ(w.ChkDate()->date(), QDate(2031, 6, 30));
    EXPECT_EQ(w.ChkDate()->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(w.ChkDate()->maximumDate(), QDate(2099, 12, 31));
    EXPECT_EQ(w.KqqdTag(), kDay);
    EXPECT_EQ(w.LstLb()->text(), QStringLiteral("2031-06-30 考勤纪录清单"));
    EXPECT_EQ(w.LstLb1()->text(), QStringLiteral("2031-06-30 考勤缺勤记录清单"));
    EXPECT_EQ(w.Qqrq()->text(), kDay);
    EXPECT_TRUE(w.KqTab()->isEnabled());
    EXPECT_FALSE(w.Busy());
    EXPECT_EQ(w.QsLb()->currentText(), QStringLiteral("事假"));
    // The missing day was created; both lists show one empty row.
    EXPECT_TRUE(store.hasDatabase(kDayDb));
    EXPECT_EQ(w.Kqqd()->Rows(), 2);
    EXPECT_EQ(w.KqqqQd()->Rows(), 2);

    const FlexGrid& shifts = *w.KqsdQd();
    ASSERT_EQ(shifts.Rows(), 6);
    EXPECT_EQ(Column(shifts, 0), (QStringList{"0001", "0001", "0001", "0002", "0003"}));
    EXPECT_EQ(Column(shifts, 11), (QStringList{"前厅部", "前厅部", "前厅部", "前厅部", "客房部"}));
    // On a Monday: the Monday-to-Friday row and the every-day row; an empty mask never.
    EXPECT_EQ(Column(shifts, 10), (QStringList{"有效", "", "", "有效", ""}));
    QStringList names;
    for (int i = 0; i < w.Kqbc()->count(); ++i)
        names.append(w.Kqbc()->itemText(i));
    EXPECT_EQ(names, (QStringList{"全天班", "晚班", "早班"}));
    EXPECT_EQ(w.Kqbc()->currentText(), QString());  // nothing chosen yet
    EXPECT_EQ(w.Kqzt()->currentText(), QString());
    QStringList numbers, people;
    for (int i = 0; i < w.YgBh()->count(); ++i) {
        numbers.append(w.YgBh()->itemText(i));
        people.append(w.YgXm()->itemText(i));
    }
    EXPECT_EQ(numbers, (QStringList{"0001", "0002", "0003"}));
    EXPECT_EQ(people, (QStringList{"张三", "李四", "王五"}));
    EXPECT_EQ(Column(*w.KqtjQd(), 0), numbers);
    EXPECT_EQ(Column(*w.KqbcQd(), 1), people);
    EXPECT_EQ(w.KqbcQd()->Cols(), 22);
    EXPECT_EQ(w.KqtjQd()->Cols(), 18);
}

TEST_F(frmCheckTest, ASundayAndASpecialWorkingDayDecideTheValidShifts)
{
    special = QStringLiteral("2031-06-22");
    specialWeekday = QStringLiteral("星期二");
    frmCheck& w = open();
    w.ChkDate()->setDate(QDate(2031, 6, 29));  // a Sunday
    EXPECT_EQ(w.Xqt()->text(), QStringLiteral("星期天"));
    EXPECT_FALSE(w.TsGzr()->isChecked());
    EXPECT_EQ(Column(*w.KqsdQd(), 10), (QStringList{"", "有效", "", "有效", "有效"}));

    w.ChkDate()->setDate(QDate(2031, 6, 22));  // a Sunday the calendar counts as a Tuesday
    EXPECT_TRUE(w.TsGzr()->isChecked());
    EXPECT_EQ(w.Hsxq()->text(), QStringLiteral("星期二"));
    EXPECT_EQ(w.Xqt()->text(), QStringLiteral("星期天"));
    EXPECT_EQ(Column(*w.KqsdQd(), 10), (QStringList{"有效", "", "", "有效", ""}));
}

TEST_F(frmCheckTest, TheClockRecordsAreListedInKeyOrderAndTheAbsencesByNumber)
{
    putDay({{QStringLiteral("310630170000"), Event("0001", "17:00:00", "下班")},
            {QStringLiteral("310630080000"), Event("0001", "08:00:00", "上班", "迟到")},
            {QStringLiteral("310630120000"), Event("0002", "12:00:00", "上班")},
            {QStringLiteral("310630083000"), Event("0002", "08:30:00", "上班") + "\r\n<修订人>赵六</修订人>"},
            {QStringLiteral("310630090000"), Event("0003", "09:00:00", "上班")}});
    store.WriteRecord(kDayDb, QString(), kAbsenceItem,
                      QStringLiteral("<10><编号>0003</编号><缺勤类别>事假</缺勤类别></10>\r\n"
                                     "<2><编号>0002</编号></2>\r\n<1><编号>0001</编号></1>"));
    frmCheck& w = open();
    const FlexGrid& grid = *w.Kqqd();
    ASSERT_EQ(grid.Rows(), 6);
    EXPECT_EQ(Column(grid, 0), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(Column(grid, 17), (QStringList{"310630080000", "310630083000", "310630090000", "310630120000",
                                             "310630170000"}));
    EXPECT_EQ(Column(grid, 15), (QStringList{"", "赵六", "", "", ""}));
    EXPECT_EQ(Column(grid, 5).first(), QStringLiteral("08:00:00"));
    // 标记 everywhere; the status colours only on the late row.
    for (int r = 1; r < grid.Rows(); ++r) {
        EXPECT_TRUE(grid.CellBackColor(r, 1).isValid()) << r;
        EXPECT_EQ(grid.CellBackColor(r, 6).isValid(), r == 1) << r;
        EXPECT_EQ(grid.CellBackColor(r, 13).isValid(), r == 1) << r;
    }
    EXPECT_EQ(grid.CellBackColor(1, 6), QColor(226, 252, 252));
    EXPECT_EQ(Column(*w.KqqqQd(), 1), (QStringList{"0001", "0002", "0003"}));
    EXPECT_EQ(Column(*w.KqqqQd(), 0), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(w.KqqqQd()->CellBackColor(3, 4).isValid());

    // Picking the day shown again reads nothing.
    store.clearRequests();
    w.ChkDate()->setDate(QDate(2031, 6, 29));
    w.ChkDate()->setDate(QDate(2031, 6, 30));
    EXPECT_EQ(store.requestCount(cmd::kReadRecord), 4);
    store.clearRequests();
    w.ChkDate_Click();
    EXPECT_TRUE(store.requests().isEmpty());
}

TEST_F(frmCheckTest, RevisionsAreStampedAndWrittenBackAndNothingElseChanges)
{
    const QString late = Event("0001", "08:00:00", "上班", "迟到");
    putDay({{QStringLiteral("310630080000"), late},
            {QStringLiteral("310630083000"), Event("0002", "08:30:00", "上班")}});
    frmCheck& w = open();
    w.Kqbc()->setCurrentText(QStringLiteral("晚班"));
    w.ModKqCell(1, revision_col::kShiftName);
    const QString revised = stored(QStringLiteral("310630080000"));
    EXPECT_EQ(GetTagValue(revised, QStringLiteral("班次名称")), QStringLiteral("晚班"));
    EXPECT_EQ(GetTagValue(revised, QStringLiteral("修订人")), QStringLiteral("王经理"));
    EXPECT_EQ(GetTagValue(revised, QStringLiteral("修订日期")), QStringLiteral("2031-07-01"));
    for (const QString& tag : {QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("实到时间"),
                               QStringLiteral("状态"), QStringLiteral("考勤功能")})
        EXPECT_EQ(GetTagValue(revised, tag), GetTagValue(late, tag)) << tag.toStdString();
    EXPECT_FALSE(revised.contains(QStringLiteral("<标记>")));
    EXPECT_EQ(w.Kqqd()->TextMatrix(1, 15), QStringLiteral("王经理"));

    // 考勤说明 of a 正常 row: nothing changes, nothing is sent.
    w.Kqsm()->setText(QStringLiteral("补卡"));
    store.clearRequests();
    w.ModKqCell(2, revision_col::kNote);
    EXPECT_TRUE(store.requests().isEmpty());
    EXPECT_EQ(w.Kqqd()->TextMatrix(2, 13), QString());

    // A missing input is said, and nothing changes.
    w.Kqbc()->setCurrentIndex(-1);
    w.ModKqCell(2, revision_col::kShiftName);
    ASSERT_EQ(notifier.balloons.size(), 1);
    EXPECT_EQ(notifier.balloons[0].title, QStringLiteral("操作无效"));
    EXPECT_TRUE(store.requests().isEmpty());

    // Deleted meanwhile by another client: the mark is not written, the record
    // not made again, and the row shows no mark the server does not hold.
    ASSERT_EQ(store.DeleteRecord(kDayDb, kClockItem, QStringLiteral("310630083000")), 0);
    w.ModKqCell(2, revision_col::kMark);
    EXPECT_EQ(w.Kqqd()->TextMatrix(2, 1), QString());
    ASSERT_EQ(notifier.alerts.size(), 1);
    EXPECT_TRUE(notifier.alerts[0].text.contains(QStringLiteral("记录修改失败!")));
    EXPECT_FALSE(store.record(kDayDb, kClockItem, QStringLiteral("310630083000")).has_value());
}

// A revision whose write was answered by nothing and could not be read back:
// told that it is not known whether it was saved, the row as listed. The
// clerk's next click settles it first: while the record still cannot be
// read nothing is written and that is told again; found standing, the row
// shows it and the click is told so (the record named as the clerk knows
// it), then asked whether to revise it once more: 否 (the default) toggles
// nothing back, 是 does.
TEST_F(frmCheckTest, ARevisionThatCouldNotBeSettledIsToldByTheNextClickWhichAsksBeforeRevisingAgain)
{
    const SettleTiming saved = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    putDay({{QStringLiteral("310630080000"), Event("0001", "08:00:00", "上班")}});
    frmCheck& w = open();
    // The write lands, its answer is lost, and from then on the day cannot
    // be read.
    store.scriptReplyAfterServing(cmd::kReplaceRecord, QStringLiteral("<ERROR>命令响应超时</ERROR>"));
    const int before = store.requestCount(cmd::kReplaceRecord);
    store.interceptor = [&, before](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && store.requestCount(cmd::kReplaceRecord) > before)
            return QStringLiteral("<ERROR>无法连接服务器</ERROR>");
        return std::nullopt;
    };
    w.ModKqCell(1, revision_col::kDirection);
    ASSERT_EQ(notifier.alerts.size(), 1);
    EXPECT_TRUE(notifier.alerts[0].text.contains(kSaveUnconfirmedNoted));
    EXPECT_EQ(w.Kqqd()->TextMatrix(1, revision_col::kDirection), QStringLiteral("上班"));
    EXPECT_EQ(GetTagValue(stored(QStringLiteral("310630080000")), QStringLiteral("考勤功能")), QStringLiteral("下班"));

    // Still not readable: told again, nothing sent.
    const int writes = store.requestCount(cmd::kReplaceRecord);
    messages.calls.clear();
    w.ModKqCell(1, revision_col::kDirection);
    EXPECT_EQ(messages.messageTexts(), QStringList{kSaveUnconfirmedNoted});
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), writes);

    // Readable again: the row shows what stands, told, and the click asks;
    // 否 toggles nothing back.
    store.interceptor = nullptr;
    messages.calls.clear();
    const QString question =
        QStringLiteral("上次未确认的员工0001的考勤（06-30 08:00:00）已经保存（操作员：）。本次是否再修改一次？");
    w.ModKqCell(1, revision_col::kDirection);
    EXPECT_EQ(messages.messageTexts(),
              (QStringList{KeptSaveFoundText(QStringLiteral("员工0001的考勤（06-30 08:00:00）")), question,
                           kNotSavedThisTime}));
    EXPECT_EQ(w.Kqqd()->TextMatrix(1, revision_col::kDirection), QStringLiteral("下班"));
    EXPECT_EQ(w.Kqqd()->TextMatrix(1, revision_col::kReviser), QStringLiteral("王经理"));
    EXPECT_EQ(GetTagValue(stored(QStringLiteral("310630080000")), QStringLiteral("考勤功能")), QStringLiteral("下班"));
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), writes);
    // 是: revised as ever.
    messages.calls.clear();
    messages.noByDefaultAnswers = {tavo::ui::MsgAnswer::Yes};
    w.ModKqCell(1, revision_col::kDirection);
    EXPECT_EQ(messages.messageTexts(), QStringList{question});
    EXPECT_EQ(GetTagValue(stored(QStringLiteral("310630080000")), QStringLiteral("考勤功能")), QStringLiteral("上班"));
    WriteSettleTiming() = saved;
}

// A revision left unconfirmed, then a click on another cell of the same
// row: a revision of the same record, told found stored and asked first;
// 是 makes it on the record as it stands: the direction stays as the kept
// revision left it, and the shift is set.
TEST_F(frmCheckTest, AnotherRevisionOfARowWithAKeptOneIsToldAskedAndMadeOnWhatStands)
{
    const SettleTiming saved = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    putDay({{QStringLiteral("310630080000"), Event("0001", "08:00:00", "上班")}});
    frmCheck& w = open();
    store.loseAndRefuseNext(cmd::kReplaceRecord, WriteSettleTiming().reads);
    w.ModKqCell(1, revision_col::kDirection);
    ASSERT_EQ(notifier.alerts.size(), 1);
    ASSERT_TRUE(notifier.alerts[0].text.contains(kSaveUnconfirmedNoted));

    w.Kqbc()->setCurrentText(QStringLiteral("晚班"));
    messages.calls.clear();
    messages.noByDefaultAnswers = {tavo::ui::MsgAnswer::Yes};
    w.ModKqCell(1, revision_col::kShiftName);
    EXPECT_EQ(messages.messageTexts(),
              (QStringList{KeptSaveFoundText(QStringLiteral("员工0001的考勤（06-30 08:00:00）")),
                           QStringLiteral("上次未确认的员工0001的考勤（06-30 08:00:00）已经保存（操作员：）。本次是否再修改一次？")}));
    const QString record = stored(QStringLiteral("310630080000"));
    EXPECT_EQ(GetTagValue(record, QStringLiteral("考勤功能")), QStringLiteral("下班"));
    EXPECT_EQ(GetTagValue(record, QStringLiteral("班次名称")), QStringLiteral("晚班"));
    EXPECT_EQ(w.Kqqd()->TextMatrix(1, revision_col::kDirection), QStringLiteral("下班"));
    EXPECT_EQ(w.Kqqd()->TextMatrix(1, revision_col::kShiftName), QStringLiteral("晚班"));
    WriteSettleTiming() = saved;
}

// A revision whose reply was lost, found standing when the window is opened
// again; another desk then marks the record. The told revision still stands
// in the column it revised: the clerk's repeat click asks first, and 否 (the
// default) does not toggle it back.
TEST_F(frmCheckTest, AToldRevisionStandsWhateverAnotherDeskMarksAndTheRepeatClickAsksBeforeUndoingIt)
{
    const SettleTiming saved = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    const QString key = QStringLiteral("310630080000");
    putDay({{key, Event("0001", "08:00:00", "上班")}});
    open();
    store.loseAndRefuseNext(cmd::kReplaceRecord, WriteSettleTiming().reads);
    window->ModKqCell(1, revision_col::kDirection);
    ASSERT_EQ(notifier.alerts.size(), 1);
    ASSERT_TRUE(notifier.alerts[0].text.contains(kSaveUnconfirmedNoted));

    messages.calls.clear();
    window.reset();
    frmCheck& w = open();
    EXPECT_EQ(messages.messageTexts(), QStringList{KeptSaveFoundText(QStringLiteral("员工0001的考勤（06-30 08:00:00）"))});
    ASSERT_EQ(w.Kqqd()->TextMatrix(1, revision_col::kDirection), QStringLiteral("下班"));
    ASSERT_EQ(store.WriteRecord(kDayDb, kClockItem, key,
                                tavo::ClientTag::SetTagValue(stored(key), QStringLiteral("标记"), QStringLiteral("*"))),
              0);

    messages.calls.clear();
    const int writes = store.requestCount(cmd::kReplaceRecord);
    w.resize(1600, 900);
    w.show();
    ClickCell(*w.Kqqd(), 1, revision_col::kDirection);
    EXPECT_EQ(messages.messageTexts(),
              (QStringList{QStringLiteral("上次未确认的员工0001的考勤（06-30 08:00:00）已经保存（操作员：）。本次是否再修改一次？"),
                           kNotSavedThisTime}));
    EXPECT_EQ(GetTagValue(stored(key), QStringLiteral("考勤功能")), QStringLiteral("下班"));
    EXPECT_EQ(GetTagValue(stored(key), QStringLiteral("标记")), QStringLiteral("*"));
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), writes);
    WriteSettleTiming() = saved;
}

TEST_F(frmCheckTest, AClickOnTheGridRevisesTheCellUnderThePointer)
{
    putDay({{QStringLiteral("310630080000"), Event("0001", "08:00:00", "上班")}});
    frmCheck& w = open();
    w.resize(1600, 900);
    w.show();
    ClickCell(*w.Kqqd(), 1, revision_col::kDirection);
    EXPECT_EQ(w.Kqqd()->TextMatrix(1, revision_col::kDirection), QStringLiteral("下班"));
    EXPECT_EQ(GetTagValue(stored(QStringLiteral("310630080000")), QStringLiteral("考勤功能")), QStringLiteral("下班"));
}

// The grid filled, another desk revises other fields of a clock record and
// of an absence (its status and note, the absence's note); the clerk then
// revises one column of each with a click. Only his column (and his stamps)
// is made on the record as it stands: the other desk's fields stay, and
// the row shows the record as it now stands.
TEST_F(frmCheckTest, AClickRevisesItsColumnOnTheRecordAsItStandsNeverTheRowsOlderCells)
{
    const QString key = QStringLiteral("310630080000");
    putDay({{key, Event("0001", "08:00:00", "上班", "迟到")}});
    store.WriteRecord(kDayDb, QString(), kAbsenceItem,
                      QStringLiteral("<1><编号>0001</编号><姓名>张三</姓名><班次名称>全天班</班次名称>"
                                     "<缺勤类别>事假</缺勤类别><缺勤折算>1.0</缺勤折算><缺勤说明>请假条</缺勤说明></1>"));
    frmCheck& w = open();
    w.resize(1600, 900);
    w.show();
    ASSERT_EQ(w.Kqqd()->TextMatrix(1, revision_col::kStatus), QStringLiteral("迟到"));

    // Another desk, after the grids were filled.
    QString other = stored(key);
    other = tavo::ClientTag::SetTagValue(other, QStringLiteral("状态"), QStringLiteral("病假"));
    other = tavo::ClientTag::SetTagValue(other, QStringLiteral("考勤说明"), QStringLiteral("医院证明"));
    other = tavo::ClientTag::SetTagValue(other, QStringLiteral("修订人"), QStringLiteral("赵六"));
    ASSERT_EQ(store.WriteRecord(kDayDb, kClockItem, key, other), 0);
    const auto absence = [this] { return store.record(kDayDb, kAbsenceItem, QStringLiteral("1")).value_or(QString()); };
    ASSERT_EQ(store.WriteRecord(kDayDb, kAbsenceItem, QStringLiteral("1"),
                                tavo::ClientTag::SetTagValue(absence(), QStringLiteral("缺勤说明"),
                                                             QStringLiteral("补交病假条"))),
              0);

    // The clerk toggles the clock record's direction.
    w.KqTab()->setCurrentIndex(0);
    ClickCell(*w.Kqqd(), 1, revision_col::kDirection);
    const QString record = stored(key);
    EXPECT_EQ(GetTagValue(record, QStringLiteral("考勤功能")), QStringLiteral("下班"));
    EXPECT_EQ(GetTagValue(record, QStringLiteral("状态")), QStringLiteral("病假"));
    EXPECT_EQ(GetTagValue(record, QStringLiteral("考勤说明")), QStringLiteral("医院证明"));
    EXPECT_EQ(GetTagValue(record, QStringLiteral("修订人")), QStringLiteral("王经理"));
    EXPECT_EQ(GetTagValue(record, QStringLiteral("修订日期")), QStringLiteral("2031-07-01"));
    EXPECT_EQ(GetTagValue(record, QStringLiteral("班次名称")), QStringLiteral("全天班"));
    EXPECT_EQ(w.Kqqd()->TextMatrix(1, revision_col::kStatus), QStringLiteral("病假"));
    EXPECT_EQ(w.Kqqd()->TextMatrix(1, revision_col::kNote), QStringLiteral("医院证明"));
    EXPECT_EQ(w.Kqqd()->TextMatrix(1, revision_col::kDirection), QStringLiteral("下班"));

    // The clerk revises the absence's class.
    w.KqTab()->setCurrentIndex(1);
    w.Qqlb()->setCurrentText(QStringLiteral("病假"));
    ClickCell(*w.KqqqQd(), 1, 4);
    EXPECT_EQ(GetTagValue(absence(), QStringLiteral("缺勤类别")), QStringLiteral("病假"));
    EXPECT_EQ(GetTagValue(absence(), QStringLiteral("缺勤说明")), QStringLiteral("补交病假条"));
    EXPECT_EQ(GetTagValue(absence(), QStringLiteral("缺勤折算")), QStringLiteral("1.0"));
    EXPECT_EQ(GetTagValue(absence(), QStringLiteral("修订人")), QStringLiteral("王经理"));
    EXPECT_EQ(w.KqqqQd()->TextMatrix(1, 4), QStringLiteral("病假"));
    EXPECT_EQ(w.KqqqQd()->TextMatrix(1, 6), QStringLiteral("补交病假条"));
    EXPECT_TRUE(notifier.alerts.isEmpty());
    EXPECT_TRUE(messages.calls.isEmpty());
}

TEST_F(frmCheckTest, TheAutomaticCheckMarksOnlyTheRepeatedClockIn)
{
    putDay({{QStringLiteral("310630171000"), Event("A", "17:10:00", "下班")},
            {QStringLiteral("310630080000"), Event("A", "08:00:00", "上班")},
            {QStringLiteral("310630170000"), Event("B", "17:00:00", "下班")},
            {QStringLiteral("310630080500"), Event("A", "08:05:00", "上班")},
            {QStringLiteral("310630080200"), Event("B", "08:02:00", "上班")}});
    const QString untouchedB = stored(QStringLiteral("310630080200"));
    frmCheck& w = open();
    login.clearLog();
    store.clearRequests();
    w.AutoChk_Click();
    EXPECT_EQ(Column(*w.Kqqd(), 1), (QStringList{"", "", "删除", "", ""}));
    EXPECT_EQ(Column(*w.Kqqd(), 5), (QStringList{"08:00:00", "08:02:00", "08:05:00", "17:00:00", "17:10:00"}));
    const QString marked = stored(QStringLiteral("310630080500"));
    EXPECT_EQ(GetTagValue(marked, QStringLiteral("标记")), QStringLiteral("删除"));
    EXPECT_EQ(GetTagValue(marked, QStringLiteral("修订人")), QStringLiteral("王经理"));
    EXPECT_EQ(stored(QStringLiteral("310630080200")), untouchedB);
    EXPECT_FALSE(stored(QStringLiteral("310630170000")).contains(QStringLiteral("<标记>")));
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 1);
    EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{
                               {QStringLiteral("自动检查考勤记录操作"), QStringLiteral("2031-06-30 考勤纪录清单")}}));
    EXPECT_EQ(w.KqqdTag(), QString());

    // The same day picked again is read from the server again, marked rows and all.
    store.clearRequests();
    w.ChkDate_Click();
    EXPECT_EQ(store.requestCount(cmd::kReadRecord), 2);
    EXPECT_EQ(w.Kqqd()->Rows(), 6);
    // Run again: the marked row leaves the grid, nothing more is marked.
    store.clearRequests();
    w.AutoChk_Click();
    EXPECT_EQ(w.Kqqd()->Rows(), 5);
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 0);
}

TEST_F(frmCheckTest, WhileTheDayLoadsThePickerTheActionsAndClosingAreRefused)
{
    HoldingApi api(store);
    bool looked = false;
    api.duringClockRead = [&] {
        looked = true;
        frmCheck* loading = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* w = qobject_cast<frmCheck*>(top))
                loading = w;
        }
        ASSERT_NE(loading, nullptr);
        EXPECT_TRUE(loading->Busy());
        EXPECT_FALSE(loading->ChkDate()->isEnabled());
        EXPECT_FALSE(loading->AutoChk()->isEnabled());
        for (int list = 0; list < 5; ++list)
            EXPECT_FALSE(loading->FileButton(list)->isEnabled()) << list;
        EXPECT_FALSE(loading->close());
    };
    window = std::make_unique<frmCheck>(api, [](const QString&, QString& w) {
        w.clear();
        return 0;
    });
    EXPECT_TRUE(looked);
    EXPECT_FALSE(window->Busy());
    EXPECT_TRUE(window->ChkDate()->isEnabled());
    EXPECT_TRUE(window->AutoChk()->isEnabled());
    EXPECT_TRUE(window->FileButton(0)->isEnabled());
    EXPECT_TRUE(window->close());
}

TEST_F(frmCheckTest, TheShiftGridIsSavedAsAPaddedGbkListInTheExportFolder)
{
    frmCheck& w = open();
    const QString answer = QStringLiteral("班次.txt");
    messages.inputs = {answer};
    login.clearLog();
    w.FileButton(4)->click();
    ASSERT_EQ(messages.calls.size(), 1);
    EXPECT_EQ(messages.calls[0].text, QStringLiteral("本查询结果的存放文件名："));
    EXPECT_EQ(messages.calls[0].extra,
              QDir(AppPaths::exportDir()).filePath(QStringLiteral("2031-06-30员工考勤设定信息清单310701.txt")));
    EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{
                               {QStringLiteral("清单存盘操作"), QStringLiteral("2031-06-30员工考勤设定信息清单")}}));
    QFile file(QDir(AppPaths::exportDir()).filePath(answer));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.count("\r\n"), 6);
    EXPECT_EQ(bytes.count('\n'), 6);
    const QString first = tavo::DecodeGbk(bytes.left(bytes.indexOf("\r\n")));
    QString captions = first;
    captions.remove(QLatin1Char(' '));
    EXPECT_EQ(captions, w.KqsdQd()->Matrix().RowTexts(0).join(QString()));
    EXPECT_TRUE(first.startsWith(QStringLiteral("编号 ")));

    // An unwritable answer is told; the log record is written all the same.
    messages.calls.clear();
    messages.inputs = {QStringLiteral("no/such/folder/x.txt")};
    login.clearLog();
    w.FileButton(4)->click();
    EXPECT_EQ(messages.messageTexts(), QStringList{QStringLiteral("文件无法生成!")});
    EXPECT_EQ(login.log().size(), 1);
    // A grid of its caption row only is not saved.
    messages.calls.clear();
    FlexGrid empty;
    empty.SetRows(1);
    EXPECT_EQ(w.SaveGridAsText(empty, QStringLiteral("x")), QString());
    EXPECT_TRUE(messages.calls.isEmpty());
}

TEST_F(frmCheckTest, TheLimitBoxesKeepWholeNumbers)
{
    frmCheck& w = open();
    struct Case {
        const char* typed;
        const char* kept;
    };
    for (const Case& c : {Case{"12.5", "13"}, Case{"abc", "0"}, Case{"-3", "-3"}}) {
        w.CdXe()->setText(QString::fromUtf8(c.typed));
        w.CdXe_LostFocus();
        EXPECT_EQ(w.CdXe()->text(), QString::fromUtf8(c.kept));
    }
}

namespace {

QString Absence(const QString& number, const QString& leaveClass, const QString& amount)
{
    return QStringLiteral("<编号>%1</编号>\r\n<姓名>员工%1</姓名>\r\n<班次名称>全天班</班次名称>\r\n<缺勤类别>%2</缺勤类别>\r\n"
                          "<缺勤折算>%3</缺勤折算>")
        .arg(number, leaveClass, amount);
}

// Stores the day's absence list as one whole item.
void PutAbsences(FakeRvlStore& store, const QList<QPair<QString, QString>>& elements)
{
    QString text;
    for (const auto& [name, value] : elements)
        text += QStringLiteral("<%1>%2</%1>\r\n").arg(name, value);
    ASSERT_EQ(store.WriteRecord(kDayDb, QString(), kAbsenceItem, text), 0);
}

}  // namespace

TEST_F(frmCheckTest, ADeleteMovesTheRowsBelowUpAndStoresTheListRenumbered)
{
    putDay({});
    // Names left by an older store: they do not follow the positions.
    PutAbsences(store, {{QStringLiteral("2"), Absence("0001", "事假", "1.0")},
                        {QStringLiteral("3"), Absence("0002", "迟到", "5")},
                        {QStringLiteral("5"), Absence("0003", "病假", "0.5")},
                        {QStringLiteral("9"), Absence("0001", "旷工", "1.0")}});
    frmCheck& w = open();
    FlexGrid& grid = *w.KqqqQd();
    ASSERT_EQ(grid.Rows(), 5);
    EXPECT_EQ(Column(grid, 0), (QStringList{"1", "2", "3", "4"}));
    // A revision before any store writes the element the row was loaded from.
    w.Qqsm()->setText(QStringLiteral("先核实"));
    w.ModQqCell(1, 6);
    EXPECT_EQ(GetTagValue(store.record(kDayDb, kAbsenceItem, QStringLiteral("2")).value_or(QString()),
                          QStringLiteral("缺勤说明")),
              QStringLiteral("先核实"));
    EXPECT_FALSE(store.record(kDayDb, kAbsenceItem, QStringLiteral("1")).has_value());
    login.clearLog();
    grid.SetRow(2);
    w.DelQq()->click();
    EXPECT_EQ(Column(grid, 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Column(grid, 1), (QStringList{"0001", "0003", "0001"}));
    EXPECT_EQ(GetTagValue(store.record(kDayDb, kAbsenceItem, QStringLiteral("2")).value_or(QString()),
                          QStringLiteral("编号")),
              QStringLiteral("0003"));
    EXPECT_FALSE(store.record(kDayDb, kAbsenceItem, QStringLiteral("5")).has_value());
    EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{
                               {QStringLiteral("手工删除缺勤记录操作"), QStringLiteral("删除的内容：0002:迟到, 折算:5")}}));
    EXPECT_EQ(w.YgBh()->currentText(), QStringLiteral("0002"));
    EXPECT_EQ(w.YgXm()->currentText(), QStringLiteral("李四"));
    EXPECT_EQ(w.Qqzs()->text(), QStringLiteral("5"));

    // After the store a revision writes the element of its own position.
    w.Qqsm()->setText(QStringLiteral("已核实"));
    w.ModQqCell(3, 6);
    EXPECT_EQ(GetTagValue(store.record(kDayDb, kAbsenceItem, QStringLiteral("3")).value_or(QString()),
                          QStringLiteral("缺勤说明")),
              QStringLiteral("已核实"));
    EXPECT_EQ(GetTagValue(store.record(kDayDb, kAbsenceItem, QStringLiteral("3")).value_or(QString()),
                          QStringLiteral("修订人")),
              QStringLiteral("王经理"));

    // The last rows go one by one; the only row left is emptied, 序号 too.
    for (int n = 0; n < 3; ++n) {
        grid.SetRow(1);
        w.DelQq()->click();
    }
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.Matrix().RowTexts(1).join(QString()), QString());
    EXPECT_EQ(store.GetRecordName(kDayDb, kAbsenceItem, 1), QString());
    EXPECT_EQ(login.log().size(), 4);
    EXPECT_EQ(login.log().last().remark, QStringLiteral("删除的内容：0001:旷工, 折算:1.0"));
    // The empty row is not deleted again.
    w.DelQq()->click();
    EXPECT_EQ(login.log().size(), 4);
}

TEST_F(frmCheckTest, ARevisionOfAnElementThatCannotBeReadIsToldAndWritesNothing)
{
    putDay({});
    PutAbsences(store, {{QStringLiteral("1"), Absence("0001", "事假", "1.0")}});
    frmCheck& w = open();
    ASSERT_EQ(store.DeleteRecord(kDayDb, kAbsenceItem, QStringLiteral("1")), 0);  // another client's store
    w.Qqzs()->setText(QStringLiteral("0.25"));
    w.ModQqCell(1, 5);
    // Not written: the row is listed as it was; the box keeps the amount
    // normalised, for the click made again.
    EXPECT_EQ(w.KqqqQd()->TextMatrix(1, 5), QStringLiteral("1.0"));
    EXPECT_EQ(w.Qqzs()->text(), QStringLiteral("0.3"));
    ASSERT_EQ(notifier.alerts.size(), 1);
    EXPECT_TRUE(notifier.alerts[0].text.contains(QStringLiteral("记录修改失败!")));
    EXPECT_FALSE(store.record(kDayDb, kAbsenceItem, QStringLiteral("1")).has_value());

    // An empty class is asked for; nothing changes.
    w.Qqlb()->setCurrentIndex(-1);
    w.ModQqCell(1, 4);
    ASSERT_EQ(notifier.balloons.size(), 1);
    EXPECT_EQ(notifier.balloons[0].title, QStringLiteral("操作无效"));
    EXPECT_EQ(w.KqqqQd()->TextMatrix(1, 4), QStringLiteral("事假"));
}

// The absence list is stored whole: one the opening could not read is read
// again before an absence is added, so the day's stored absences stay.
TEST_F(frmCheckTest, AnAbsenceListThatCouldNotBeReadIsReadAgainBeforeAnAddStoresIt)
{
    putDay({});
    PutAbsences(store, {{QStringLiteral("1"), Absence("0001", "事假", "1.0")},
                        {QStringLiteral("2"), Absence("0003", "病假", "0.5")}});
    bool failAbsences = true;
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (failAbsences && r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == kAbsenceItem)
            return QStringLiteral("<ERROR>命令响应超时</ERROR>");
        return std::nullopt;
    };
    frmCheck& w = open();
    EXPECT_EQ(messages.messageTexts(), QStringList{"考勤记录读取失败，当天记录没有全部列出，请重试！"});
    EXPECT_EQ(w.KqqqQd()->Rows(), 2);
    EXPECT_TRUE(w.KqqdTag().isEmpty());  // chosen again, the day is read again

    w.YgBh()->setCurrentIndex(1);
    w.Qqlb()->setCurrentText(QStringLiteral("事假"));
    w.Qqzs()->setText(QStringLiteral("1"));
    w.Qqsm()->setText(QStringLiteral("家中有事"));
    // Still unanswered: told again, nothing stored.
    messages.calls.clear();
    const std::optional<QString> before = store.record(kDayDb, QString(), kAbsenceItem);
    w.AddQq()->click();
    EXPECT_EQ(messages.messageTexts(), QStringList{"考勤记录读取失败，当天记录没有全部列出，请重试！"});
    EXPECT_EQ(store.record(kDayDb, QString(), kAbsenceItem), before);
    EXPECT_EQ(w.KqqqQd()->Rows(), 2);
    EXPECT_TRUE(login.log().isEmpty());

    // Answered: the list read again, the absence added to it, all three kept.
    failAbsences = false;
    w.AddQq()->click();
    ASSERT_EQ(w.KqqqQd()->Rows(), 4);
    EXPECT_EQ(Column(*w.KqqqQd(), 1), (QStringList{"0001", "0003", "0002"}));
    QStringList numbers;
    for (const QString& key : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")})
        numbers.append(GetTagValue(store.record(kDayDb, kAbsenceItem, key).value_or(QString()), QStringLiteral("编号")));
    EXPECT_EQ(numbers, (QStringList{"0001", "0003", "0002"}));
}

// Absences are made from every employee's shifts: shifts the opening could
// not read are told, and the absence generation asks nothing and stores
// nothing.
TEST_F(frmCheckTest, ShiftsThatCouldNotBeReadStopTheAbsenceGenerationAndTheStatistics)
{
    putDay({});
    PutAbsences(store, {{QStringLiteral("1"), Absence("0001", "事假", "1.0")}});
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == QStringLiteral("客房部"))
            return QStringLiteral("<ERROR>无法连接服务器</ERROR>");
        return std::nullopt;
    };
    frmCheck& w = open();
    const QString told = QStringLiteral("考勤时段读取失败，员工没有全部列出，请重新打开！");
    EXPECT_EQ(messages.messageTexts(), QStringList{told});
    EXPECT_EQ(Column(*w.KqsdQd(), 0), (QStringList{"0001", "0001", "0001", "0002"}));
    store.interceptor = {};
    for (ImageButton* act : {w.MakeQq(), w.FreshTj()}) {
        messages.calls.clear();
        store.clearRequests();
        act->click();
        EXPECT_EQ(messages.messageTexts(), QStringList{told}) << act->objectName().toStdString();
        EXPECT_TRUE(store.requests().isEmpty());
    }
    EXPECT_FALSE(w.SaveTj()->isEnabled());
    EXPECT_EQ(GetTagValue(store.record(kDayDb, kAbsenceItem, QStringLiteral("1")).value_or(QString()),
                          QStringLiteral("编号")),
              QStringLiteral("0001"));
}

TEST_F(frmCheckTest, AnAddWithAMissingInputIsAskedForAndChangesNothing)
{
    frmCheck& w = open();
    w.YgBh()->setCurrentIndex(1);
    EXPECT_EQ(w.YgXm()->currentText(), QStringLiteral("李四"));
    EXPECT_EQ(w.Qqbc()->count(), 1);  // his one shift valid on a Monday
    w.Qqlb()->setCurrentText(QStringLiteral("事假"));
    w.Qqzs()->setText(QStringLiteral("1"));
    store.clearRequests();
    w.AddQq()->click();  // no note
    ASSERT_EQ(notifier.balloons.size(), 1);
    EXPECT_EQ(notifier.balloons[0].title, QStringLiteral("提示"));
    EXPECT_EQ(w.KqqqQd()->Rows(), 2);
    EXPECT_TRUE(store.requests().isEmpty());
}

TEST_F(frmCheckTest, APhotoDoubleClickNeverOverwritesOrDeletesAWorkFolderFile)
{
    // One event per planted name; the server holds a picture under the
    // first of them only.
    QList<QPair<QString, QString>> events;
    for (const QString& name : PlantedWorkFileNames()) {
        const QString time = QStringLiteral("08:0%1:00").arg(events.size());
        events.append({QStringLiteral("3106300800%1").arg(events.size(), 2, 10, QLatin1Char('0')),
                       Event("0001", time, "上班").replace(QStringLiteral("<照片></照片>"),
                                                           QStringLiteral("<照片>%1</照片>").arg(name))});
    }
    putDay(events);
    const QString shown = PlantedWorkFileNames().first();
    store.putFile(QStringLiteral("Kqzp\\") + shown.left(4) + QStringLiteral("\\") + shown, JpegBytes(QSize(40, 30)));
    ASSERT_TRUE(PlantWorkFiles());
    PicForm popup;
    SetPicPopup(&popup);
    frmCheck& w = open();
    w.resize(1400, 700);
    w.show();
    ASSERT_EQ(w.Kqqd()->Rows(), events.size() + 1);
    for (int row = 1; row < w.Kqqd()->Rows(); ++row) {
        const QString photo = w.Kqqd()->TextMatrix(row, revision_col::kPhoto);
        popup.ImgZp->clear();
        popup.PicName->clear();
        DoubleClickCell(*w.Kqqd(), row, revision_col::kPhoto);
        EXPECT_TRUE(ChangedWorkFiles().isEmpty()) << photo.toStdString();
        EXPECT_EQ(popup.ImgZp->pixmap().isNull(), photo != shown) << photo.toStdString();
    }
    EXPECT_EQ(QDir(AppPaths::workDir()).entryList(QDir::Files).size(), PlantedWorkFileNames().size());
    SetPicPopup(nullptr);
}
