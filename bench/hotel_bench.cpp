// The client's operations at hotel scale: a small hotel (30 rooms, 25
// occupied, 150 employees in 5 departments, 7 days of journals) and a large
// one (300 rooms, 250 occupied, 1,500 employees in 20 departments, 30 days of
// journals), each built through the features' own rules over the protocol
// on the in-process server (in memory, where the build is quick), then kept
// on a disk folder (--memory: in /dev/shm) and served from there by the
// shipped TAVOsvr, headless, as a process of its own, which syncs its writes
// as it does at a hotel. The windows' operations are timed on both hotels in
// the same run, each timed run taking the small hotel and then the large
// one, with the round trips each one takes counted under ServApi. An
// operation that does the same work each time (the night audit, closing the
// attendance day) runs each time on a fresh copy of the hotel; one that
// leaves it changed is followed by a fresh copy (the program is started
// again on it).
//
// After the benchmarks a table sets each operation's large/small time ratio
// against the ratio of the work it does (rooms read, employees listed, …);
// BENCHMARKS.md keeps the figures. The attendance day's rules alone (absence
// generation, day statistics, the stored items' text) are timed without a
// server at 500 and 4,000 employees; 考勤统计 of one day (the period
// statistics window's run over the attendance day, all departments) at
// staffs of 1,000 and 5,000 of their own, each served by the shipped program.
//
// Run: make bench, or build/bench/hotel_bench [--memory]
// [--benchmark_filter=...]. The hotels are built when the first operation
// needs them (about half a minute).
//
// The client is the program as a desk runs it: its operation log written to
// the server, its own reply time-out (30 s); the monthly report and the
// month's late arrivals listed record by record are timed warm and cold
// (…_cold: the first after the server starts, with the server's peak memory).
//
// build/bench/hotel_bench --extra-large builds the extra-large hotel (1,000
// rooms, 5,000 employees, a year of attendance months of 22 working days)
// and lists the late arrivals of its last month, makes the report over that
// month and the report over its year, each cold then warm on a server just
// started, with the server's peak memory (VmHWM) and what it read over each;
// then each again with a second desk, a process of its own, refreshing the
// room-status board once a second meanwhile, with the longest wait of that
// desk for one refresh; the small hotel, the run's baseline, the same. Two
// lists over all the months are timed the same way, each read by name and
// read whole (the client's choice set aside): one employee's late arrivals
// and all staff's absences. TAVO_BENCH_SERVER names another build of the
// server to set against it.
#include "bench/HotelBuilder.h"
#include "bench/HotelOperations.h"
#include "bench/HotelSite.h"

#include "client/attendance/rules/AbsenceGeneration.h"
#include "client/attendance/rules/AbsenceList.h"
#include "client/attendance/rules/AutoCheck.h"
#include "client/attendance/rules/ClockRevision.h"
#include "client/attendance/rules/DayStatistics.h"
#include "client/attendance/rules/ShiftGrid.h"
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/core/LoginSession.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "client/core/SaveLogRec.h"
#include "client/core/ServApi.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"
#include "client/frontdesk/ui/Ftxxfrm.h"
#include "shared/text/TextUtil.h"
#include "shared/text/TimeStamp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/prctl.h>

#include <csignal>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace hostra;
using namespace hostra::bench;

// The small and the large hotel's staff work every day: their attendance
// month holds 30 days (1,500 employees × 30 days at the large one).
const HotelSize kSmall{QStringLiteral("small"), 3, 10, 5, 150, 7, 1, true};
const HotelSize kLarge{QStringLiteral("large"), 10, 30, 20, 1500, 30, 1, true};
// --extra-large: 1,000 rooms, 5,000 employees in 50 departments and a year of
// attendance months of 22 working days each, for the month's record list,
// the year's monthly report and the server's memory over them.
const HotelSize kExtraLarge{QStringLiteral("extra-large"), 20, 50, 50, 5000, 30, 12};
// Timed runs of each operation on each hotel; the medians are compared.
constexpr int kRuns = 5;
constexpr int kFreshRuns = 3;

// The operation log as the program keeps it: every record written to the
// day's log database on the server of the hotel in use (SaveLogRec), with
// its round trips and synced writes.
class ServerLog final : public LoginState {
public:
    explicit ServerLog(const FixedClock& clock) : m_clock(clock) {}
    // The connection of the hotel in use; a new one after each restart.
    ServApi* api = nullptr;

    void SaveLogRec(const QString& content, const QString& remark) override
    {
        if (!api)
            qFatal("an operation-log record with no hotel in use");
        m_clock.next();
        hostra::SaveLogRec(*api, CurrentSession(), m_clock, Parameters().text(QStringLiteral("SysLog")), content,
                           remark);
    }
    QString UserName() const override { return CurrentSession().userName; }

private:
    // A log record is keyed by its second. The hotel's clock stands still,
    // which would key every record of a run alike and make each record move
    // all those before it; a desk's actions come seconds apart, and so do
    // these records: each a second after the last, on the hotel's day.
    class LogClock final : public ClockService {
    public:
        explicit LogClock(const FixedClock& hotel) : m_hotel(hotel) {}
        QDateTime now() const override { return QDateTime(m_hotel.today(), QTime(0, 0).addSecs(m_second)); }
        void next() { m_second = (m_second + 1) % 86400; }

    private:
        const FixedClock& m_hotel;
        int m_second = 0;
    };
    LogClock m_clock;
};

// The client's program-wide state, bound as the windows expect it.
struct ClientState {
    QTemporaryDir clientRoot;
    ParameterTextMap paras;
    FixedClock clock{QDateTime(HotelCalendar::Today(), QTime(8, 0))};
    ServerLog login{clock};
    folios::FrontdeskFolioRegister folios;

