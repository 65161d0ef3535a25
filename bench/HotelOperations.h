// The operations the hotel benchmark times, each as the staff run it through
// its window (or, for the attendance rules, the rules alone), with the work
// it does named so the large hotel's time can be set against the small one's.
//
// The windows are not shown, as in the windows' tests: a shown window is
// repainted at every request's wait, which costs its visible area, not the
// hotel, and would drown what the client's own work adds.
#pragma once

#include "bench/HotelBuilder.h"
#include "bench/HotelSite.h"

#include <QDate>
#include <QString>

#include <functional>

namespace hostra {
class FixedClock;
class LoginState;
class ProtocolApi;
class ServApi;
}  // namespace hostra

namespace hostra::bench {

// What an operation is given: the procedures (also bound as the program's),
// the clock and login state the windows use, the hotel, and the number of
// the run (to pick another room or folio each time).
struct OperationContext {
    ServApi& api;
    FixedClock& clock;
    LoginState& login;
    const BuiltHotel& hotel;
    int run = 0;
};

struct Operation {
    QString name;      // the benchmark's name
    QString caption;   // what BENCHMARKS.md calls it
    QString workName;  // the work it grows with ("rooms read", …)
    std::function<double(const BuiltHotel&)> work;
    // Leaves the hotel changed: it is put back before the next operation.
    bool changesHotel = false;
    // Does the same work on the same data each time (the night audit, the
    // attendance day), or is timed cold (the first run after the server
    // starts): the hotel is put back and the server started again before
    // each run.
    bool freshEachRun = false;
    // Untimed steps before each run (opening the window an action is taken in).
    std::function<void(OperationContext&)> prepare;
    std::function<void(OperationContext&)> run;
    // Untimed steps after each run (closing what was opened).
    std::function<void(OperationContext&)> finish;
    // Billed rooms etc.: a second figure per unit ("" for none).
    QString unitName;
    std::function<double(const BuiltHotel&)> units;
};

// Every operation, in the order they run.
QList<Operation> HotelOperations();
// The monthly report over the attendance day's month alone, as
// "month_report" (monthly_report runs over all of a hotel's months; at a
// hotel of one month they are the same report). Not among HotelOperations.
Operation LastMonthReport();

// How a list reads the records its search named: as the client chooses, or
// each by name, or each month's item whole, whatever their number.
enum class NamedReads { AsChosen, ByName, Whole };
// Two lists over all of a hotel's attendance months, each read by name and
// whole ("…_by_name", "…_whole"): one employee's late arrivals (a few
// records a month, which the client reads by name) and all staff's absences
// (a month's small item, which it reads whole). Not among HotelOperations.
QList<Operation> YearLists();

// 考勤统计 of one day at a staff of its own size (no hotel around it, so the
// staff can be set apart from the rest): the staff summary database of that
// many employees in departments of kDayStaffPerDepartment, each employee's
// record as the staff card writes its summary.
inline constexpr int kDayStaffPerDepartment = 100;
void WriteDayStaff(ProtocolApi& api, int employees);
// The period statistics window (考勤统计处理) opened on 所有部门 with the
// day as its period, untimed; then its run over that day, timed: the
// seconds of the run. The run must have summed `attended` attendances and
// named no day.
double TimePeriodStatisticsDay(ProtocolApi& api, const QDate& day, int attended);

// The day's absence list of a staff of its own: `employees` in departments
// of kAbsenceStaffPerDepartment in the staff detail (10,000 in fewer
// departments than the shift grid reads), each with one 日班 of mode
// 常规 every day; the attendance day (HotelCalendar::AttendanceDay) with
// nobody clocked, and its absence list as 生成缺勤 makes it, one absence per
// employee.
inline constexpr int kAbsenceStaffPerDepartment = 250;
void WriteAbsenceDay(ProtocolApi& api, int employees);
// One click on the day's absence list: its seconds, round trips and bytes
// (requests and replies).
struct AbsenceClick {
    double seconds = 0;
    qint64 trips = 0;
    qint64 bytes = 0;
};
struct AbsenceClicks {
    AbsenceClick add, remove, generate;
};
// The revision window (考勤修订) opened on that day, untimed; then, timed
// one by one, 增加 of an absence, 删除 of it, and, in the window opened
// again, 生成缺勤 (answered Yes). Each must leave the list stored as it
// lists it: `absences` and one, then `absences` twice.
AbsenceClicks TimeAbsenceClicks(ServApi& api, CountingChannel& counter, FixedClock& clock, int absences);

// The staff's message boxes answered as an operator would go on (Yes, Ok);
// what was shown is kept, so a run that met an error can tell it.
void InstallAnsweringSink();
QStringList TakeShownMessages();

}  // namespace hostra::bench
