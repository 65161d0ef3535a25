// Period statistics over small tables: the day sums with their rounding and
// the 脱岗 unit rule, the shift groups growing, the start of a run, the
// final pass (also after a stop), the substring column match, and the
// records of a day and a department read over the in-memory store.
#include "client/attendance/rules/DayStatistics.h"
#include "client/attendance/rules/PeriodStatistics.h"
#include "client/common/rules/CmnGrdRules.h"
#include "client/core/ParameterSet.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

using namespace hostra;

namespace {

TextTable StatsTable(const QStringList& numbers)
{
    TextTable t{PeriodStatsHeaders(), {}};
    for (int i = 0; i < numbers.size(); ++i) {
        QStringList row(t.header.size());
        row[0] = QString::number(i + 1);
        row[1] = numbers[i];
        row[19] = QStringLiteral("前厅部");
        t.rows.append(row);
    }
    return t;
}

TextTable ShiftTable(const QStringList& numbers)
{
    TextTable t{PeriodShiftHeaders(1), {}};
    for (int i = 0; i < numbers.size(); ++i) {
        QStringList row(t.header.size());
        row[1] = numbers[i];
        t.rows.append(row);
    }
    return t;
}

QString Record(const QString& number, const QList<QPair<QString, QString>>& values)
{
    QString text = QStringLiteral("<编号>%1</编号>").arg(number);
    for (const auto& [tag, value] : values)
        text += QStringLiteral("\r\n<%1>%2</%1>").arg(tag, value);
    return text;
}

QString Cell(const TextTable& t, int row, const QString& caption)
{
    return t.cell(row, caption);
}

}  // namespace

TEST(PeriodStatistics, DaysAreSummedPerEmployeeAndRoundedAtTheEnd)
{
    TextTable t = StatsTable({QStringLiteral("0001"), QStringLiteral("0002")});
    SumDayTj(t, RowsByNumber(t), {Record("0001", {{"迟到分钟", "10"}, {"脱岗统计", "0.3"}, {"出勤次数", "1"}, {"在岗时间", "8.26"}}),
                 Record("9999", {{"迟到分钟", "500"}})});
    EXPECT_EQ(Cell(t, 0, "迟到分钟"), QStringLiteral("10.0"));
    EXPECT_EQ(Cell(t, 0, "事假天数"), QStringLiteral("0.0"));  // every figure of a matched row is written
    EXPECT_EQ(Cell(t, 1, "迟到分钟"), QString());               // a row without a record stays as it was
    SumDayTj(t, RowsByNumber(t), {});
    SumDayTj(t, RowsByNumber(t), {Record("0001", {{"迟到分钟", "5"}, {"脱岗统计", "1.0"}, {"出勤次数", "1"}, {"在岗时间", "0.04"}})});
    EXPECT_EQ(Cell(t, 0, "迟到分钟"), QStringLiteral("15.0"));
    EXPECT_EQ(Cell(t, 0, "脱岗统计"), QStringLiteral("1.3"));
    EXPECT_EQ(Cell(t, 0, "在岗时间"), QStringLiteral("8.3"));  // 8.3 + 0.04, each sum "#0.0"

    FinishPeriodStats(t, false);
    EXPECT_EQ(Cell(t, 0, "迟到分钟"), QStringLiteral("15"));
    EXPECT_EQ(Cell(t, 0, "出勤次数"), QStringLiteral("2"));
    EXPECT_EQ(Cell(t, 0, "脱岗统计"), QStringLiteral("1.3"));
    EXPECT_EQ(Cell(t, 0, "在岗时间"), QStringLiteral("8.3"));
    EXPECT_EQ(Cell(t, 0, "事假天数"), QString());  // zeros are blanked
    EXPECT_EQ(Cell(t, 0, "所在部门"), QStringLiteral("前厅部"));
}

