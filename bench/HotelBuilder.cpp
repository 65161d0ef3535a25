/*
 * Fills a benchmark server with one hotel by calling the client's own rules in the order the data
 * depends on: categories, rooms, check-ins with their postings, departments, staff and a day of
 * clock events. The clock is moved to a fixed date before each group of steps, so the data follows
 * from the HotelSize and not from the day of the run. BuiltHotel gathers counts on the way, and
 * the operations later use them as expected results. WriteAttendanceMonth comes after BuildHotel,
 * because it reads the hotel's size and department names, and it writes its files straight to
 * disk. A failed step ends the process.
 */
#include "bench/HotelBuilder.h"

#include "client/attendance/rules/ClockFeedback.h"
#include "client/attendance/rules/ClockRegistration.h"
#include "client/common/rules/CategoryRules.h"
#include "client/common/rules/FolioClaims.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ProtocolApi.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/ChargeLedger.h"
#include "client/frontdesk/rules/CheckInCommit.h"
#include "client/frontdesk/rules/CheckInRules.h"
#include "client/frontdesk/rules/FolioNumber.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"
#include "client/frontdesk/rules/GuestBlock.h"
#include "client/frontdesk/rules/RegistrationBuffer.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/personnel/rules/DepartmentRegister.h"
#include "client/personnel/rules/EmployeeRecord.h"
#include "client/personnel/rules/EmployeeRecordBuilder.h"
#include "client/personnel/rules/StaffRegister.h"

#include "client/core/ParameterSet.h"
#include "shared/text/TaggedText.h"
#include "shared/text/WireCodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace hostra::bench {