    ClientState()
    {
        AppPaths::setRootForTests(clientRoot.path());
        SetParaTexts(&paras);
        SetClock(&clock);
        SetCurrentLogin(&login);
        SetFolioRegister(&folios);
        // The server's clock is the client's: both agree on the hotel's day.
        tavo::SetTimeStampSource([this] { return clock.now(); });
        LoginSession& session = CurrentSession();
        session.loginName = QStringLiteral("BENCH");
        session.userName = QStringLiteral("基准");
        session.dept = QStringLiteral("前台");
        // The desk works on the hotel's fixed day while the shipped program
        // lives on the real one: 日期调整 keeps the operation log from
        // setting the desk's date to the server's.
        session.rights = QStringLiteral("费用查询\r\n签单记账\r\n员工信息\r\n人事管理\r\n日期调整\r\n");
        InstallAnsweringSink();
    }
    ~ClientState()
    {
        SetProtocol(nullptr);
        tavo::SetTimeStampSource({});
        SetFolioRegister(nullptr);
        SetCurrentLogin(nullptr);
        SetClock(nullptr);
        SetParaTexts(nullptr);
        AppPaths::setRootForTests(QString());
    }
};

struct Measured {
    QList<double> seconds;  // per timed run
    qint64 lastTrips = 0;   // round trips of the last run
    QHash<QString, qint64> words;  // the same by command word
    // An operation timed cold: the server's peak memory (VmHWM) over its
    // start and the run, the largest of the runs.
    qint64 serverPeakKb = 0;
};

// One hotel: its own server and client, built once, put back from its kept
// copy when an operation changed it.
struct Hotel {
    Hotel(const HotelSize& hotelSize, SiteFolder where) : size(hotelSize), site(where) {}
    HotelSize size;
    HotelSite site;
    BuiltHotel built;
    bool isBuilt = false;
    bool dirty = false;
};

// Where the hotels are measured: on a disk unless --memory asks otherwise.
SiteFolder g_siteFolder = SiteFolder::Disk;

// A site of its own for a staff of that size: the staff, and the attendance
// day's statistics as the revision window computes and stores them (the day
// the attendance rules are timed on below: every tenth employee absent, every
// tenth late, every tenth without a clock-out).
struct DayStaffSite {
    explicit DayStaffSite(int staff) : employees(staff), site(g_siteFolder) {}
    int employees;
    HotelSite site;
    bool built = false;
    int attended = 0;  // the day's 出勤次数 over the staff
    qint64 trips = 0;  // round trips of the last run
    QList<double> seconds;
};

struct Bench {
    ClientState client;
    Hotel small{kSmall, g_siteFolder};
    Hotel large{kLarge, g_siteFolder};
    std::unique_ptr<Hotel> extraLarge;
    // operation -> hotel -> figures
    std::map<QString, std::map<QString, Measured>> results;
    QList<Operation> operations = HotelOperations();
    // What --extra-large times cold and warm, alone and beside a second desk.
    QList<Operation> coldWarmOperations;
    // 考勤统计 of one day: the staff of 1,000 and of 5,000.
    std::unique_ptr<DayStaffSite> dayFew;
    std::unique_ptr<DayStaffSite> dayMany;

    // The hotel ready for an operation, its procedures the program's.
    Hotel& use(Hotel& hotel)
    {
        if (!hotel.isBuilt) {
            hotel.site.startEmpty();
            SetProtocol(&hotel.site.api());
            client.login.api = &hotel.site.api();
            hotel.site.counter().reset();
            // The build is no staff's work: its log stays in memory.
            MemoryLoginState buildLog;
            buildLog.setUserName(CurrentSession().userName);
            hotel.built = BuildHotel(hotel.site.api(), client.clock, buildLog, hotel.size);
            hotel.built.requests = hotel.site.counter().total();
            WriteAttendanceMonth(hotel.site.workDir(), hotel.built);
            std::fprintf(stderr, "built the %s hotel: %lld round trips in %.1f s\n", qPrintable(hotel.size.name),
                         static_cast<long long>(hotel.built.requests), hotel.built.seconds);
            TakeShownMessages();
            hotel.site.keep(hotel.size.name);
            hotel.isBuilt = true;
            hotel.dirty = false;
        }
        if (hotel.dirty) {
            hotel.site.restore(hotel.size.name);
            hotel.dirty = false;
        }
        SetProtocol(&hotel.site.api());
        client.login.api = &hotel.site.api();
        return hotel;
    }
};

Bench* g_bench = nullptr;

// Runs of a quick operation are repeated within one timed run until they
// add up to this, so the ratios do not rest on a single millisecond.
constexpr double kLeastRunSeconds = 0.15;
constexpr int kMostRepeats = 30;

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// Each timed run takes the small hotel and then the large one, so both see
// the machine alike; the iteration's time is the large hotel's.
void RunOperation(benchmark::State& state, const Operation& op)
{
    Bench& b = *g_bench;
    int run = 0;
    // One run: the hotel as the operation needs it, the untimed preparation,
    // the timed operation with its round trips, the untimed clean-up.
    const auto once = [&](Hotel& h) {
        if (op.freshEachRun)
            h.dirty = true;
        Hotel& hotel = b.use(h);
        Measured& measured = b.results[op.name][hotel.size.name];
        OperationContext context{hotel.site.api(), b.client.clock, b.client.login, hotel.built, run++};
        if (op.prepare)
            op.prepare(context);
        TakeShownMessages();
        hotel.site.counter().reset();
        QElapsedTimer timer;
        timer.start();
        op.run(context);
        const double seconds = timer.nsecsElapsed() / 1e9;
        measured.lastTrips = hotel.site.counter().total();
        measured.words = hotel.site.counter().byWord();
        if (op.freshEachRun)
            measured.serverPeakKb = std::max(measured.serverPeakKb, hotel.site.serverMemory().peakKb);
        if (op.finish)
            op.finish(context);
        if (op.changesHotel)
            hotel.dirty = true;
        return seconds;
    };
    // Caches warm: one run before the timed ones (an operation on a fresh
    // copy each time starts cold every time alike).
    int repeats[2] = {1, 1};
    Hotel* hotels[2] = {&b.small, &b.large};
    for (int i = 0; i < 2 && !op.freshEachRun; ++i)
        repeats[i] = std::clamp(int(kLeastRunSeconds / std::max(once(*hotels[i]), 1e-6)), 1, kMostRepeats);
    for (auto _ : state) {
        double seconds = 0;
        for (int i = 0; i < 2; ++i) {
            seconds = 0;
            for (int k = 0; k < repeats[i]; ++k)
                seconds += once(*hotels[i]);
            seconds /= repeats[i];
            b.results[op.name][hotels[i]->size.name].seconds.append(seconds);
        }
        state.SetIterationTime(seconds);
    }
    const Measured& s = b.results[op.name][kSmall.name];
    const Measured& l = b.results[op.name][kLarge.name];
    state.counters["small_ms"] = Median(s.seconds) * 1e3;
    state.counters["large_ms"] = Median(l.seconds) * 1e3;
    state.counters["time_x"] = Median(l.seconds) / Median(s.seconds);
    state.counters["work_x"] = op.work(b.large.built) / op.work(b.small.built);
    state.counters["trips_small"] = double(s.lastTrips);
    state.counters["trips_large"] = double(l.lastTrips);
    const QStringList messages = TakeShownMessages();
    if (!messages.isEmpty())
        state.SetLabel(messages.join(QStringLiteral(" | ")).toStdString());
}

