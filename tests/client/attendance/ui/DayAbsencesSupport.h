// The day's absences of the revision window against the in-process server,
// as clerks meet them: real 考勤 windows over real connections, a reply lost
// or a store refused where the test says, another desk (a window of its own
// on a connection of its own, with its own keeper of unconfirmed writes) at
// work between two clicks.
//
// The day (2027-03-09, yesterday of the windows) lists 王五's 早班 (甲) and
// 午班 (乙) and 李四's 早班 (丙), each 事假 1.0 with its letter as its note;
// 张三 (0001), 李四 (0002) and 王五 (0003) each have a 早班 and a 午班 of
// mode 常规 every day; the day's clock records are a visitor's clock-in
// (0009, no shift) and one without a number, no employee's.
#pragma once

#include "client/attendance/rules/AbsenceList.h"
#include "client/attendance/rules/AttendanceDayDb.h"
#include "client/attendance/ui/frmCheck.h"
#include "tests/support/FaultPlan.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/RecordingPopupNotifier.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace hostra::test::faults {

inline const QString kAbsenceDayDb = QStringLiteral("Kqxx\\2703\\270309.rvl");
inline const QDate kAbsenceDay(2027, 3, 9);
inline const QString kVisitorClockKey = QStringLiteral("270309080000");
// Another day the clerk picks and leaves again.
inline const QDate kOtherAbsenceDay(2027, 3, 8);

// One absence as the fixtures write it: 编号, 姓名, 班次名称, 缺勤类别,
// 缺勤折算, 缺勤说明.
struct AbsenceOf {
    QString number, name, shift, leaveClass, amount, note;
};
// 甲, 乙 and 丙 of the day.
AbsenceOf Jia();
AbsenceOf Yi();
AbsenceOf Bing();
// Absences a clerk adds: 丁 (张三 早班 病假), 戊 (张三 午班 事假).
AbsenceOf Ding();
AbsenceOf Wu();
// The list's text as a desk stores it: element i + 1 for absence i.
QString AbsenceListOf(const QList<AbsenceOf>& absences);
// The staff and the day, written through `api`.
void PutAbsenceDay(ProtocolApi& api, const QList<AbsenceOf>& absences);

// The procedures of the clerk's window, refusing the next writes when told:
// a store or revision then fails ("缺勤记录保存失败!", "记录修改失败!").
class RefusingWrites final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    int refuse = 0;
    int WriteRecord(const QString& d, const QString& i, const QString& k, const QString& v) override;
    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override;
};

// One desk: a revision window, shown on its absence tab, and what the clerk
// does there as he does it (clicks on the visible controls, keys to the
// window).
class AbsenceWindow {
public:
    AbsenceWindow(ProtocolApi& api);
    ~AbsenceWindow();
    frmCheck& window() { return *m_window; }
    FlexGrid& grid();

    // The row (from 1) showing the absence of that 编号, 班次名称 and note
    // (any note when empty); 0 when none.
    int rowOf(const QString& number, const QString& shift, const QString& note = {});
    int rowOf(const AbsenceOf& absence) { return rowOf(absence.number, absence.shift, absence.note); }
    // A click on the row's 编号: the row chosen.
    void choose(int row);
    void clickDelete();
    void clickAdd();
    // The boxes of an add filled: the employee and shift picked, the class
    // chosen, the amount and the note typed.
    void fillAdd(const AbsenceOf& absence);
    // The revision's input of that column set (the class chosen, the amount
    // or the note typed), then a click on the row's cell.
    void revise(int row, int col, const QString& value);
    // 生成缺勤, its question answered Yes through `sink`.
    void generate(tavo::ui::RecordingMessageSink& sink);
    // Another day picked, then the day again.
    void dayAgain();
    // A click on the caption of 编号 (sorted as a first click sorts).
    void sortByNumber();
    // The rows listed: "编号/班次名称/缺勤类别/缺勤折算/缺勤说明", with the
    // element naming each: "1 0003/早班/事假/1.0/甲".
    QStringList listed();

private:
    std::unique_ptr<frmCheck> m_window;
};

// One run over the day: the in-process server with the day written
// (甲, 乙, 丙), the clerk's window over the run's counted connection (through
// RefusingWrites), the operator 王经理 on 2027-03-10.
class AbsenceDayRun {
public:
    AbsenceDayRun();
    ~AbsenceDayRun();
    // The day written and the operator set: called before anything else.
    void start();
    AbsenceWindow& open();
    // The window closed and opened again; with `restart`, the program
    // started again in between (its keeper read anew from its file).
    AbsenceWindow& reopen(bool restart);
    // The alerts' own texts since the mark (an alert count).
    QStringList alertsSince(int mark) const;

    PlanRun run;
    RefusingWrites api{run.api()};
    RecordingPopupNotifier notifier;
    std::unique_ptr<AbsenceWindow> desk;

private:
    QString m_previousName;
};

// An alert's own text, its title line aside.
QString AlertText(const RecordingPopupNotifier::Alert& alert);

// Text of the stored list as listed() shows the grid.
QStringList StoredAbsences(ProtocolApi& api);

}  // namespace hostra::test::faults