namespace {

using folios::ChargeKind;

// No terminal: the employee hears nothing.
class SilentFeedback final : public ClockFeedback {
public:
    void beep() override {}
    void playSound(const QString&) override {}
    void PopupMsg(const QString&, const QString&, const QString&, const QString&) override {}
    void PromptMsg(const QString&, double, const QString&) override {}
};

void Require(bool ok, const char* what, const QString& which)
{
    if (!ok)
        qFatal("building the hotel: %s failed (%s)", what, qPrintable(which));
}

// A category as the category editor saves it: captions, then one row per
// entry with its position.
void WriteCategory(ProtocolApi& api, const QString& name, const QStringList& fields,
                   const QList<QStringList>& entries)
{
    QList<QStringList> rows{QStringList{QStringLiteral("编号")} + fields};
    for (int i = 0; i < entries.size(); ++i)
        rows.append(QStringList{QString::number(i + 1)} + entries.at(i));
    const CategoryContent content = BuildCategoryContent(rows);
    Require(content.valid, "a category", name);
    const QString database = CategoryDatabase();
    api.CreateDatabase(database);
    api.CreateItem(database, name, QString());
    Require(api.WriteRecord(database, QString(), name, content.content) == 0, "a category", name);
}

// Positions count from 1, so 3, 6 and 9 on a floor are 大床房 and 1, 2, 4 and 5 are 标准间. The room
// records and the check-ins both ask this function, which keeps a room's type alike in both.
QString RoomType(int position)
{
    return position % 3 == 0 ? QStringLiteral("大床房") : QStringLiteral("标准间");
}

// The two prices repeat those that WriteCategories stores under 客房类型; a change here has to be made
// there as well, or a check-in's confirmed price would differ from the category's.
QString RoomPrice(const QString& type)
{
    return type == QStringLiteral("大床房") ? QStringLiteral("220") : QStringLiteral("180");
}

// Turns a zero-based index into the number the records carry: index 0 gives 0001 and index 3 gives
// 0004. Four is a minimum width, so index 9999 gives 10000. Staff, clock events and attendance
// months are tied together by taking their numbers from here.
QString Number(int employee)
{
    return QStringLiteral("%1").arg(employee + 1, 4, 10, QLatin1Char('0'));
}

// Checks one room in: PrepareRegistration supplies the registration text, the buffer takes one
// block per guest, and CheckInCommit writes the result. The time given fills the stay's date and
// time fields and does not move the clock, so the caller has to set the clock to the same moment
// first.
void CheckIn(ProtocolApi& api, MemoryLoginState& login, const QString& room, const QString& type,
             const QString& folio, int guests, const QDateTime& at)
{
    QList<ChosenRoom> chosen{ChosenRoom{room, QStringLiteral("空房"), type, 2}};
    const std::optional<QString> prepared = PrepareRegistration(api, login, FolioRegister(), QString(), chosen);
    Require(prepared.has_value(), "preparing a check-in", room);
    RegistrationBuffer buffer(RegistrationOwner::CheckIn, *prepared);
    for (int g = 1; g <= guests; ++g) {
        GuestValues values;
        // Guest 1 of room 101 becomes 客101-1. BuildHotel forms the same name again for the 客人
        // field of the postings, so the two patterns must stay alike.
        values.insert(QStringLiteral("客人姓名"), QStringLiteral("客%1-%2").arg(room).arg(g));
        values.insert(QStringLiteral("性别"), g == 1 ? QStringLiteral("男") : QStringLiteral("女"));
        values.insert(QStringLiteral("证件种类"), QStringLiteral("护照"));
        values.insert(QStringLiteral("证件号码"), QStringLiteral("P%1%2").arg(room).arg(g));
        values.insert(QStringLiteral("结账号"), folio);
        values.insert(QStringLiteral("房态"), QStringLiteral("住房"));
        values.insert(QStringLiteral("房价种类"), QStringLiteral("标准"));
        values.insert(QStringLiteral("确认房价"), RoomPrice(type));
        values.insert(QStringLiteral("入住日期"), at.date().toString(QStringLiteral("yyyy-MM-dd")));
        values.insert(QStringLiteral("入住时间"), at.time().toString(QStringLiteral("HH:mm")));
        if (g == 1)
            values.insert(QStringLiteral("付费客人"), QStringLiteral("1"));
        const GuestPosition position{1, g};
        Require(buffer.setGuestBlock(position, WriteGuestFields(buffer.guestBlock(1, g), values)), "a guest block",
                room);
    }
    CheckInCommit commit(api, login, FolioRegister(), [](const QString&) { return QString(); });
    Require(commit.run(buffer, chosen) == CheckInCommit::Result::Done, "a check-in", room);
}

void Post(folios::ChargeLedger& ledger, const QString& folio, ChargeKind kind, const QHash<QString, QString>& values)
{
    Require(ledger.SaveBills(folio, int(kind), folios::BuildChargeRecord(kind, values)).code() == 0, "a posting",
            folio);
}

// Lays single texts, dates and the rows of three sub-tables over an empty EmployeeRecord and
// returns the text. The values follow from the index and the department alone, so equal sizes give
// equal staff.
QString EmployeeText(int i, const QString& department)
{
    const QString number = Number(i);
    EmployeeEditorValues values;
    const auto text = [&](const char* tag, const QString& value) { values.texts.insert(QString::fromUtf8(tag), value); };
    text("编号", number);
    text("工号", QStringLiteral("G") + number);
    text("姓名", QStringLiteral("员工") + number);
    text("所在部门", department);
    text("职务", i % 10 == 0 ? QStringLiteral("经理") : QStringLiteral("服务员"));
    // Even indexes are men and odd ones women, so n employees include n / 2 women, rounded down:
    // of 5 employees these are indexes 1 and 3. The staff query operation expects this count.
    text("性别", i % 2 == 0 ? QStringLiteral("男") : QStringLiteral("女"));
    text("联系电话", QStringLiteral("1390000%1").arg(number));
    text("识别卡号", QStringLiteral("C") + number);
    text("状态", QStringLiteral("在职"));
    values.dates.insert(QStringLiteral("参加工作"), QDate(2015, 1, 1).addDays(i));
    values.dates.insert(QStringLiteral("生日"), QDate(1985, 1, 1).addDays(i * 7));

    // One day shift from 08:00 to 17:00. WriteMonth writes the same two times as 应到时间 and 下班时间, so
    // a changed shift has to be changed there too.
    EmployeeRow shift(EmployeeTable::Shifts);
    for (const auto& [column, value] : {std::pair{u"班次名称", u"日班"}, std::pair{u"缺勤折算", u"1"},
                                        std::pair{u"开始时间", u"08:00:00"}, std::pair{u"可提前", u"60"},
                                        std::pair{u"结束时间", u"17:00:00"}, std::pair{u"可延迟", u"60"},
                                        std::pair{u"考勤方式", u"常规"}, std::pair{u"星期设定", u"1111111"}})
        shift.setCell(QString::fromUtf16(column), QString::fromUtf16(value));
    EmployeeRow resume(EmployeeTable::Resume);
    resume.setCell(QStringLiteral("经历开始时间"), QStringLiteral("2010-09"));
    resume.setCell(QStringLiteral("经历结束时间"), QStringLiteral("2014-07"));
    resume.setCell(QStringLiteral("相关单位"), QStringLiteral("旅游学校"));
    resume.setCell(QStringLiteral("经历说明"), QStringLiteral("酒店管理专业"));
    EmployeeRow family(EmployeeTable::Family);
    family.setCell(EmployeeTableSpecOf(EmployeeTable::Family).columns.first(), QStringLiteral("父亲"));
    family.setCell(QStringLiteral("亲属姓名"), QStringLiteral("员工") + number + QStringLiteral("父"));
    values.shownRows[EmployeeTable::Shifts] = {shift};
    values.shownRows[EmployeeTable::Resume] = {resume};
    values.shownRows[EmployeeTable::Family] = {family};
    return BuildEmployeeRecord(EmployeeRecord(), values).toText();
}

}  // namespace