// --- The attendance day's rules alone -------------------------------------

struct AttendanceDay {
    TextTable shifts;
    TextTable clock;
    QList<QPair<QString, QString>> employees;
};

// One day shift per employee; every tenth absent, every tenth without a
// clock-out, every tenth late, as the built hotels' day.
AttendanceDay MakeAttendanceDay(int employees)
{
    AttendanceDay day;
    day.shifts.header = ShiftGridHeaders();
    day.clock.header = RevisionGridHeaders();
    const auto shiftCol = [&](const char* caption) { return day.shifts.col(QString::fromUtf8(caption)); };
    const auto clockCol = [&](const char* caption) { return day.clock.col(QString::fromUtf8(caption)); };
    QList<QStringList> arrivals;
    QList<QStringList> departures;
    for (int i = 0; i < employees; ++i) {
        const QString number = QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        const QString name = QStringLiteral("员工") + number;
        day.employees.append({number, name});
        QStringList shift(day.shifts.header.size());
        shift[shiftCol("编号")] = number;
        shift[shiftCol("姓名")] = name;
        shift[shiftCol("班次名称")] = QStringLiteral("日班");
        shift[shiftCol("考勤方式")] = QStringLiteral("常规");
        shift[shiftCol("开始时间")] = QStringLiteral("08:00:00");
        shift[shiftCol("结束时间")] = QStringLiteral("17:00:00");
        shift[shiftCol("可提前")] = QStringLiteral("60");
        shift[shiftCol("可延迟")] = QStringLiteral("60");
        shift[shiftCol("缺勤折算")] = QStringLiteral("1");
        shift[shiftCol("有效")] = QStringLiteral("有效");
        day.shifts.rows.append(shift);
        if (i % 10 == 0)
            continue;
        const auto event = [&](const QTime& at, const QString& direction, const QString& status) {
            QStringList row(day.clock.header.size());
            row[clockCol("编号")] = number;
            row[clockCol("实到时间")] = at.toString(QStringLiteral("HH:mm:ss"));
            row[clockCol("状态")] = status;
            row[clockCol("班次名称")] = QStringLiteral("日班");
            row[clockCol("考勤方式")] = QStringLiteral("常规");
            row[clockCol("考勤功能")] = direction;
            return row;
        };
        const bool late = i % 10 == 2;
        arrivals.append(event((late ? QTime(8, 20) : QTime(7, 20)).addSecs(i % 3600), QStringLiteral("上班"),
                              late ? QStringLiteral("迟到") : QStringLiteral("正常")));
        if (i % 10 != 1)
            departures.append(event(QTime(17, 5).addSecs(i % 3600), QStringLiteral("下班"), QStringLiteral("正常")));
    }
    // As the clock list holds them: in the order they were stored.
    day.clock.rows = arrivals + departures;
    return day;
}

// Seconds per run of the rules, by employees.
std::map<int, QList<double>>& RulesSeconds()
{
    static std::map<int, QList<double>> seconds;
    return seconds;
}

// One run of the rules over the day; its seconds.
double RunAttendanceRules(const AttendanceDay& day)
{
    const GenerationInputs generation{QStringLiteral("事假"), QStringLiteral("30"), QStringLiteral("30"),
                                      QStringLiteral("基准"), QStringLiteral("2027-03-31")};
    const StatsInputs stats{QStringLiteral("30"), QStringLiteral("30")};
    QElapsedTimer timer;
    timer.start();
    const AbsenceGeneration made = GenerateAbsences(day.shifts, day.clock, generation);
    const TextTable absenceTable{AbsenceGridHeaders(), made.absences};
    const DayStatistics computed = ComputeDayStatistics(day.shifts, day.clock, absenceTable, day.employees, stats);
    const QString statsItem = GridItemText(DayStatsHeaders(), computed.stats);
    const QString shiftsItem = GridItemText(DayShiftStatsHeaders(), computed.shifts);
    benchmark::DoNotOptimize(statsItem.size() + shiftsItem.size());
    return timer.nsecsElapsed() / 1e9;
}

constexpr int kFewEmployees = 500;
constexpr int kManyEmployees = 4000;

// Each run takes the day of 500 employees and then that of 4,000, so both
// see the machine alike; the iteration's time is the larger day's.
void BM_AttendanceRules(benchmark::State& state)
{
    const AttendanceDay few = MakeAttendanceDay(kFewEmployees);
    const AttendanceDay many = MakeAttendanceDay(kManyEmployees);
    RunAttendanceRules(few);
    RunAttendanceRules(many);
    for (auto _ : state) {
        RulesSeconds()[kFewEmployees].append(RunAttendanceRules(few));
        const double seconds = RunAttendanceRules(many);
        RulesSeconds()[kManyEmployees].append(seconds);
        state.SetIterationTime(seconds);
    }
    const double perFew = Median(RulesSeconds()[kFewEmployees]) / kFewEmployees;
    const double perMany = Median(RulesSeconds()[kManyEmployees]) / kManyEmployees;
    state.counters["us_per_employee_500"] = perFew * 1e6;
    state.counters["us_per_employee_4000"] = perMany * 1e6;
    state.counters["ratio"] = perMany / perFew;
}
BENCHMARK(BM_AttendanceRules)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// --- 考勤统计 of one day at 1,000 and 5,000 employees -----------------------

constexpr int kDayStaffFew = 1000;
constexpr int kDayStaffMany = 5000;