TEST(PeriodStatistics, OffPostValuesWithoutADecimalPointAreMinutes)
{
    struct Case {
        const char* value;
        const char* sum;
    };
    for (const Case& c : {Case{"1.5", "1.5"}, Case{"90", "1.5"}, Case{"", ""}, Case{"0.0", "0.0"}}) {
        TextTable t = StatsTable({QStringLiteral("A")});
        SumDayTj(t, RowsByNumber(t), {Record("A", {{"脱岗统计", QString::fromUtf8(c.value)}})});
        EXPECT_EQ(Cell(t, 0, "脱岗统计"), QString::fromUtf8(c.sum)) << c.value;
    }
}

TEST(PeriodStatistics, ShiftNamesFillGroupsFromTheLeftAndTheTableGrowsByFourColumns)
{
    TextTable t = ShiftTable({QStringLiteral("A"), QStringLiteral("B")});
    const auto shift = [](const QString& number, const QString& name, const QString& count) {
        return Record(number, {{"名称1", name}, {"次数1", count}, {"时间1", "8.0"}, {"在岗1", "7.95"}});
    };
    SumDayBc(t, RowsByNumber(t), {shift("A", "早班", "0.5")});
    EXPECT_EQ(t.rows[0].mid(3, 4), (QStringList{"早班", "1", "8.0", "8.0"}));
    SumDayBc(t, RowsByNumber(t), {shift("A", "早班", "0.5"), shift("A", "晚班", "1.0")});
    SumDayBc(t, RowsByNumber(t), {shift("A", "夜班", "1.0"), shift("B", "夜班", "1.0")});
    EXPECT_EQ(t.header.size(), 15);
    EXPECT_EQ(t.header.last(), QStringLiteral("在岗3"));
    EXPECT_EQ(t.rows[0][4], QStringLiteral("2"));  // 0.5 counts a whole unit each day
    EXPECT_EQ(t.rows[0][7], QStringLiteral("晚班"));
    EXPECT_EQ(t.rows[0][11], QStringLiteral("夜班"));
    EXPECT_EQ(t.rows[1].mid(3, 4), (QStringList{"夜班", "1", "8.0", "8.0"}));
    EXPECT_EQ(t.rows[1].size(), 15);
    // Up to five names per record; an empty name ends it.
    SumDayBc(t, RowsByNumber(t), {Record("B", {{"名称1", "早班"}, {"名称2", ""}, {"名称3", "晚班"}})});
    EXPECT_EQ(t.rows[1][7], QStringLiteral("早班"));
    EXPECT_EQ(t.rows[1][11], QString());

    // No growth from 100 columns on: the name is left out.
    TextTable full = ShiftTable({QStringLiteral("A")});
    for (int k = 1; k <= 30; ++k)
        SumDayBc(full, RowsByNumber(full), {shift("A", QStringLiteral("班%1").arg(k), "1")});
    EXPECT_EQ(full.header.size(), 103);
    EXPECT_EQ(full.rows[0][99], QStringLiteral("班25"));
    EXPECT_FALSE(full.rows[0].contains(QStringLiteral("班26")));
}

TEST(PeriodStatistics, ARunStartsFromEmptyFiguresWithoutAnEarlierTotalRow)
{
    TextTable stats = StatsTable({QStringLiteral("A"), QStringLiteral("B")});
    stats.rows[0][3] = QStringLiteral("4");
    QStringList total(stats.header.size());
    total[0] = kTotalCaption;
    total[3] = QStringLiteral("4");
    stats.rows.insert(0, total);  // moved up by a header sort
    TextTable shifts = ShiftTable({QStringLiteral("A")});
    SumDayBc(shifts, RowsByNumber(shifts), {Record("A", {{"名称1", "早班"}, {"名称2", "晚班"}})});
    ClearPeriodStats(stats, shifts);
    ASSERT_EQ(stats.rows.size(), 2);
    EXPECT_EQ(stats.rows[0][1], QStringLiteral("A"));
    EXPECT_EQ(stats.rows[0][3], QString());
    EXPECT_EQ(stats.rows[0][19], QStringLiteral("前厅部"));
    EXPECT_EQ(shifts.header, PeriodShiftHeaders(1));
    EXPECT_EQ(shifts.rows[0], (QStringList{"", "A", "", "", "", "", ""}));
}

