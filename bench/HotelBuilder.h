// A hotel built for the benchmark through the features' own rules over the
// protocol, so its data is what the windows would have written: the
// categories, rooms of two types on several floors, check-ins of one or two
// guests with a folio each, a deposit and restaurant charges posted on the
// days they belong to, departments and employees with a shift row and
// sub-table rows, one day of clock events (some employees absent, some
// without a clock-out), and the month's attendance database.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace hostra {
class FixedClock;
class MemoryLoginState;
class ProtocolApi;
}  // namespace hostra

namespace hostra::bench {

struct HotelSize {
    QString name;
    int floors = 0;
    int roomsPerFloor = 0;
    int departments = 0;
    int employees = 0;
    int journalDays = 0;
    // Attendance month databases, the attendance day's month and those
    // before it (the monthly report runs over all of them).
    int attendanceMonths = 1;
    // The staff work every day of the month, weekends too (else Monday to
    // Friday).
    bool everyDay = false;

    int rooms() const { return floors * roomsPerFloor; }
    // Every sixth room stays free.
    static bool Occupied(int roomIndex) { return roomIndex % 6 != 5; }
    int occupied() const;
};

// The dates every hotel is built around: the journal days end today; the
// attendance day is yesterday (the revision window opens on it).
struct HotelCalendar {
    static QDate Today() { return QDate(2027, 3, 31); }
    static QDate AttendanceDay() { return Today().addDays(-1); }
};

// What the operations need to know of a built hotel.
struct BuiltHotel {
    HotelSize size;
    QStringList rooms;          // every room, in board order
    QStringList occupiedRooms;  // in the order they were checked in
    QStringList folios;         // the folio of each occupied room
    QStringList freeRooms;
    QStringList departments;
    int guests = 0;
    int postings = 0;
    int cateringEntries = 0;  // restaurant charges over the journal days
    int clockEvents = 0;
    // The attendance month databases of the report (Kqxx\yyMM.rvl): their
    // records in all and their size.
    int monthRecords = 0;
    qint64 monthFileBytes = 0;
    // The attendance day's month: its working days, its database's size and
    // its late arrivals (the clock-ins marked 迟到 是).
    int lastMonthDays = 0;
    qint64 lastMonthBytes = 0;
    int lastMonthLate = 0;
    // Over all the attendance months: the late arrivals of one employee
    // (kListedEmployee) and the absences of all.
    int listedEmployeeLate = 0;
    int absences = 0;
    qint64 requests = 0;      // round trips of the build
    double seconds = 0;       // time of the build
};

// Builds the hotel into the server the procedures talk to, with the clock
// and login state the rules are bound to.
BuiltHotel BuildHotel(ProtocolApi& api, FixedClock& clock, MemoryLoginState& login, const HotelSize& size);

// The attendance months of the monthly report (the month of the attendance
// day, up to that day, and the size's months before it, whole): every
// employee's clock-ins and clock-outs on the working days, late arrivals,
// early departures, overtime and absences in days and in hours, each month
// written as its database's file into the server's working folder (no
// window writes those databases).
void WriteAttendanceMonth(const QString& workDir, BuiltHotel& hotel);

// The days the monthly report runs over: the first day of the earliest
// attendance month to the last day of the attendance day's month.
QDate ReportFirstDay(const HotelSize& size);
QDate ReportLastDay();
// The first day of the attendance day's month (the month's record lists).
QDate LastMonthFirstDay();

// The categories every hotel holds; the names are those the windows read.
void WriteCategories(ProtocolApi& api, const QStringList& departments);

// Room number of a floor and position: 101, 102, … 1030.
QString RoomNumber(int floor, int position);

// The employee whose late arrivals over the months are listed, and the
// number (编号) the months give him.
inline constexpr int kListedEmployee = 3;
QString EmployeeNumber(int employee);

}  // namespace hostra::bench