int HotelSize::occupied() const
{
    int n = 0;
    for (int i = 0; i < rooms(); ++i)
        n += Occupied(i) ? 1 : 0;
    return n;
}

QString EmployeeNumber(int employee)
{
    return Number(employee);
}

// Numbers stay distinct up to 100 positions on a floor. Position 101 of floor 1 would give 201,
// the number of position 1 on floor 2.
QString RoomNumber(int floor, int position)
{
    return QString::number(floor * 100 + position);
}

void WriteCategories(ProtocolApi& api, const QStringList& departments)
{
    const QStringList content{QStringLiteral("内容")};
    WriteCategory(api, QStringLiteral("客房类型"), {QStringLiteral("内容"), QStringLiteral("房价")},
                  {{QStringLiteral("标准间"), QStringLiteral("180")}, {QStringLiteral("大床房"), QStringLiteral("220")}});
    WriteCategory(api, QStringLiteral("房态"), {QStringLiteral("内容"), QStringLiteral("颜色")},
                  {{QStringLiteral("住房"), QStringLiteral("255")},
                   {QStringLiteral("空房"), QStringLiteral("65280")},
                   {QStringLiteral("待扫"), QStringLiteral("16776960")},
                   {QStringLiteral("维修"), QStringLiteral("8421504")}});
    WriteCategory(api, QStringLiteral("可售房态"), content, {{QStringLiteral("空房")}});
    WriteCategory(api, QStringLiteral("入住房态"), content, {{QStringLiteral("住房")}});
    WriteCategory(api, QStringLiteral("结算房态"), content, {{QStringLiteral("住房")}});
    WriteCategory(api, QStringLiteral("使用后房态"), content, {{QStringLiteral("待扫")}, {QStringLiteral("空房")}});
    WriteCategory(api, QStringLiteral("支付方式"), content, {{QStringLiteral("现金")}, {QStringLiteral("支票")}});
    WriteCategory(api, QStringLiteral("岗位定义"), content,
                  {{QStringLiteral("经理")}, {QStringLiteral("领班")}, {QStringLiteral("服务员")}});
    QList<QStringList> names;
    for (const QString& department : departments)
        names.append({department});
    WriteCategory(api, QStringLiteral("部门名称"), content, names);
}