TEST(PeriodStatistics, AfterAStopTheFinalPassEndsAfterItsFirstCell)
{
    TextTable t = StatsTable({QStringLiteral("A")});
    SumDayTj(t, RowsByNumber(t), {Record("A", {{"出勤次数", "2"}, {"迟到分钟", "12"}})});
    FinishPeriodStats(t, true);
    EXPECT_EQ(Cell(t, 0, "出勤次数"), QStringLiteral("2"));
    EXPECT_EQ(Cell(t, 0, "迟到分钟"), QStringLiteral("12.0"));
    EXPECT_EQ(Cell(t, 0, "加班次数"), QStringLiteral("0.0"));
}

TEST(PeriodStatistics, TheWindowsTotalMatchesCaptionsInsideTheList)
{
    const QStringList header = PeriodStatsHeaders();
    EXPECT_EQ(ColumnsNamedIn(header, QStringLiteral("迟到分钟,在岗")),
              (QList<int>{int(header.indexOf("迟到分钟"))}));
    EXPECT_EQ(ColumnsNamedIn(header, QStringLiteral("x姓名y,在岗时间工作时间")),
              (QList<int>{2, int(header.indexOf("在岗时间")), int(header.indexOf("工作时间"))}));
}

TEST(PeriodStatistics, TheDaysRecordsAndTheDepartmentsAreReadInKeyOrder)
{
    ParameterTextMap texts;
    SetParaTexts(&texts);
    FakeRvlStore store;
    const QString db = QStringLiteral("Kqtj\\3105\\310504.rvl");
    store.setDatabase(db);
    store.putItem(db, kDayStatsItem, {{"2", Record("B", {})}, {"1", Record("A", {})}, {"4", Record("D", {})}});
    const QStringList records = ReadDayStatsRecords(store, QStringLiteral("2031-05-04"), kDayStatsItem).value();
    // Up to the first missing key.
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(tavo::GetTagValue(records[0], QStringLiteral("编号")), QStringLiteral("A"));
    EXPECT_EQ(tavo::GetTagValue(records[1], QStringLiteral("编号")), QStringLiteral("B"));
    EXPECT_EQ(ReadDayStatsRecords(store, QStringLiteral("2031-05-05"), kDayStatsItem), QStringList());
    EXPECT_EQ(ReadDayStatsRecords(store, QStringLiteral("2031-5-04"), kDayStatsItem), QStringList());

    const QString summary = StaffDatabases::Summary();
    store.putItem(summary, QStringLiteral("前厅部"),
                  {{"0001", QStringLiteral("<编号>0001</编号>\r\n<姓名>张三</姓名>\r\n<职务>领班</职务>\r\n"
                                           "<考勤时段><01><编号>x</编号></01></考勤时段>")}});
    store.putItem(summary, QStringLiteral("客房部"), {});
    EXPECT_EQ(StaffDepartments(store, 100), (QStringList{"前厅部", "客房部"}));
    const QStringList staff = DepartmentRecords(store, QStringLiteral("前厅部"), 1000).value();
    ASSERT_EQ(staff.size(), 1);
    const QStringList row = RowFromRecord(staff[0], PeriodStatsHeaders());
    EXPECT_EQ(row[1], QStringLiteral("0001"));
    EXPECT_EQ(row[2], QStringLiteral("张三"));
    EXPECT_EQ(row[20], QStringLiteral("领班"));
    EXPECT_EQ(row[3], QString());
    SetParaTexts(nullptr);
}