void BuildDayStaff(DayStaffSite& s)
{
    s.site.startEmpty();
    ServApi& api = s.site.api();
    WriteDayStaff(api, s.employees);
    const AttendanceDay day = MakeAttendanceDay(s.employees);
    const GenerationInputs generation{QStringLiteral("事假"), QStringLiteral("30"), QStringLiteral("30"),
                                      QStringLiteral("基准"), QStringLiteral("2027-03-31")};
    const AbsenceGeneration made = GenerateAbsences(day.shifts, day.clock, generation);
    const DayStatistics computed =
        ComputeDayStatistics(day.shifts, day.clock, TextTable{AbsenceGridHeaders(), made.absences}, day.employees,
                             StatsInputs{QStringLiteral("30"), QStringLiteral("30")});
    const StatsStore stored = StoreDayStatistics(
        api, HotelCalendar::AttendanceDay().toString(QStringLiteral("yyyy-MM-dd")), computed.stats, computed.shifts);
    if (!stored.statsStored || !stored.shiftsStored)
        qFatal("the day statistics of %d employees were not stored", s.employees);
    const int col = int(DayStatsHeaders().indexOf(QStringLiteral("出勤次数")));
    for (const QStringList& row : computed.stats)
        s.attended += int(tavo::Val(row.value(col)));
    s.site.keep(QStringLiteral("staff-%1").arg(s.employees));
    s.built = true;
    std::fprintf(stderr, "built the staff of %d\n", s.employees);
}


// Each run takes the staff of 1,000 and then that of 5,000, so both see the
// machine alike; the iteration's time is the larger staff's. The window's
// opening and its department load are not timed, the run over the day is.
void BM_PeriodStatisticsDay(benchmark::State& state)
{
    Bench& b = *g_bench;
    if (!b.dayFew) {
        b.dayFew = std::make_unique<DayStaffSite>(kDayStaffFew);
        b.dayMany = std::make_unique<DayStaffSite>(kDayStaffMany);
    }
    const auto once = [&](DayStaffSite& s) {
        if (!s.built)
            BuildDayStaff(s);
        SetProtocol(&s.site.api());
        b.client.login.api = &s.site.api();
        s.site.counter().reset();
        const double seconds = TimePeriodStatisticsDay(s.site.api(), HotelCalendar::AttendanceDay(), s.attended);
        s.trips = s.site.counter().total();
        return seconds;
    };
    DayStaffSite& few = *b.dayFew;
    DayStaffSite& many = *b.dayMany;
    once(few);
    once(many);
    for (auto _ : state) {
        few.seconds.append(once(few));
        const double seconds = once(many);
        many.seconds.append(seconds);
        state.SetIterationTime(seconds);
    }
    const double perFew = Median(few.seconds) / kDayStaffFew;
    const double perMany = Median(many.seconds) / kDayStaffMany;
    state.counters["ms_1000"] = Median(few.seconds) * 1e3;
    state.counters["ms_5000"] = Median(many.seconds) * 1e3;
    state.counters["us_per_employee_1000"] = perFew * 1e6;
    state.counters["us_per_employee_5000"] = perMany * 1e6;
    state.counters["ratio"] = perMany / perFew;
    state.counters["trips_1000"] = double(few.trips);
    state.counters["trips_5000"] = double(many.trips);
}
BENCHMARK(BM_PeriodStatisticsDay)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// --- The day's absence list at 1,000, 3,500 and 10,000 absences -----------

// The lists' sizes; the cost per absence at the largest is set against the
// smallest's.
constexpr int kAbsenceLists[] = {1000, 3500, 10000};

// A site of its own per size: that many employees, each one absence of the
// day (nobody clocked in).
struct AbsenceDaySite {
    explicit AbsenceDaySite(int n) : absences(n), site(g_siteFolder) {}
    int absences;
    HotelSite site;
    bool built = false;
    QList<AbsenceClicks> runs;
};

std::vector<std::unique_ptr<AbsenceDaySite>>& AbsenceDays()
{
    static std::vector<std::unique_ptr<AbsenceDaySite>> sites;
    return sites;
}

// The three clicks of a run, by name.
const QList<QPair<const char*, AbsenceClick AbsenceClicks::*>>& AbsenceClickNames()
{
    static const QList<QPair<const char*, AbsenceClick AbsenceClicks::*>> names{
        {"add", &AbsenceClicks::add}, {"delete", &AbsenceClicks::remove}, {"generate", &AbsenceClicks::generate}};
    return names;
}

double MedianSeconds(const AbsenceDaySite& s, AbsenceClick AbsenceClicks::*click)
{
    QList<double> seconds;
    for (const AbsenceClicks& run : s.runs)
        seconds.append((run.*click).seconds);
    return Median(seconds);
}

// Each run takes every size in turn, so all see the machine alike; the
// iteration's time is the largest list's three clicks. The windows' opening
// is not timed, the clicks are.
void BM_AbsenceList(benchmark::State& state)
{
    Bench& b = *g_bench;
    std::vector<std::unique_ptr<AbsenceDaySite>>& sites = AbsenceDays();
    if (sites.empty())
        for (const int n : kAbsenceLists)
            sites.push_back(std::make_unique<AbsenceDaySite>(n));
    const auto once = [&](AbsenceDaySite& s) {
        if (!s.built) {
            s.site.startEmpty();
            WriteAbsenceDay(s.site.api(), s.absences);
            s.site.keep(QStringLiteral("absences-%1").arg(s.absences));
            s.built = true;
            std::fprintf(stderr, "built the day of %d absences\n", s.absences);
        }
        SetProtocol(&s.site.api());
        b.client.login.api = &s.site.api();
        return TimeAbsenceClicks(s.site.api(), s.site.counter(), b.client.clock, s.absences);
    };
    for (auto& s : sites)
        once(*s);
    for (auto _ : state) {
        double seconds = 0;
        for (auto& s : sites) {
            const AbsenceClicks run = once(*s);
            s->runs.append(run);
            seconds = run.add.seconds + run.remove.seconds + run.generate.seconds;
        }
        state.SetIterationTime(seconds);
    }
    const AbsenceDaySite& few = *sites.front();
    const AbsenceDaySite& many = *sites.back();
    for (const auto& [name, click] : AbsenceClickNames()) {
        for (const auto& s : sites)
            state.counters[std::string(name) + "_ms_" + std::to_string(s->absences)] = MedianSeconds(*s, click) * 1e3;
        state.counters[std::string(name) + "_ratio"] =
            (MedianSeconds(many, click) / many.absences) / (MedianSeconds(few, click) / few.absences);
    }
}
BENCHMARK(BM_AbsenceList)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// --- The month's record list and the year's report at the extra-large hotel --