// Writes the hotel and counts what it wrote. roomsPerFloor, journalDays and departments are used
// as divisors further down, so a size with rooms and employees needs each of them to be at least
// 1. The clock is left where the last step put it, and a caller that needs another time must set
// it.
BuiltHotel BuildHotel(ProtocolApi& api, FixedClock& clock, MemoryLoginState& login, const HotelSize& size)
{
    QElapsedTimer timer;
    timer.start();
    BuiltHotel hotel;
    hotel.size = size;
    const QDate today = HotelCalendar::Today();
    // The journal days include today, hence the 1: ten days ending on 2027-03-31 begin on
    // 2027-03-22.
    const QDate firstDay = today.addDays(1 - size.journalDays);
    for (int d = 0; d < size.departments; ++d)
        hotel.departments.append(QStringLiteral("第%1部").arg(d + 1, 2, 10, QLatin1Char('0')));

    clock.set(QDateTime(firstDay, QTime(7, 0)));
    WriteCategories(api, hotel.departments);
    // Every desk's login checks that the server compares, which makes the
    // folio claims' database: a hotel in use holds it.
    Require(CheckServerCompares(api) == CompareSupport::Compares, "the compare check", QString());

    // Rooms, every one free.
    for (int f = 1; f <= size.floors; ++f) {
        for (int p = 1; p <= size.roomsPerFloor; ++p) {
            const QString room = RoomNumber(f, p);
            const QString record = QStringLiteral("<房间号>%1</房间号><楼层号>%2</楼层号><床位数>2</床位数>"
                                                  "<客房类型>%3</客房类型><房态>空房</房态><住客数>0</住客数>"
                                                  "<电话号码>8%1</电话号码>")
                                       .arg(room)
                                       .arg(f)
                                       .arg(RoomType(p));
            GetKfjbxx(api, room);  // makes the database and the item
            Require(SetKfjbxx(api, room, record) == 0, "a room", room);
            hotel.rooms.append(room);
        }
    }

    // Check-ins spread over the journal days, each room a folio of its own,
    // with a deposit at arrival and restaurant charges that evening and the
    // next day.
    folios::JournalBacklog backlog;
    folios::ChargeLedger ledger(api, login, clock, backlog);
    for (int i = 0; i < hotel.rooms.size(); ++i) {
        const QString room = hotel.rooms.at(i);
        if (!HotelSize::Occupied(i)) {
            hotel.freeRooms.append(room);
            continue;
        }
        // Works the position back from the index, which relies on the rooms having been appended
        // floor by floor. With ten rooms a floor, index 12 is position 3 of floor 2, room 203, a
        // 大床房.
        const int position = i % size.roomsPerFloor + 1;
        const QString type = RoomType(position);
        const QDate day = firstDay.addDays(i % size.journalDays);
        // The index is added in seconds so that no two rooms arrive at the same moment. With ten
        // journal days, rooms 0 and 10 fall on the same day but ten seconds apart, and
        // FolioNumber::make is given a different time for each.
        const QDateTime arrival(day, QTime(14, 0).addSecs(i));
        clock.set(arrival);
        const QString folio = FolioNumber::make(arrival);
        const int guests = i % 3 == 0 ? 2 : 1;
        CheckIn(api, login, room, type, folio, guests, arrival);
        hotel.occupiedRooms.append(room);
        hotel.folios.append(folio);
        hotel.guests += guests;

        const QString guest = QStringLiteral("客%1-1").arg(room);
        clock.set(arrival.addSecs(300));
        Post(ledger, folio, ChargeKind::Deposit,
             {{QStringLiteral("信用保证种类"), QStringLiteral("现金押金")},
              {QStringLiteral("支付方式"), QStringLiteral("现金")},
              {QStringLiteral("实收金额"), QStringLiteral("500.00")},
              {QStringLiteral("客人"), guest}});
        ++hotel.postings;
        // Dinner on the arrival day and lunch on the next, shifted by the index in seconds like
        // the arrival. The amounts run from 60.00 to 99.00 and repeat after 40 rooms, so index 45
        // pays 65.00.
        const QList<QPair<QDateTime, QString>> meals = {{QDateTime(day, QTime(19, 0).addSecs(i)), QStringLiteral("晚餐")},
                                                        {QDateTime(day.addDays(1), QTime(12, 0).addSecs(i)),
                                                         QStringLiteral("中餐")}};
        for (const auto& [at, meal] : meals) {
            // A guest who arrives on the last journal day, which is today, has had no lunch yet:
            // it would be dated tomorrow. Such a folio gets one restaurant charge instead of two.
            if (at.date() > today)
                continue;
            // Postings are written room by room and not in order of time. The clock can step back
            // for the next room, so it is set again before each posting.
            clock.set(at);
            Post(ledger, folio, ChargeKind::Catering,
                 {{QStringLiteral("费用名称"), meal},
                  {QStringLiteral("结算地点"), QStringLiteral("餐厅")},
                  {QStringLiteral("金额"), QStringLiteral("%1.00").arg(60 + i % 40)},
                  {QStringLiteral("客人"), guest},
                  {QStringLiteral("房间号"), room}});
            ++hotel.postings;
            ++hotel.cateringEntries;
        }
    }

    // Departments and their staff.
    clock.set(QDateTime(HotelCalendar::AttendanceDay().addDays(-1), QTime(9, 0)));
    DepartmentRegister departments(api);
    for (const QString& department : hotel.departments)
        Require(departments.add(department) == 0, "a department", department);
    StaffRegister staff(api, login);
    for (int i = 0; i < size.employees; ++i) {
        const QString department = hotel.departments.at(i % size.departments);
        const StaffWrite written = staff.add(EmployeeText(i, department), department, Number(i), QString());
        // The number must be kept as given. Clock events and attendance months name the employee
        // by Number(i), and one stored under another number would no longer match them.
        Require(written.status == StaffWriteStatus::Written && !written.renumbered, "an employee", Number(i));
    }

    // The attendance day: arrivals from 07:20 (every tenth employee late),
    // departures from 17:05; every tenth employee absent, every tenth
    // without a clock-out.
    SilentFeedback feedback;
    ClockRegistration terminal(api, clock, feedback);
    terminal.setLogin(&login);
    terminal.setWorkdayLookup([](const QString&, QString& weekday) {
        weekday.clear();
        return 0;
    });
    // The terminal's delay is replaced by a function that returns at once, so pauses do not add to
    // the build time.
    terminal.setDelay([](int) {});
    const QDate day = HotelCalendar::AttendanceDay();
    int row = 0;
    // Serves arrivals and departures alike: the fields are the same in both passes, and what
    // differs is the time put on the clock before the call. The row number runs on through both
    // passes, beginning at 1.
    const auto clockIn = [&](int i, const QTime& at) {
        clock.set(QDateTime(day, at));
        TerminalFields fields;
        fields.number = Number(i);
        fields.name = QStringLiteral("员工") + Number(i);
        fields.department = hotel.departments.at(i % size.departments);
        fields.mode = QStringLiteral("键盘操作");
        Require(terminal.registerEvent(fields, ++row).outcome == RegistrationResult::Outcome::Stored, "a clock event",
                Number(i));
        ++hotel.clockEvents;
    };
    // With 20 employees, indexes 0 and 10 have no events, 2 and 12 arrive just after 08:20, and 1
    // and 11 have no departure. That makes 18 arrivals and 16 departures, 34 clock events in all.
    for (int i = 0; i < size.employees; ++i) {
        if (i % 10 == 0)
            continue;
        clockIn(i, (i % 10 == 2 ? QTime(8, 20) : QTime(7, 20)).addSecs(i));
    }
    for (int i = 0; i < size.employees; ++i) {
        if (i % 10 == 0 || i % 10 == 1)
            continue;
        clockIn(i, QTime(17, 5).addSecs(i));
    }

    hotel.seconds = timer.elapsed() / 1000.0;
    return hotel;
}