// A day of 11,250 employees' statistics is read whole: the last record
// counts like the first.
TEST(PeriodStatistics, ADayOfMoreThan10000RecordsIsReadWhole)
{
    ParameterTextMap texts;
    SetParaTexts(&texts);
    FakeRvlStore store;
    const QString db = QStringLiteral("Kqtj\\3105\\310504.rvl");
    QList<QPair<QString, QString>> records;
    for (int k = 1; k <= 11250; ++k)
        records.append({QString::number(k), Record(QString::number(k), {{"出勤次数", "1"}})});
    store.putItem(db, kDayStatsItem, records);
    const std::optional<QStringList> read = ReadDayStatsRecords(store, QStringLiteral("2031-05-04"), kDayStatsItem);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), 11250);
    TextTable table{PeriodStatsHeaders(), {QStringList{QString(), QStringLiteral("11250")}}};
    SumDayTj(table, RowsByNumber(table), *read);
    EXPECT_EQ(table.cell(0, QStringLiteral("出勤次数")), QStringLiteral("1.0"));
    SetParaTexts(nullptr);
}

// A day or a department read in part would sum short or list too few: a read
// that gets no answer gives nothing, a missing record ends a day's list.
TEST(PeriodStatistics, ARecordOrListThatCannotBeReadGivesNothing)
{
    namespace cmd = tavo::protocol::cmd;
    ParameterTextMap texts;
    SetParaTexts(&texts);
    FakeRvlStore store;
    const QString db = QStringLiteral("Kqtj\\3105\\310504.rvl");
    store.setDatabase(db);
    store.putItem(db, kDayStatsItem, {{"1", Record("A", {})}, {"2", Record("B", {})}});
    store.putItem(StaffDatabases::Summary(), QStringLiteral("前厅部"),
                  {{"0001", Record("0001", {})}, {"0002", Record("0002", {})}});
    const auto day = [&] { return ReadDayStatsRecords(store, QStringLiteral("2031-05-04"), kDayStatsItem); };
    const auto department = [&] { return DepartmentRecords(store, QStringLiteral("前厅部"), 1000); };
    const struct {
        const char* what;
        QString command;
        std::function<std::optional<QStringList>()> read;
    } cases[] = {
        // In this order each buffered read asks the server: the item read
        // before it is another.
        {"the department's list", cmd::kListRecords, department},
        {"a record of the day", cmd::kBufferedRead, day},
        {"a record of the department", cmd::kBufferedRead, department},
    };
    for (const QString& reply : {QStringLiteral("<ERROR>命令响应超时</ERROR>"), QStringLiteral("<ERROR>无法连接服务器</ERROR>")}) {
        for (const auto& c : cases) {
            store.scriptReply(c.command, reply);
            EXPECT_FALSE(c.read().has_value()) << c.what << " " << reply.toStdString();
            // Answered again: the whole list.
            EXPECT_EQ(c.read().value_or(QStringList()).size(), 2) << c.what;
        }
    }
    // A department the server does not have lists nobody, answered.
    EXPECT_EQ(DepartmentRecords(store, QStringLiteral("无此部"), 1000), QStringList());
    SetParaTexts(nullptr);
}