// --extra-large: only these are run, with the small hotel as their baseline
// in the same run.
bool g_extraLarge = false;

// An operation made twice on a server just started: cold, then warm.
struct ColdWarm {
    bool ran = false;
    bool withBoard = false;  // a second desk refreshed the board meanwhile
    double coldSeconds = 0;
    double warmSeconds = 0;
    qint64 trips = 0;
    HotelSite::ServerMemory started;    // the server just started
    HotelSite::ServerMemory afterCold;  // after the first run
    HotelSite::ServerMemory afterWarm;  // after the second one
    // What the server read during each run (its read calls), and the
    // second desk's board refreshes during each.
    qint64 coldReadBytes = 0;
    qint64 warmReadBytes = 0;
    int coldRefreshes = 0;
    int warmRefreshes = 0;
    // The second desk's longest wait for one refresh during each (ms).
    qint64 coldLongestMs = 0;
    qint64 warmLongestMs = 0;
    QStringList messages;
};
// hotel -> operation (with "+board" beside a second desk) -> figures
std::map<QString, std::map<QString, ColdWarm>> g_coldWarm;

QString ColdWarmKey(const QString& operation, bool withBoard)
{
    return withBoard ? operation + QStringLiteral("+board") : operation;
}

// --- A second desk: the room-status board refreshed once a second ---------

constexpr int kBoardRefreshMs = 1000;
const char kBoardDeskArg[] = "--board-desk";

// The second desk, run as `hotel_bench --board-desk <port>`: the client as
// another front desk runs it, logged in on a connection of its own, with
// the room-status board open and refreshed (FreshCmd_Click, as its 刷新
// button) once a second; each refresh is told on its standard output with
// its milliseconds. It runs until it is ended (also when the benchmark ends).
int RunBoardDesk(int argc, char** argv, quint16 port)
{
    QApplication app(argc, argv);
    ClientState client;
    ClientStack desk(port, true);
    SetProtocol(&desk.api());
    client.login.api = &desk.api();
    Ftxxfrm board(desk.api(), client.login);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        QElapsedTimer timer;
        timer.start();
        board.FreshCmd_Click();
        std::printf("%lld\n", static_cast<long long>(timer.elapsed()));
        std::fflush(stdout);
        QEventLoop pause;
        QTimer::singleShot(kBoardRefreshMs, &pause, &QEventLoop::quit);
        pause.exec();
    }
}

// The benchmark's side of the second desk: started on the hotel's server
// and ready once its board is open and refreshed once.
class BoardDesk {
public:
    explicit BoardDesk(quint16 port)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(kBoardDeskArg), QString::number(port)});
        if (!m_process.waitForStarted())
            qFatal("the second desk does not start");
        QElapsedTimer waited;
        waited.start();
        while (m_refreshes == 0 && waited.elapsed() < 120000) {
            if (m_process.state() != QProcess::Running)
                qFatal("the second desk ended");
            m_process.waitForReadyRead(100);
            take();
        }
        if (m_refreshes == 0)
            qFatal("the second desk's board does not refresh");
    }
    ~BoardDesk()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // The refreshes told since the last call, and the longest of them (ms).
    // With the longest asked for, the refresh running at the call is waited
    // for and counted too: a refresh that spans the whole run would else go
    // untold.
    int takeRefreshes(qint64* longestMs = nullptr)
    {
        m_process.waitForReadyRead(10);
        take();
        if (longestMs) {
            const int told = m_refreshes;
            QElapsedTimer waited;
            waited.start();
            while (m_refreshes == told && waited.elapsed() < 120000 && m_process.state() == QProcess::Running) {
                m_process.waitForReadyRead(100);
                take();
            }
            *longestMs = m_longestMs;
        }
        m_longestMs = 0;
        return std::exchange(m_refreshes, 0);
    }

private:
    void take()
    {
        m_pending += m_process.readAllStandardOutput();
        for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
            if (m_pending.left(end) != "ready") {
                ++m_refreshes;
                m_longestMs = std::max(m_longestMs, m_pending.left(end).toLongLong());
            }
            m_pending.remove(0, end + 1);
        }
    }

    QProcess m_process;
    QByteArray m_pending;
    int m_refreshes = 0;
    qint64 m_longestMs = 0;
};

const Operation& OperationNamed(const Bench& b, const QString& name)
{
    const auto op = std::find_if(b.operations.cbegin(), b.operations.cend(),
                                 [&name](const Operation& o) { return o.name == name; });
    if (op == b.operations.cend())
        qFatal("no operation %s", qPrintable(name));
    return *op;
}

// The server started afresh, then the operation made twice (cold, then
// warm), alone or with a second desk refreshing the board meanwhile (started
// before the first run); the server's peak memory (VmHWM) is that of this
// run alone.
ColdWarm TimeColdWarm(Bench& b, Hotel& h, const Operation& op, bool withBoard)
{
    ColdWarm figures;
    figures.withBoard = withBoard;
    h.dirty = true;
    Hotel& hotel = b.use(h);
    figures.started = hotel.site.serverMemory();
    std::unique_ptr<BoardDesk> board = withBoard ? std::make_unique<BoardDesk>(hotel.site.port()) : nullptr;
    OperationContext context{hotel.site.api(), b.client.clock, b.client.login, hotel.built, 0};
    const auto timed = [&](qint64& readBytes, int& refreshes, qint64& longestMs) {
        op.prepare(context);
        TakeShownMessages();
        hotel.site.counter().reset();
        if (board)
            board->takeRefreshes();
        const qint64 readBefore = hotel.site.serverReadBytes();
        QElapsedTimer timer;
        timer.start();
        op.run(context);
        const double seconds = timer.nsecsElapsed() / 1e9;
        readBytes = hotel.site.serverReadBytes() - readBefore;
        if (board)
            refreshes = board->takeRefreshes(&longestMs);
        figures.trips = hotel.site.counter().total();
        figures.messages += TakeShownMessages();
        op.finish(context);
        return seconds;
    };
    figures.coldSeconds = timed(figures.coldReadBytes, figures.coldRefreshes, figures.coldLongestMs);
    figures.afterCold = hotel.site.serverMemory();
    figures.warmSeconds = timed(figures.warmReadBytes, figures.warmRefreshes, figures.warmLongestMs);
    figures.afterWarm = hotel.site.serverMemory();
    figures.ran = true;
    return figures;
}

