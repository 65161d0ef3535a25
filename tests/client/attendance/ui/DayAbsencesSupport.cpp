/*
 * Builds a small attendance day in a store, drives the absences page of frmCheck through clicks
 * and typing, and reads the result back from both sides. AbsenceDayRun seeds the store in start()
 * and owns the AbsenceWindow that open() or reopen() creates, so start() has to come first.
 * AbsenceWindow's listed() and StoredAbsences() describe a row in the same text form, which lets a
 * test compare the screen with the store directly. RefusingWrites sits between window and store to
 * make a chosen number of writes fail.
 */
#include "tests/client/attendance/ui/DayAbsencesSupport.h"

#include "client/attendance/rules/WholeItemRecords.h"
#include "client/core/LoginSession.h"
#include "client/common/ui/GridSort.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TaggedText.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/KeyboardInput.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QTabWidget>

namespace hostra::test::faults {

namespace {

// PutAbsenceDay repeats this name as literal text inside the staff records, so the two must change
// together.
const QString kFrontDesk = QStringLiteral("前厅部");

// Gives one line such as "key 0003/早班/事假/1.0/甲"; the employee's name is left out.
// QStringList::value() yields an empty string for a missing cell, so a short row still has all
// four slashes.
QString Row(const QString& element, const QStringList& cells)
{
    using namespace absence_col;
    return element + QLatin1Char(' ') +
           QStringList{cells.value(kNumber), cells.value(kShift), cells.value(kClass), cells.value(kAmount),
                       cells.value(kNote)}
               .join(QLatin1Char('/'));
}

}  // namespace

// Shares its employee, class and amount with Yi(); only shift and note tell the two apart.
AbsenceOf Jia()
{
    return {QStringLiteral("0003"), QStringLiteral("王五"), QStringLiteral("早班"), QStringLiteral("事假"),
            QStringLiteral("1.0"), QStringLiteral("甲")};
}

AbsenceOf Yi()
{
    return {QStringLiteral("0003"), QStringLiteral("王五"), QStringLiteral("午班"), QStringLiteral("事假"),
            QStringLiteral("1.0"), QStringLiteral("乙")};
}

AbsenceOf Bing()
{
    return {QStringLiteral("0002"), QStringLiteral("李四"), QStringLiteral("早班"), QStringLiteral("事假"),
            QStringLiteral("1.0"), QStringLiteral("丙")};
}

// Neither this absence nor Wu() is stored by start(), though their employee 0001 is, so a test can
// add them as new rows.
AbsenceOf Ding()
{
    return {QStringLiteral("0001"), QStringLiteral("张三"), QStringLiteral("早班"), QStringLiteral("病假"),
            QStringLiteral("1.0"), QStringLiteral("丁")};
}

AbsenceOf Wu()
{
    return {QStringLiteral("0001"), QStringLiteral("张三"), QStringLiteral("午班"), QStringLiteral("事假"),
            QStringLiteral("1.0"), QStringLiteral("戊")};
}

QString AbsenceListOf(const QList<AbsenceOf>& absences)
{
    // Each row has nine cells: the first and the last two stay empty, and the six between follow
    // the field order of AbsenceOf.
    QList<QStringList> rows;
    for (const AbsenceOf& a : absences)
        rows.append({QString(), a.number, a.name, a.shift, a.leaveClass, a.amount, a.note, QString(), QString()});
    return AbsenceListText(rows);
}

// Every ASSERT here ends only this function, not its caller. Databases are created before their
// items, and items before the records written into them.
void PutAbsenceDay(ProtocolApi& api, const QList<AbsenceOf>& absences)
{
    const QString periods =
        QStringLiteral("<01><班次名称>早班</班次名称><缺勤折算>1</缺勤折算><开始时间>08:00:00</开始时间><可提前>15</可提前>"
                       "<结束时间>12:00:00</结束时间><可延迟>15</可延迟><考勤方式>常规</考勤方式><星期设定>1111111</星期设定>"
                       "</01><02><班次名称>午班</班次名称><缺勤折算>1</缺勤折算><开始时间>13:00:00</开始时间>"
                       "<可提前>15</可提前><结束时间>17:00:00</结束时间><可延迟>15</可延迟><考勤方式>常规</考勤方式>"
                       "<星期设定>1111111</星期设定></02>");
    for (const QString& db : {StaffDatabases::Summary(), StaffDatabases::Detail()}) {
        ASSERT_EQ(api.CreateDatabase(db), 0);
        ASSERT_EQ(api.CreateItem(db, kFrontDesk, QString()), 0);
    }
    const QList<QPair<QString, QString>> staff{{QStringLiteral("0001"), QStringLiteral("张三")},
                                               {QStringLiteral("0002"), QStringLiteral("李四")},
                                               {QStringLiteral("0003"), QStringLiteral("王五")}};
    for (const auto& [number, name] : staff) {
        ASSERT_EQ(api.WriteRecord(StaffDatabases::Summary(), kFrontDesk, number,
                                  QStringLiteral("<编号>%1</编号>\r\n<姓名>%2</姓名>\r\n<所在部门>前厅部</所在部门>")
                                      .arg(number, name)),
                  0);
        // Only the detail record carries the shift periods; the summary record holds just number,
        // name and department.
        ASSERT_EQ(api.WriteRecord(StaffDatabases::Detail(), kFrontDesk, number,
                                  QStringLiteral("<编号>%1</编号>\r\n<姓名>%2</姓名>\r\n<所在部门>前厅部</所在部门>\r\n"
                                                 "<考勤时段>%3</考勤时段>")
                                      .arg(number, name, periods)),
                  0);
    }
    ASSERT_EQ(api.CreateDatabase(kAbsenceDayDb), 0);
    ASSERT_EQ(api.CreateItem(kAbsenceDayDb, kClockItem, QString()), 0);
    ASSERT_EQ(api.CreateItem(kAbsenceDayDb, kAbsenceItem, QString()), 0);
    // A visitor's clock-in (no shift of his) and one without a number (the
    // automatic check marks it): neither is any employee's absence.
    ASSERT_EQ(api.WriteRecord(kAbsenceDayDb, kClockItem, kVisitorClockKey,
                              QStringLiteral("<编号>0009</编号>\r\n<姓名>访客</姓名>\r\n<实到时间>08:00:00</实到时间>\r\n"
                                             "<状态>正常</状态>\r\n<考勤功能>上班</考勤功能>")),
              0);
    ASSERT_EQ(api.WriteRecord(kAbsenceDayDb, kClockItem, QStringLiteral("270309090000"),
                              QStringLiteral("<姓名>无编号</姓名>\r\n<实到时间>09:00:00</实到时间>\r\n<状态>正常</状态>")),
              0);
    // The whole list is one value, written with an empty item name and the absence item as key;
    // StoredAbsences() reads it the same way. With no absences the item exists but no list is
    // written.
    if (!absences.isEmpty())
        ASSERT_EQ(api.WriteRecord(kAbsenceDayDb, QString(), kAbsenceItem, AbsenceListOf(absences)), 0);
}

// Both overrides spend the same counter: with refuse at 2, the next two writes of either kind fail
// without reaching the store, and the third is forwarded.
int RefusingWrites::WriteRecord(const QString& d, const QString& i, const QString& k, const QString& v)
{
    if (refuse > 0) {
        --refuse;
        return 1;
    }
    return ForwardingProtocolApi::WriteRecord(d, i, k, v);
}

CompareWrite RefusingWrites::ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                             const QString& e)
{
    if (refuse > 0) {
        --refuse;
        // A default-constructed CompareWrite stands for the refusal here, where WriteRecord
        // returns the nonzero code 1.
        return {};
    }
    return ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
}