// Counts back from the month of the attendance day, 2027-03-30. Twelve months begin on 2026-04-01
// and one month on 2027-03-01; a count below 1 is treated as 1.
QDate ReportFirstDay(const HotelSize& size)
{
    const QDate day = HotelCalendar::AttendanceDay();
    return QDate(day.year(), day.month(), 1).addMonths(1 - std::max(1, size.attendanceMonths));
}

QDate LastMonthFirstDay()
{
    const QDate day = HotelCalendar::AttendanceDay();
    return QDate(day.year(), day.month(), 1);
}

QDate ReportLastDay()
{
    const QDate day = HotelCalendar::AttendanceDay();
    return QDate(day.year(), day.month(), day.daysInMonth());
}

namespace {

// The time of employee i's event: a second each from the base; the
// employees from the 3,601st on from a second base, so that no two events of
// a day share a key (a record name is the event's time).
QTime Spread(const QTime& base, const QTime& secondBase, int i)
{
    // With the punctual arrivals, index 3599 gives 08:19:59, one second before the late arrivals
    // begin, and index 3600 starts again at 06:00:00. The bases keep times distinct for up to
    // 7,200 employees; beyond that, early departures counted from 15:00 would run into those
    // counted from 16:00.
    return i < 3600 ? base.addSecs(i) : secondBase.addSecs(i - 3600);
}

// One month's database, its days from first to last.
void WriteMonth(const QString& workDir, BuiltHotel& hotel, const QDate& first, const QDate& last)
{
    const QString crLf = QStringLiteral("\r\n");
    QString clockIns;
    QString clockOuts;
    QString absences;
    int records = 0;
    int late = 0;
    // Appends one record to an item's text under a tag made from its date and time: 07:20:00 on
    // 2027-03-01 becomes 270301072000. A field with an empty value is left out altogether, which
    // is how a departure without a remark gets no 备注 tag.
    const auto add = [&](QString& item, const QDateTime& at, const QList<QPair<QString, QString>>& fields) {
        const QString key = at.toString(QStringLiteral("yyMMddHHmmss"));
        item += tavo::OpenTag(key) + crLf;
        for (const auto& [tag, value] : fields) {
            if (!value.isEmpty())
                item += tavo::OpenTag(tag) + value + tavo::CloseTag(tag) + crLf;
        }
        item += tavo::CloseTag(key) + crLf;
        ++records;
    };
    const QStringList reasons = {QStringLiteral("请假"), QStringLiteral("旷工"), QStringLiteral("休假"),
                                 QStringLiteral("因公出差")};
    int workday = 0;
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        // A skipped day does not advance workday, so the patterns below move on per day worked and
        // not per calendar day. March 2027 has 22 such days up to the 30th when weekends are free.
        if (day.dayOfWeek() > 5 && !hotel.size.everyDay)
            continue;
        const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
        for (int i = 0; i < hotel.size.employees; ++i) {
            // This one sum decides absences, late arrivals, early departures and remarks, so the
            // employees concerned shift by one each working day: s is 7 for employee 7 on the
            // month's first working day and for employee 6 on the second.
            const int s = i + workday;
            const QString number = Number(i);
            const QString name = QStringLiteral("员工") + number;
            const QString department = hotel.departments.at(i % hotel.size.departments);
            // One employee in twenty is absent and gets no clock records that day. s = 7 is
            // written with 1 in 天数 and s = 27 with 4小时. The reason turns with the group of twenty
            // and the day, so employee 27 on the first day gets 旷工.
            if (s % 20 == 7) {
                ++hotel.absences;
                // An absence has no clock time to make a key from, so the index supplies one:
                // employee 7 gets 00:00:08.
                add(absences, QDateTime(day, QTime(0, 0).addSecs(i + 1)),
                    {{QStringLiteral("编号"), number}, {QStringLiteral("姓名"), name},
                     {QStringLiteral("所在部门"), department}, {QStringLiteral("缺勤事由"), reasons.at((i / 20 + workday) % 4)},
                     {QStringLiteral("天数"), s % 40 == 7 ? QStringLiteral("1") : QStringLiteral("4小时")},
                     {QStringLiteral("开始时间"), date + QStringLiteral(" 08:00")},
                     {QStringLiteral("结束时间"), date + QStringLiteral(" 17:00")},
                     {QStringLiteral("批准人"), QStringLiteral("经理")}});
                continue;
            }
            // A late s ends in 3 and an absent one in 7, so the two cannot meet. The listed
            // employee, index 3, is late when workday is 0, 10 or 20, three times in the 22
            // working days of March 2027.
            const bool lateOne = s % 10 == 3;
            late += lateOne ? 1 : 0;
            hotel.listedEmployeeLate += lateOne && i == kListedEmployee ? 1 : 0;
            const QTime in = lateOne ? Spread(QTime(8, 20), QTime(9, 20), i) : Spread(QTime(7, 20), QTime(6, 0), i);
            add(clockIns, QDateTime(day, in),
                {{QStringLiteral("编号"), number}, {QStringLiteral("姓名"), name},
                 {QStringLiteral("所在部门"), department}, {QStringLiteral("日期"), date},
                 {QStringLiteral("应到时间"), QStringLiteral("08:00:00")},
                 {QStringLiteral("实到时间"), in.toString(QStringLiteral("HH:mm:ss"))},
                 {QStringLiteral("迟到"), lateOne ? QStringLiteral("是") : QStringLiteral("否")}});
            const bool early = s % 15 == 4;
            const QTime out = early ? Spread(QTime(16, 0), QTime(15, 0), i) : Spread(QTime(17, 5), QTime(18, 5), i);
            // The remark 2 goes to departures that are not early and whose s leaves 1 when divided
            // by 6: s = 1 has it, while s = 19 counts as early and goes without.
            add(clockOuts, QDateTime(day, out),
                {{QStringLiteral("编号"), number}, {QStringLiteral("姓名"), name},
                 {QStringLiteral("所在部门"), department}, {QStringLiteral("日期"), date},
                 {QStringLiteral("下班时间"), QStringLiteral("17:00:00")},
                 {QStringLiteral("离开时间"), out.toString(QStringLiteral("HH:mm:ss"))},
                 {QStringLiteral("早退"), early ? QStringLiteral("是") : QStringLiteral("否")},
                 {QStringLiteral("备注"), !early && s % 6 == 1 ? QStringLiteral("2") : QString()}});
        }
        ++workday;
    }
    const QString text = QStringLiteral("<库说明>\r\n    <创建人>基准</创建人>\r\n    <创建日期>") +
                         first.toString(QStringLiteral("MM-dd-yyyy")) +
                         QStringLiteral("</创建日期>\r\n    <创建时间>07:00:00</创建时间>\r\n</库说明>\r\n<上班记录>\r\n") +
                         clockIns + QStringLiteral("</上班记录>\r\n<下班记录>\r\n") + clockOuts +
                         QStringLiteral("</下班记录>\r\n<缺勤记录>\r\n") + absences + QStringLiteral("</缺勤记录>\r\n");
    // The configured folder may be written with backslashes, which are separators on Windows
    // alone, so they become slashes before QDir sees them. The database of March 2027 is then
    // 2703.rvl in that folder.
    const QString folder = ParaTexts().Text(QStringLiteral("KqxxPath")).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString path = QDir(workDir).filePath(folder + first.toString(QStringLiteral("yyMM")) + QStringLiteral(".rvl"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    const QByteArray bytes = tavo::EncodeWireText(text);
    // The file is replaced as a whole, and a short write ends the process just as a file that
    // cannot be opened does. The size compared is that of the encoded bytes, not of the text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    hotel.monthRecords += records;
    hotel.monthFileBytes += bytes.size();
    // The months are written in order: the last is the attendance day's.
    hotel.lastMonthDays = workday;
    hotel.lastMonthBytes = bytes.size();
    hotel.lastMonthLate = late;
}

}  // namespace

// WriteMonth adds to these four totals, so they go back to zero first and a second call does not
// count twice. The hotel must come from BuildHotel, whose size and department names are read here.
void WriteAttendanceMonth(const QString& workDir, BuiltHotel& hotel)
{
    hotel.monthRecords = 0;
    hotel.monthFileBytes = 0;
    hotel.listedEmployeeLate = 0;
    hotel.absences = 0;
    const QDate attendanceDay = HotelCalendar::AttendanceDay();
    for (QDate first = ReportFirstDay(hotel.size); first <= attendanceDay; first = first.addMonths(1)) {
        const QDate monthEnd(first.year(), first.month(), first.daysInMonth());
        // Earlier months run to their last day, while the last one stops at the attendance day,
        // 2027-03-30.
        WriteMonth(workDir, hotel, first, std::min(monthEnd, attendanceDay));
    }
}

}  // namespace hostra::bench