// The month's late arrivals, the report over the last month and the report
// over all of the hotel's attendance months, each cold and warm, alone and
// then with a second desk refreshing the board, at the extra-large hotel (12
// months) or at the small one (its month), the run's baseline.
void BM_ColdWarm(benchmark::State& state, bool extraLarge)
{
    Bench& b = *g_bench;
    if (extraLarge && !b.extraLarge)
        b.extraLarge = std::make_unique<Hotel>(kExtraLarge, g_siteFolder);
    Hotel& hotel = extraLarge ? *b.extraLarge : b.small;
    for (auto _ : state) {
        double seconds = 0;
        for (const Operation& op : std::as_const(b.coldWarmOperations)) {
            for (const bool withBoard : {false, true}) {
                const ColdWarm figures = TimeColdWarm(b, hotel, op, withBoard);
                const QString key = ColdWarmKey(op.name, withBoard);
                g_coldWarm[hotel.size.name][key] = figures;
                state.counters[(key + QStringLiteral("_cold_s")).toStdString()] = figures.coldSeconds;
                state.counters[(key + QStringLiteral("_warm_s")).toStdString()] = figures.warmSeconds;
                state.counters[(key + QStringLiteral("_peak_MB")).toStdString()] = figures.afterWarm.peakKb / 1024.0;
                seconds += figures.coldSeconds;
            }
        }
        state.SetIterationTime(seconds);
    }
}

// --- The summary ------------------------------------------------------------