AbsenceWindow::AbsenceWindow(ProtocolApi& api)
{
    m_window = std::make_unique<frmCheck>(api, [](const QString&, QString& weekday) {
        weekday.clear();
        return 0;
    });
    m_window->resize(1400, 900);
    m_window->KqTab()->setCurrentIndex(1);
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    EXPECT_TRUE(ShowActive(m_window.get()));
}

AbsenceWindow::~AbsenceWindow()
{
    m_window.reset();
    // Objects the window released with deleteLater() would otherwise wait for an event loop;
    // flushing them here destroys them before the test goes on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

FlexGrid& AbsenceWindow::grid()
{
    return *m_window->KqqqQd();
}

// Returns the first match, or 0 when there is none; data rows start at 1, so choose() and revise()
// can reject 0. An empty note matches any note.
int AbsenceWindow::rowOf(const QString& number, const QString& shift, const QString& note)
{
    using namespace absence_col;
    for (int r = 1; r < grid().Rows(); ++r) {
        const QStringList cells = grid().Matrix().RowTexts(r);
        if (cells.value(kNumber) == number && cells.value(kShift) == shift &&
            (note.isEmpty() || cells.value(kNote) == note))
            return r;
    }
    return 0;
}

void AbsenceWindow::choose(int row)
{
    ASSERT_GT(row, 0);
    ClickCell(grid(), row, absence_col::kNumber);
    ASSERT_EQ(grid().Row(), row);
}

void AbsenceWindow::clickDelete()
{
    ClickAt(m_window->DelQq(), m_window->DelQq()->rect().center());
}

void AbsenceWindow::clickAdd()
{
    ClickAt(m_window->AddQq(), m_window->AddQq()->rect().center());
}

namespace {

void TypeInto(QLineEdit* box, const QString& text)
{
    ASSERT_TRUE(FocusOn(box));
    // Selecting the old text makes the typed text replace it; the check below catches characters
    // the box did not accept.
    box->selectAll();
    WindowType(text, box);
    ASSERT_EQ(box->text(), text);
}

}  // namespace

// Only fills the entry fields; clickAdd() submits them. absence.name is not used.
void AbsenceWindow::fillAdd(const AbsenceOf& absence)
{
    frmCheck& w = *m_window;
    w.YgBh()->setCurrentIndex(w.YgBh()->findText(absence.number));
    w.Qqbc()->setCurrentIndex(w.Qqbc()->findText(absence.shift));
    // findText() gives -1 for an absent shift, which would clear the selection; this stops the
    // fill there.
    ASSERT_EQ(w.Qqbc()->currentText(), absence.shift);
    w.Qqlb()->setCurrentIndex(w.Qqlb()->findText(absence.leaveClass));
    TypeInto(w.Qqzs(), absence.amount);
    TypeInto(w.Qqsm(), absence.note);
}

// The new value goes into the entry control first, and the click on the cell comes last. Any
// column other than class and amount uses the note box.
void AbsenceWindow::revise(int row, int col, const QString& value)
{
    ASSERT_GT(row, 0);
    frmCheck& w = *m_window;
    if (col == absence_col::kClass)
        w.Qqlb()->setCurrentIndex(w.Qqlb()->findText(value));
    else
        TypeInto(col == absence_col::kAmount ? w.Qqzs() : w.Qqsm(), value);
    ClickCell(grid(), row, col);
}

void AbsenceWindow::generate(tavo::ui::RecordingMessageSink& sink)
{
    // The answer must be queued before the click, since a question may be asked while the click is
    // handled.
    sink.answers = {tavo::ui::MsgAnswer::Yes};
    ClickAt(m_window->MakeQq(), m_window->MakeQq()->rect().center());
}

void AbsenceWindow::dayAgain()
{
    // Setting a QDateEdit to the date it already shows signals no change, so the day is left and
    // then entered again.
    m_window->ChkDate()->setDate(kOtherAbsenceDay);
    m_window->ChkDate()->setDate(kAbsenceDay);
    ASSERT_EQ(m_window->KqqqQdTag(), kAbsenceDay.toString(QStringLiteral("yyyy-MM-dd")));
}

void AbsenceWindow::sortByNumber()
{
    // The sort state outlives a single click, so it is cleared to keep an earlier sort from
    // affecting this one.
    LastGridSort() = {};
    ClickHeader(grid(), absence_col::kNumber);
}

QStringList AbsenceWindow::listed()
{
    QStringList rows;
    for (int r = 1; r < grid().Rows(); ++r)
        rows.append(Row(grid().Matrix().RowData(r), grid().Matrix().RowTexts(r)));
    return rows;
}

AbsenceDayRun::AbsenceDayRun() : m_previousName(CurrentSession().userName) {}

AbsenceDayRun::~AbsenceDayRun()
{
    // The window goes first, so it is never alive under the restored user name.
    desk.reset();
    CurrentSession().userName = m_previousName;
}

void AbsenceDayRun::start()
{
    ASSERT_TRUE(run.ready());
    // Stored out of number order (0003, 0003, 0002), so sorting by number has something to move.
    PutAbsenceDay(run.inspector(), {Jia(), Yi(), Bing()});
    run.clock().set(QDateTime(QDate(2027, 3, 10), QTime(9, 0)));
    CurrentSession().userName = QStringLiteral("王经理");
    run.login().setUserName(QStringLiteral("王经理"));
}

AbsenceWindow& AbsenceDayRun::open()
{
    desk = std::make_unique<AbsenceWindow>(api);
    return *desk;
}

// Destroys the old window before any keeper restart and before the new one is built; open() alone
// would build the new one first. References to the old window become invalid.
AbsenceWindow& AbsenceDayRun::reopen(bool restart)
{
    desk.reset();
    if (restart)
        run.restartKeeper();
    return open();
}

// mark is the alert count taken earlier, so only alerts from that index on are returned.
QStringList AbsenceDayRun::alertsSince(int mark) const
{
    QStringList texts;
    for (int i = mark; i < notifier.alerts.size(); ++i)
        texts.append(AlertText(notifier.alerts.at(i)));
    return texts;
}

QString AlertText(const RecordingPopupNotifier::Alert& alert)
{
    // Keeps the part after the last line break: "a\r\nb" gives "b", and text without a break is
    // returned whole.
    return alert.text.section(QStringLiteral("\r\n"), -1);
}

QStringList StoredAbsences(ProtocolApi& api)
{
    QStringList rows;
    for (const ItemRecord& record : RecordsInKeyOrder(api.ReadRecord(kAbsenceDayDb, QString(), kAbsenceItem), true))
        rows.append(Row(record.key, AbsenceRowOf(record.value)));
    return rows;
}

}  // namespace hostra::test::faults
