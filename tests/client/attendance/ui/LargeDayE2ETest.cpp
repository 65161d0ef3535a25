// A day of a large hotel against the in-process server: 5,000 employees of
// one 全天班 (08:00-17:00) in ten departments, 4,500 of whom clock in and out
// and half of those swipe in twice, 11,250 clock events on 2031-05-05, more
// than a day's list shows. The revision window lists the first 10,000 and
// says so, and draws the day's absences and statistics from every event; the
// record query lists the day's first 10,000 hits and says the day held more.
// The staff and the day are written into the server's folder as their
// database texts.
#include "client/attendance/rules/AttendanceDayDb.h"
#include "client/attendance/rules/ClockRecord.h"
#include "client/attendance/rules/ClockRecordQuery.h"
#include "client/attendance/rules/ClockRevision.h"
#include "client/attendance/rules/DayStatistics.h"
#include "client/attendance/ui/frmCheck.h"
#include "client/attendance/ui/frmCx.h"
#include "client/common/rules/QueryCondition.h"
#include "client/common/ui/CmnQuery.h"
#include "client/core/LoginSession.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TimeStamp.h"
#include "tests/client/attendance/ui/TerminalTestSupport.h"
#include "tests/client/core/ClientTestSupport.h"
#include "tests/support/GridTestSupport.h"

#include <QDateEdit>
#include <QTimer>

using namespace hostra;
using namespace hostra::test;
using tavo::GetTagValue;

namespace {

const QDate kDay(2031, 5, 5);  // yesterday of the window
constexpr int kEmployees = 5000;
constexpr int kTwiceIn = 2250;  // the first present employees swipe in twice

const QStringList& Departments()
{
    static const QStringList departments{
        QStringLiteral("客房部"), QStringLiteral("前厅部"), QStringLiteral("餐饮部"), QStringLiteral("工程部"),
        QStringLiteral("保安部"), QStringLiteral("财务部"), QStringLiteral("销售部"), QStringLiteral("人事部"),
        QStringLiteral("康乐部"), QStringLiteral("采购部")};
    return departments;
}

QString Number(int i)
{
    return QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'));
}

// Every tenth employee stays away.
bool Present(int i)
{
    return i % 10 != 0;
}

QString Element(const QString& key, const QString& value)
{
    return tavo::OpenTag(key) + QStringLiteral("\r\n") + value + QStringLiteral("\r\n") + tavo::CloseTag(key) +
           QStringLiteral("\r\n");
}

QString Database(const QList<QPair<QString, QString>>& items)
{
    QString text = QStringLiteral("<库说明>\r\n<创建人>值班经理</创建人>\r\n</库说明>\r\n");
    for (const auto& [item, records] : items)
        text += tavo::OpenTag(item) + QStringLiteral("\r\n") + records + tavo::CloseTag(item) + QStringLiteral("\r\n");
    return text;
}

QString StaffDetail()
{
    const QString periods =
        QStringLiteral("<01><班次名称>全天班</班次名称><缺勤折算>1</缺勤折算><开始时间>08:00:00</开始时间>"
                       "<可提前>15</可提前><结束时间>17:00:00</结束时间><可延迟>15</可延迟><考勤方式>常规</考勤方式>"
                       "<星期设定>1111111</星期设定></01>");
    QList<QPair<QString, QString>> items;
    for (const QString& department : Departments())
        items.append({department, QString()});
    for (int i = 0; i < kEmployees; ++i) {
        const QString department = Departments().at(i % Departments().size());
        items[i % Departments().size()].second +=
            Element(Number(i), QStringLiteral("<编号>%1</编号>\r\n<姓名>员工%1</姓名>\r\n<所在部门>%2</所在部门>\r\n"
                                              "<考勤时段>%3</考勤时段>")
                                   .arg(Number(i), department, periods));
    }
    return Database(items);
}

// The day's events as the terminal stores them: the clock-ins from 07:00:00,
// one a second, the second clock-ins from 08:20:00 and the clock-outs from
// 17:00:00. In key order the day's last 1,250 events are clock-outs.
QString Day()
{
    QString events;
    const auto add = [&](int i, const QTime& at, const QString& direction) {
        ClockRecord record;
        record.set(clock_tag::kNumber, Number(i));
        record.set(clock_tag::kName, QStringLiteral("员工") + Number(i));
        record.set(clock_tag::kDepartment, Departments().at(i % Departments().size()));
        record.set(clock_tag::kTime, at.toString(QStringLiteral("HH:mm:ss")));
        record.set(clock_tag::kStatus, QStringLiteral("正常"));
        record.set(clock_tag::kShiftName, QStringLiteral("全天班"));
        record.set(clock_tag::kMethod, QStringLiteral("常规"));
        record.set(clock_tag::kDirection, direction);
        record.set(clock_tag::kMode, QStringLiteral("键盘操作"));
        record.set(clock_tag::kDate, kDay.toString(QStringLiteral("yyyy-MM-dd")));
        record.set(clock_tag::kOperator, QStringLiteral("值班经理"));
        record.set(clock_tag::kJobTitle, QStringLiteral("服务员"));
        record.set(clock_tag::kPlace, QStringLiteral("员工通道"));
        events += Element(ClockRecordKey(kDay, at), record.toText());
    };
    int k = 0;
    for (int i = 0; i < kEmployees; ++i)
        if (Present(i))
            add(i, QTime(7, 0).addSecs(k++), QStringLiteral("上班"));
    k = 0;
    for (int i = 0; i < kEmployees && k < kTwiceIn; ++i)
        if (Present(i))
            add(i, QTime(8, 20).addSecs(k++), QStringLiteral("上班"));
    k = 0;
    for (int i = 0; i < kEmployees; ++i)
        if (Present(i))
            add(i, QTime(17, 0).addSecs(k++), QStringLiteral("下班"));
    return Database({{kClockItem, events}, {kAbsenceItem, QString()}});
}

class LargeDayE2E : public TerminalWindowTest {
protected:
    void SetUp() override
    {
        TerminalWindowTest::SetUp();
        tavo::SetTimeStampSource([] { return QDateTime(QDate(2031, 5, 6), QTime(8, 0)); });
        const auto onDisk = [this](QString name) { return server.path(name.replace(QLatin1Char('\\'), QLatin1Char('/'))); };
        WriteGbkFile(onDisk(StaffDatabases::Detail()), StaffDetail());
        WriteGbkFile(onDisk(AttendanceDayDb(kDay)), Day());
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
        previousName = CurrentSession().userName;
        CurrentSession().userName = QStringLiteral("王经理");
    }
    void TearDown() override
    {
        check.reset();
        CurrentSession().userName = previousName;
        TerminalWindowTest::TearDown();
        tavo::SetTimeStampSource({});
    }