// An employee's row is the first holding his number, found once per run for
// every day: an employee listed twice (two departments' records of the same
// number) is summed on his first row only; a record of nobody listed, or
// without a number, is left out.
TEST(PeriodStatistics, AnEmployeesFiguresGoToTheFirstRowOfHisNumber)
{
    TextTable t = StatsTable({QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0001")});
    TextTable shifts = ShiftTable({QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0001")});
    const EmployeeRows rows = RowsByNumber(t);
    EXPECT_EQ(rows.value(QStringLiteral("0001")), 0);
    EXPECT_EQ(rows.value(QStringLiteral("0002")), 1);
    EXPECT_EQ(rows.size(), 2);
    const EmployeeRows shiftRows = RowsByNumber(shifts);
    for (int day = 0; day < 2; ++day) {
        SumDayTj(t, rows,
                 {Record("0001", {{"迟到分钟", "10"}}), Record("0002", {{"迟到分钟", "3"}}),
                  Record("9999", {{"迟到分钟", "500"}}), QStringLiteral("<迟到分钟>7</迟到分钟>")});
        SumDayBc(shifts, shiftRows, {Record("0001", {{"名称1", "早班"}, {"次数1", "1"}})});
    }
    EXPECT_EQ(Cell(t, 0, "迟到分钟"), QStringLiteral("20.0"));
    EXPECT_EQ(Cell(t, 1, "迟到分钟"), QStringLiteral("6.0"));
    EXPECT_EQ(Cell(t, 2, "迟到分钟"), QString());
    EXPECT_EQ(shifts.rows[0].mid(3, 2), (QStringList{"早班", "2"}));
    EXPECT_EQ(shifts.rows[2].mid(3, 2), (QStringList{"", ""}));
}

// A day counts only whole: both items holding records is summed, neither
// adds nothing; one holding records while the other holds none (a save whose
// other write was refused) is a day saved in part, with nothing to sum; a
// record that cannot be read leaves the day unread.
TEST(PeriodStatistics, ADaySavedInPartIsToldApartFromADayWithoutStatistics)
{
    namespace cmd = tavo::protocol::cmd;
    ParameterTextMap texts;
    SetParaTexts(&texts);
    const QString db = QStringLiteral("Kqtj\\3105\\310504.rvl");
    const QList<QPair<QString, QString>> stats = {{"1", Record("A", {{"出勤次数", "1"}})}};
    const QList<QPair<QString, QString>> shifts = {{"1", Record("A", {{"名称1", "早班"}})}};
    using Kind = DayStatsRead::Kind;
    const struct {
        const char* what;
        bool database;
        std::optional<QList<QPair<QString, QString>>> statsItem;  // std::nullopt: no such item
        std::optional<QList<QPair<QString, QString>>> shiftsItem;
        Kind kind;
    } cases[] = {
        {"both items", true, stats, shifts, Kind::Whole},
        {"no database", false, std::nullopt, std::nullopt, Kind::Nothing},
        {"both items empty", true, QList<QPair<QString, QString>>{}, QList<QPair<QString, QString>>{}, Kind::Nothing},
        {"the figures refused, the shifts stored", true, QList<QPair<QString, QString>>{}, shifts, Kind::HalfSaved},
        {"the figures' item never made, the shifts stored", true, std::nullopt, shifts, Kind::HalfSaved},
        {"the figures stored, the shifts refused", true, stats, QList<QPair<QString, QString>>{}, Kind::HalfSaved},
        {"the figures stored, the shifts' item never made", true, stats, std::nullopt, Kind::HalfSaved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRvlStore store;
        if (c.database)
            store.setDatabase(db);
        if (c.statsItem)
            store.putItem(db, kDayStatsItem, *c.statsItem);
        if (c.shiftsItem)
            store.putItem(db, kDayShiftStatsItem, *c.shiftsItem);
        const DayStatsRead read = ReadDayStats(store, QStringLiteral("2031-05-04"));
        EXPECT_EQ(read.kind, c.kind);
        EXPECT_EQ(read.stats.size(), c.kind == Kind::Whole ? 1 : 0);
        EXPECT_EQ(read.shifts.size(), c.kind == Kind::Whole ? 1 : 0);

        // Either item's first read unanswered: unread, whatever it holds.
        for (const QString& item : {kDayStatsItem, kDayShiftStatsItem}) {
            bool refused = false;
            store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
                if (r.command != cmd::kBufferedRead || r.arg(tavo::protocol::arg::kItem) != item || refused)
                    return std::nullopt;
                refused = true;
                return QStringLiteral("<ERROR>命令响应超时</ERROR>");
            };
            const DayStatsRead unread = ReadDayStats(store, QStringLiteral("2031-05-04"));
            store.interceptor = {};
            EXPECT_TRUE(refused) << item.toStdString();
            EXPECT_EQ(unread.kind, Kind::Unread) << item.toStdString();
            EXPECT_TRUE(unread.stats.isEmpty() && unread.shifts.isEmpty());
        }
    }
    SetParaTexts(nullptr);
}