void PrintSummary(const Bench& b)
{
    std::printf("\n%-18s %12s %12s %9s %9s %-50s %10s %10s\n", "operation", "small ms", "large ms", "time x",
                "work x", "work", "trips S", "trips L");
    for (const Operation& op : b.operations) {
        const auto it = b.results.find(op.name);
        if (it == b.results.end() || !it->second.count(kSmall.name) || !it->second.count(kLarge.name))
            continue;
        const Measured& s = it->second.at(kSmall.name);
        const Measured& l = it->second.at(kLarge.name);
        const BuiltHotel& hs = b.small.built;
        const BuiltHotel& hl = b.large.built;
        const double ts = Median(s.seconds);
        const double tl = Median(l.seconds);
        const double work = op.work(hl) / op.work(hs);
        std::printf("%-18s %12.2f %12.2f %9.2f %9.2f %-50s %10lld %10lld%s\n", qPrintable(op.name), ts * 1e3,
                    tl * 1e3, tl / ts, work, qPrintable(op.workName), static_cast<long long>(s.lastTrips),
                    static_cast<long long>(l.lastTrips), tl / ts > 1.3 * work ? "  (above 1.3x the work)" : "");
        if (op.units) {
            const double us = ts / op.units(hs);
            const double ul = tl / op.units(hl);
            std::printf("%-18s per %s: %.3f ms and %.3f ms (%.2fx); round trips per %s %.1f and %.1f\n", "",
                        qPrintable(op.unitName), us * 1e3, ul * 1e3, ul / us, qPrintable(op.unitName),
                        s.lastTrips / op.units(hs), l.lastTrips / op.units(hl));
        }
        const auto byWord = [](const Measured& m) {
            QStringList keys = m.words.keys();
            keys.sort();
            QStringList words;
            for (const QString& word : keys)
                words << QStringLiteral("%1 %2").arg(word).arg(m.words.value(word));
            return words.join(QStringLiteral(", "));
        };
        if (op.units) {
            QStringList keys = l.words.keys();
            keys.sort();
            QStringList perUnit;
            for (const QString& word : keys)
                perUnit << QStringLiteral("%1 %2").arg(word).arg(double(l.words.value(word)) / op.units(hl), 0, 'f', 2);
            std::printf("%-18s round trips per %s by command, large: %s\n", "", qPrintable(op.unitName),
                        qPrintable(perUnit.join(QStringLiteral(", "))));
        }
        std::printf("%-18s round trips by command, small: %s\n", "", qPrintable(byWord(s)));
        std::printf("%-18s round trips by command, large: %s\n", "", qPrintable(byWord(l)));
    }
    const auto& rules = RulesSeconds();
    if (rules.count(kFewEmployees) && rules.count(kManyEmployees)) {
        const double small = Median(rules.at(kFewEmployees)) / kFewEmployees;
        const double large = Median(rules.at(kManyEmployees)) / kManyEmployees;
        std::printf("attendance rules alone: %.2f us per employee at 500, %.2f us at 4,000 (%.2fx)\n", small * 1e6,
                    large * 1e6, large / small);
    }
    if (!AbsenceDays().empty() && !AbsenceDays().front()->runs.isEmpty()) {
        const AbsenceDaySite& few = *AbsenceDays().front();
        std::printf("\nthe day's absence list (one click each, the window open):\n%-10s %10s %10s %12s %10s %14s %9s\n",
                    "click", "absences", "ms", "us/absence", "trips", "bytes", "x 1,000");
        for (const auto& [name, click] : AbsenceClickNames()) {
            const double perFew = MedianSeconds(few, click) / few.absences;
            for (const auto& s : AbsenceDays()) {
                const double seconds = MedianSeconds(*s, click);
                const AbsenceClick& last = s->runs.last().*click;
                const double ratio = (seconds / s->absences) / perFew;
                std::printf("%-10s %10d %10.1f %12.2f %10lld %14lld %9.2f%s\n", name, s->absences, seconds * 1e3,
                            seconds / s->absences * 1e6, static_cast<long long>(last.trips),
                            static_cast<long long>(last.bytes), ratio, ratio > 1.3 ? "  (above 1.3x)" : "");
            }
        }
    }
    if (b.dayFew && b.dayMany && !b.dayFew->seconds.isEmpty() && !b.dayMany->seconds.isEmpty()) {
        const double few = Median(b.dayFew->seconds);
        const double many = Median(b.dayMany->seconds);
        std::printf("考勤统计 of one day: %.1f ms at %d employees, %.1f ms at %d (%.2f and %.2f us per employee, "
                    "%.2fx); round trips %lld and %lld\n",
                    few * 1e3, kDayStaffFew, many * 1e3, kDayStaffMany, few / kDayStaffFew * 1e6,
                    many / kDayStaffMany * 1e6, (many / kDayStaffMany) / (few / kDayStaffFew),
                    static_cast<long long>(b.dayFew->trips), static_cast<long long>(b.dayMany->trips));
    }
    for (const auto& [hotelName, byOperation] : g_coldWarm) {
        const auto mb = [](qint64 kb) { return kb / 1024.0; };
        for (const auto& [name, f] : byOperation) {
            std::printf("%s hotel, %s: cold %.2f s, warm %.2f s, %lld round trips; server memory (MB): started: peak "
                        "%.1f, resident %.1f; after the cold run: peak %.1f, resident %.1f; after the warm one: peak "
                        "%.1f, resident %.1f; read by the server (MB): cold %.1f, warm %.1f",
                        qPrintable(hotelName), qPrintable(name), f.coldSeconds, f.warmSeconds,
                        static_cast<long long>(f.trips), mb(f.started.peakKb), mb(f.started.residentKb),
                        mb(f.afterCold.peakKb), mb(f.afterCold.residentKb), mb(f.afterWarm.peakKb),
                        mb(f.afterWarm.residentKb), f.coldReadBytes / 1e6, f.warmReadBytes / 1e6);
            if (f.withBoard)
                std::printf("; board refreshes by the second desk: cold %d, warm %d, the longest %lld ms and %lld ms",
                            f.coldRefreshes, f.warmRefreshes, static_cast<long long>(f.coldLongestMs),
                            static_cast<long long>(f.warmLongestMs));
            std::printf("\n");
            for (const QString& message : std::as_const(f.messages))
                std::printf("  shown: %s\n", qPrintable(message));
        }
    }
    // Alone and beside the second desk, side by side; the months' size is
    // that of the months the operation reads (the last one, or all).
    const std::vector<const Hotel*> coldWarmHotels{&b.small, b.extraLarge.get()};
    for (const Hotel* h : coldWarmHotels) {
        if (!h || !h->isBuilt || !g_coldWarm.count(h->size.name))
            continue;
        const auto& byOperation = g_coldWarm.at(h->size.name);
        std::printf("\n%s hotel: %-24s %23s %23s %26s %26s %24s\n", qPrintable(h->size.name), "operation",
                    "alone: cold / warm s", "with board: cold / warm", "read alone (x the months)",
                    "read with board (x months)", "longest refresh ms");
        for (const Operation& op : b.coldWarmOperations) {
            const auto alone = byOperation.find(op.name);
            const auto board = byOperation.find(ColdWarmKey(op.name, true));
            if (alone == byOperation.end() || board == byOperation.end())
                continue;
            const bool allMonths = op.name == QStringLiteral("monthly_report") || op.name.startsWith(QStringLiteral("year_"));
            const double months = allMonths ? h->built.monthFileBytes : h->built.lastMonthBytes;
            const ColdWarm& a = alone->second;
            const ColdWarm& w = board->second;
            std::printf("%s hotel: %-24s %11.2f / %9.2f %11.2f / %9.2f %12.2f / %11.2f %13.2f / %11.2f %11lld / %10lld "
                        "  (%d / %d refreshes, %lld round trips)\n",
                        qPrintable(h->size.name), qPrintable(op.name), a.coldSeconds, a.warmSeconds, w.coldSeconds,
                        w.warmSeconds, a.coldReadBytes / months, a.warmReadBytes / months, w.coldReadBytes / months,
                        w.warmReadBytes / months, static_cast<long long>(w.coldLongestMs),
                        static_cast<long long>(w.warmLongestMs), w.coldRefreshes, w.warmRefreshes,
                        static_cast<long long>(a.trips));
        }
    }
    // Each year's list by name against the same list read whole, in the
    // same run, and the second desk's longest wait beside each.
    for (const Hotel* h : coldWarmHotels) {
        if (!h || !h->isBuilt || !g_coldWarm.count(h->size.name))
            continue;
        const auto& byOperation = g_coldWarm.at(h->size.name);
        for (const QString list : {QStringLiteral("year_late_of_one"), QStringLiteral("year_absences")}) {
            const auto figures = [&](const char* way, bool withBoard) -> const ColdWarm* {
                const auto it = byOperation.find(ColdWarmKey(list + QString::fromUtf8(way), withBoard));
                return it == byOperation.end() ? nullptr : &it->second;
            };
            const ColdWarm* name = figures("_by_name", false);
            const ColdWarm* whole = figures("_whole", false);
            const ColdWarm* nameBoard = figures("_by_name", true);
            const ColdWarm* wholeBoard = figures("_whole", true);
            if (!name || !whole || !nameBoard || !wholeBoard)
                continue;
            std::printf("%s hotel, %s: by name / whole: alone cold %.2fx, warm %.2fx; with the board cold %.2fx, "
                        "warm %.2fx; the board's longest refresh: beside it by name %lld / %lld ms, read whole "
                        "%lld / %lld ms (cold / warm)\n",
                        qPrintable(h->size.name), qPrintable(list), name->coldSeconds / whole->coldSeconds,
                        name->warmSeconds / whole->warmSeconds, nameBoard->coldSeconds / wholeBoard->coldSeconds,
                        nameBoard->warmSeconds / wholeBoard->warmSeconds, static_cast<long long>(nameBoard->coldLongestMs),
                        static_cast<long long>(nameBoard->warmLongestMs), static_cast<long long>(wholeBoard->coldLongestMs),
                        static_cast<long long>(wholeBoard->warmLongestMs));
        }
    }
    if (b.extraLarge && b.extraLarge->isBuilt && g_coldWarm.count(kSmall.name) && g_coldWarm.count(kExtraLarge.name)) {
        const BuiltHotel& xl = b.extraLarge->built;
        const BuiltHotel& small = b.small.built;
        const struct {
            const char* name;
            double work;
            const char* workName;
        } ratios[] = {
            {"month_list", double(xl.lastMonthLate) / small.lastMonthLate, "late arrivals listed"},
            {"monthly_report", double(xl.monthRecords) / small.monthRecords, "records of the months read"},
            {"year_late_of_one_by_name", double(xl.monthRecords) / small.monthRecords, "records of the months searched"},
            {"year_late_of_one_whole", double(xl.monthRecords) / small.monthRecords, "records of the months searched"},
            {"year_absences_by_name", double(xl.absences) / small.absences, "absences listed"},
            {"year_absences_whole", double(xl.absences) / small.absences, "absences listed"},
        };
        for (const auto& r : ratios) {
            if (!g_coldWarm.at(kSmall.name).count(QString::fromUtf8(r.name)) ||
                !g_coldWarm.at(kExtraLarge.name).count(QString::fromUtf8(r.name)))
                continue;
            const ColdWarm& s = g_coldWarm.at(kSmall.name).at(QString::fromUtf8(r.name));
            const ColdWarm& x = g_coldWarm.at(kExtraLarge.name).at(QString::fromUtf8(r.name));
            std::printf("%s, extra-large / small: cold %.1fx, warm %.1fx; work (%s) %.1fx\n", r.name,
                        x.coldSeconds / s.coldSeconds, x.warmSeconds / s.warmSeconds, r.workName, r.work);
        }
    }
    for (const Operation& op : b.operations) {
        const auto it = b.results.find(op.name);
        if (it == b.results.end() || !op.freshEachRun)
            continue;
        for (const auto& [hotelName, m] : it->second) {
            if (m.serverPeakKb > 0)
                std::printf("%s, %s hotel: the server's peak memory over its start and a cold run: %.1f MB\n",
                            qPrintable(op.name), qPrintable(hotelName), m.serverPeakKb / 1024.0);
        }
    }
    std::vector<const Hotel*> hotels{&b.small, &b.large};
    if (b.extraLarge)
        hotels.push_back(b.extraLarge.get());
    for (const Hotel* h : hotels) {
        if (!h->isBuilt)
            continue;
        const BuiltHotel& hotel = h->built;
        const QString& name = h->size.name;
        std::printf("%s hotel: %lld rooms, %lld occupied, %d guests, %d employees, %d journal days, %d catering "
                    "entries, %d clock events, %d records in the attendance months (%.1f MB; the last month %d "
                    "days, %.1f MB, %d late arrivals); built with %lld round trips in %.1f s\n",
                    qPrintable(name), static_cast<long long>(hotel.rooms.size()),
                    static_cast<long long>(hotel.occupiedRooms.size()), hotel.guests, hotel.size.employees,
                    hotel.size.journalDays, hotel.cateringEntries, hotel.clockEvents, hotel.monthRecords,
                    hotel.monthFileBytes / 1e6, hotel.lastMonthDays, hotel.lastMonthBytes / 1e6, hotel.lastMonthLate,
                    static_cast<long long>(hotel.requests), hotel.seconds);
    }
    std::printf("measured on %s, served by the shipped TAVOsvr\n",
                g_siteFolder == SiteFolder::Disk ? "a disk folder (synced writes)" : "a memory folder (/dev/shm)");
}