    frmCheck& open()
    {
        check = std::make_unique<frmCheck>(client.api, [](const QString&, QString& weekday) {
            weekday.clear();
            return 0;
        });
        return *check;
    }
    int told(const QString& text) const { return int(messages.messageTexts().count(text)); }

    TestServer server;
    TestClient client;
    QString previousName;
    std::unique_ptr<frmCheck> check;
};

}  // namespace

// The list shows the day's first 10,000 events and says the day holds more;
// the absences generated are exactly the 500 employees who did not clock
// in, every one of the default class, though the clock-outs of 1,250
// employees lie past the list.
TEST_F(LargeDayE2E, TheCheckListsTheFirst10000AndTheAbsencesAreExactlyThoseWhoDidNotClockIn)
{
    frmCheck& w = open();
    ASSERT_EQ(w.Kqqd()->Rows(), 10001);
    EXPECT_EQ(w.Kqqd()->TextMatrix(10000, revision_col::kKey), QStringLiteral("310505175409"));
    EXPECT_EQ(told(QStringLiteral("当天记录多于10000条，只列出前10000条")), 1);
    ASSERT_EQ(w.KqsdQd()->Rows(), kEmployees + 1);

    w.MakeQq()->click();  // confirmed
    QStringList expected;
    for (int i = 0; i < kEmployees; ++i)
        if (!Present(i))
            expected.append(Number(i));
    EXPECT_EQ(Column(*w.KqqqQd(), 1), expected);
    const QStringList classes = Column(*w.KqqqQd(), 4);
    EXPECT_EQ(QSet<QString>(classes.cbegin(), classes.cend()), QSet<QString>{QStringLiteral("事假")});
    // As stored.
    const QString stored = client.api.ReadRecord(AttendanceDayDb(kDay), QString(), kAbsenceItem);
    EXPECT_EQ(GetTagValue(GetTagValue(stored, QString::number(expected.size())), QStringLiteral("编号")),
              expected.last());
    EXPECT_TRUE(GetTagValue(stored, QString::number(expected.size() + 1)).isEmpty());
}

// The day statistics count every event: each employee who clocked in and
// out attended once, none of them left early, whether his clock-out is
// listed or not.
TEST_F(LargeDayE2E, TheDayStatisticsCountEveryEventOfTheDay)
{
    frmCheck& w = open();
    w.FreshTj()->click();
    const FlexGrid& stats = *w.KqtjQd();
    ASSERT_EQ(stats.Rows(), kEmployees + 1);
    const int attended = int(DayStatsHeaders().indexOf(QStringLiteral("出勤次数")));
    const int early = int(DayStatsHeaders().indexOf(QStringLiteral("早退次数")));
    QStringList wrong;
    for (int r = 1; r < stats.Rows(); ++r) {
        const bool present = Present(stats.TextMatrix(r, 0).toInt() - 1);
        if (stats.TextMatrix(r, attended) != (present ? QStringLiteral("1") : QString()) ||
            !stats.TextMatrix(r, early).isEmpty())
            wrong.append(stats.Matrix().RowTexts(r).join(QLatin1Char(' ')));
    }
    EXPECT_EQ(wrong.size(), 0) << wrong.mid(0, 5).join(QLatin1Char('\n')).toStdString();
}

// A query of the day lists its first 10,000 hits and says the day held more;
// the log counts the rows listed.
TEST_F(LargeDayE2E, TheRecordQueryListsTheFirst10000HitsOfTheDayAndSaysItHeldMore)
{
    frmCx window(client.api);
    login.clearLog();
    QTimer::singleShot(0, [] {
        CmnQuery& q = CmnQuery::Instance();
        q.StDay()->setDate(kDay);
        q.EndDay()->setDate(kDay);
        int n = 0;
        q.SetTag(QStringLiteral("<记录查询条件>\r\n") +
                 AddSQL(QString(), n, QStringLiteral("并且"), QStringLiteral("班次名称"), QStringLiteral("等于"),
                        QStringLiteral("全天班")) +
                 QStringLiteral("</记录查询条件>\r\n"));
        q.hide();
    });
    window.Scancmd_Click();
    EXPECT_EQ(window.Kqqd()->Rows(), 10001);
    EXPECT_EQ(told(kClockQueryCutText), 1);
    EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{{QStringLiteral("查询操作"), QStringLiteral("查到 10000条信息")}}));
}