// The offscreen platform's notes on what it cannot do say nothing here.
QtMessageHandler g_messages = nullptr;
void QuietPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.startsWith(QLatin1String("This plugin does not support")) && g_messages)
        g_messages(type, context, message);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kBoardDeskArg) == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        g_messages = qInstallMessageHandler(QuietPlatformNotes);
        return RunBoardDesk(argc, argv, quint16(std::atoi(argv[2])));
    }
    // Memory once taken stays with the process, as in a client that has run
    // a while. Otherwise the allocator hands a large day's texts back to the
    // system after each run and the next run pays the page faults of taking
    // them again (costly on a virtual machine), while a small day reuses its
    // memory: a difference of the benchmark's loop, not of the client.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    // --memory: the hotels are measured in /dev/shm, where no write reaches a
    // disk. --extra-large: only the year's report at the extra-large hotel.
    for (int i = 1; i < argc;) {
        const bool memory = std::strcmp(argv[i], "--memory") == 0;
        const bool extraLarge = std::strcmp(argv[i], "--extra-large") == 0;
        if (!memory && !extraLarge) {
            ++i;
            continue;
        }
        if (memory)
            g_siteFolder = SiteFolder::Memory;
        else
            g_extraLarge = true;
        std::copy(argv + i + 1, argv + argc, argv + i);
        --argc;
    }
    std::vector<char*> args(argv, argv + argc);
    static char extraLargeFilter[] = "--benchmark_filter=ExtraLarge";
    const bool filtered = std::any_of(args.begin() + 1, args.end(), [](const char* arg) {
        return std::strncmp(arg, "--benchmark_filter=", 19) == 0;
    });
    if (g_extraLarge && !filtered)
        args.push_back(extraLargeFilter);
    argc = int(args.size());
    args.push_back(nullptr);
    argv = args.data();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    g_messages = qInstallMessageHandler(QuietPlatformNotes);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        Bench bench;
        bench.coldWarmOperations = {OperationNamed(bench, QStringLiteral("month_list")), LastMonthReport(),
                                    OperationNamed(bench, QStringLiteral("monthly_report"))};
        bench.coldWarmOperations += YearLists();
        g_bench = &bench;
        if (g_extraLarge) {
            benchmark::RegisterBenchmark("BM_ExtraLarge/small_baseline", [](benchmark::State& state) {
                BM_ColdWarm(state, false);
            })->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_ExtraLarge/month_list_and_year_report", [](benchmark::State& state) {
                BM_ColdWarm(state, true);
            })->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
        }
        for (const Operation& op : bench.operations) {
            if (g_extraLarge)
                break;
            const std::string name = "BM_Hotel/" + op.name.toStdString();
            benchmark::RegisterBenchmark(name.c_str(), [&op](benchmark::State& state) { RunOperation(state, op); })
                ->UseManualTime()
                ->Iterations(op.freshEachRun ? kFreshRuns : kRuns)
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RunSpecifiedBenchmarks();
        PrintSummary(bench);
        g_bench = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
