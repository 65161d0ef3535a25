// The daily revision's rules: the automatic check, the cell revisions and
// their write-back, the shift grid and the limits, over the in-memory store.
#include "client/attendance/rules/AttendanceDayDb.h"
#include "client/attendance/rules/AutoCheck.h"
#include "client/attendance/rules/ClockRevision.h"
#include "client/attendance/rules/ShiftGrid.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/client/attendance/rules/AttendanceTestSupport.h"
#include "tests/support/TestWriteKeeper.h"

using namespace hostra;
using namespace hostra::test;
namespace cmd = tavo::protocol::cmd;
using tavo::GetTagValue;

namespace {

// Rows of 编号, 班次名称, 考勤功能, 实到时间, in time order.
TextTable Day(const QList<QStringList>& events)
{
    TextTable table;
    table.header = {QStringLiteral("标记"), QStringLiteral("编号"), QStringLiteral("班次名称"),
                    QStringLiteral("考勤功能"), QStringLiteral("实到时间")};
    // An event is given as four values; the loop puts an empty 标记 in front so that the cells line
    // up with the five headers.
    for (const QStringList& e : events)
        table.rows.append(QStringList{QString()} + e);
    return table;
}

QStringList GridRow(const QString& key, const QString& status, const QString& direction = QStringLiteral("上班"))
{
    // The row is as wide as the real grid, so the revision_col indexes fall inside it. Cells not
    // set here stay empty, the stamps among them, which lets a test see whether a revision filled
    // them.
    QStringList row(RevisionGridHeaders().size());
    row[revision_col::kNumber] = QStringLiteral("0001");
    row[revision_col::kStatus] = status;
    row[revision_col::kDirection] = direction;
    row[revision_col::kKey] = key;
    return row;
}

const QList<int> kStatusClick = ClickRevisedColumns(revision_col::kStatus);
const QList<int> kShiftClick = ClickRevisedColumns(revision_col::kShiftName);

// The order is status, shift, note, reviser and date. The values are set by position, so a field
// moved in RevisionInputs would change what the tests put in.
const RevisionInputs kInputs{QStringLiteral("事假"), QStringLiteral("晚班"), QStringLiteral("补假条"),
                             QStringLiteral("王经理"), QStringLiteral("2031-07-01")};

}  // namespace

TEST(AutoChk, MarksRepeatedClockInsAndOutsPerEmployeeAndShift)
{
    const QString day = QStringLiteral("全天班");
    struct Case {
        const char* name;
        TextTable table;
        // Row positions counted from 0, compared in order, so {1, 0} is not the same answer as {0,
        // 1}. In "two each way" the first clock-in (row 0) and the last clock-out (row 3) stay and
        // rows 1 and 2 go; in "interleaved" row 2 goes because A clocked in at row 0, while B's
        // clock-in at row 1 counts for B alone.
        QList<int> marks;
    };
    const Case cases[] = {
        // Two employees of one shift, their rows interleaved in time.
        {"interleaved",
         Day({{"A", day, "上班", "08:00:00"},
              {"B", day, "上班", "08:02:00"},
              {"A", day, "上班", "08:05:00"},
              {"B", day, "下班", "17:00:00"},
              {"A", day, "下班", "17:10:00"}}),
         {2}},
        {"two each way",
         Day({{"A", day, "上班", "08:01:00"},
              {"A", day, "上班", "08:03:00"},
              {"A", day, "下班", "17:30:00"},
              {"A", day, "下班", "17:35:00"}}),
         {1, 2}},
        // A clock-out before the clock-in: both the later 上班 and the early 下班 go.
        {"out before in",
         Day({{"A", day, "下班", "07:50:00"}, {"A", day, "上班", "08:00:00"}, {"A", day, "下班", "17:30:00"}}),
         {1, 0}},
        {"no number", Day({{"", day, "上班", "08:00:00"}, {"A", day, "上班", "08:01:00"}}), {0}},
        // Another shift of the same employee is left alone; 未知 never goes.
        {"other shift",
         Day({{"A", day, "上班", "08:00:00"},
              {"A", QStringLiteral("晚班"), "上班", "20:00:00"},
              {"A", day, "未知", "12:00:00"}}),
         {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutoChk(c.table), c.marks) << c.name;
}

TEST(ReviseClockCell, EachRevisableColumnDoesItsOwnThing)
{
    using namespace revision_col;
    // The row starts as 迟到 because a 正常 row would refuse the status and note changes further down.
    // The steps share this one row, so each begins with what the one before left.
    QStringList row = GridRow(QStringLiteral("310630080000"), QStringLiteral("迟到"), QStringLiteral("未知"));
    CellRevision r = ReviseClockCell(row, kMark, kInputs);
    EXPECT_EQ(r.kind, CellRevision::Kind::Revised);
    EXPECT_EQ(row[kMark], QStringLiteral("删除"));
    EXPECT_EQ(row[kReviser], QStringLiteral("王经理"));
    EXPECT_EQ(row[kRevisionDate], QStringLiteral("2031-07-01"));
    // A second click on the mark undoes the first: empty becomes 删除, 删除 becomes empty.
    ReviseClockCell(row, kMark, kInputs);
    EXPECT_EQ(row[kMark], QString());

    ReviseClockCell(row, kDirection, kInputs);
    EXPECT_EQ(row[kDirection], QStringLiteral("上班"));
    ReviseClockCell(row, kDirection, kInputs);
    EXPECT_EQ(row[kDirection], QStringLiteral("下班"));

    EXPECT_EQ(ReviseClockCell(row, kStatus, kInputs).kind, CellRevision::Kind::Revised);
    EXPECT_EQ(row[kStatus], QStringLiteral("事假"));
    EXPECT_EQ(ReviseClockCell(row, kShiftName, kInputs).kind, CellRevision::Kind::Revised);
    EXPECT_EQ(row[kShiftName], QStringLiteral("晚班"));
    RevisionInputs typed = kInputs;
    // Angle brackets come out full-width. The note is kept inside tagged text, where a typed
    // bracket pair would otherwise read as a tag.
    typed.note = QStringLiteral("<b>病</b>");
    EXPECT_EQ(ReviseClockCell(row, kNote, typed).kind, CellRevision::Kind::Revised);
    EXPECT_EQ(row[kNote], QStringLiteral("＜b＞病＜/b＞"));

    // The time and key cells are not revisable; a click on them is answered with Photo.
    EXPECT_EQ(ReviseClockCell(row, kTime, kInputs).kind, CellRevision::Kind::Photo);
    EXPECT_EQ(ReviseClockCell(row, kKey, kInputs).kind, CellRevision::Kind::Photo);
}

TEST(ReviseClockCell, NormalRowsAndEmptyInputsChangeNothing)
{
    using namespace revision_col;
    QStringList row = GridRow(QStringLiteral("310630080000"), QStringLiteral("正常"));
    // The whole row is compared, not just the clicked cell, so a reviser or date stamped on a
    // refused change would show.
    const QStringList before = row;
    EXPECT_EQ(ReviseClockCell(row, kStatus, kInputs).kind, CellRevision::Kind::None);
    EXPECT_EQ(ReviseClockCell(row, kNote, kInputs).kind, CellRevision::Kind::None);
    EXPECT_EQ(row, before);

    // All three cells hold text now, so an empty input that was written over them could not pass
    // unnoticed.
    row[kStatus] = QStringLiteral("迟到");
    row[kShiftName] = QStringLiteral("全天班");
    row[kNote] = QStringLiteral("堵车");
    const QStringList late = row;
    const RevisionInputs empty{QString(), QString(), QString(), QStringLiteral("王经理"), QStringLiteral("2031-07-01")};
    struct Case {
        int col;
        const char16_t* prompt;
    };
    const Case cases[] = {
        {kStatus, u"请先选择一种状态，再执行点击修改状态功能"},
        {kShiftName, u"请先选择一种班次，再执行点击修改考勤班次"},
        {kNote, u"请先输入考勤说明信息，再执行点击修改说明功能，将输入的说明信息填入记录单元中"},
    };
    for (const Case& c : cases) {
        const CellRevision r = ReviseClockCell(row, c.col, empty);
        EXPECT_EQ(r.kind, CellRevision::Kind::Prompt) << c.col;
        EXPECT_EQ(r.prompt, QString::fromUtf16(c.prompt));
        EXPECT_EQ(row, late);
    }
    // An input equal to the cell changes nothing either.
    RevisionInputs same = kInputs;
    // The row still says 迟到, so this input asks for what is already there.
    same.status = QStringLiteral("迟到");
    EXPECT_EQ(ReviseClockCell(row, kStatus, same).kind, CellRevision::Kind::None);
}

class SaveClockRevisionTest : public AttendanceRulesTest {
protected:
    // The front of the key leads to the day's database: 310506 belongs to kDayDb, and a 310507
    // record is stored in Kqxx\3105\310507.rvl further down. A test that changes the date in the
    // key has to change the database with it.
    const QString key = QStringLiteral("310506080000");
    // 照片 and 姓名 are not among the columns the first test writes, so finding them later shows that
    // a revision changes tags inside the stored record and does not rebuild it from the grid row.
    const QString original = QStringLiteral("<编号>0001</编号>\r\n<姓名>张三</姓名>\r\n<状态>迟到</状态>\r\n"
                                            "<班次名称>全天班</班次名称>\r\n<考勤功能>上班</考勤功能>\r\n<照片>a.JPG</照片>");
};

TEST_F(SaveClockRevisionTest, TheRevisedTagsAreWrittenAndTheOthersKept)
{
    using namespace revision_col;
    store.putItem(kDayDb, kClockItem, {{key, original}});
    QStringList row = GridRow(key, QStringLiteral("迟到"));
    row[revision_col::kShiftName] = QStringLiteral("晚班");
    row[revision_col::kMark] = QStringLiteral("删除");
    row[revision_col::kReviser] = QStringLiteral("王经理");
    row[revision_col::kRevisionDate] = QStringLiteral("2031-07-01");
    EXPECT_EQ(ClockRecordDatabase(key), kDayDb);
    QString stands;
    // stands receives the record as it is after the write, including tags such as 照片 that the grid
    // row was not given.
    EXPECT_EQ(SaveClockRevision(store, row, {kShiftName, kMark, kReviser, kRevisionDate}, nullptr, &stands),
              RevisionWrite::Written);
    const QString stored = store.record(kDayDb, kClockItem, key).value_or(QString());
    EXPECT_EQ(GetTagValue(stored, QStringLiteral("班次名称")), QStringLiteral("晚班"));
    EXPECT_EQ(GetTagValue(stored, QStringLiteral("标记")), QStringLiteral("删除"));
    EXPECT_EQ(GetTagValue(stored, QStringLiteral("修订人")), QStringLiteral("王经理"));
    EXPECT_EQ(GetTagValue(stored, QStringLiteral("照片")), QStringLiteral("a.JPG"));
    EXPECT_EQ(GetTagValue(stored, QStringLiteral("姓名")), QStringLiteral("张三"));
    EXPECT_EQ(GetTagValue(stands, QStringLiteral("班次名称")), QStringLiteral("晚班"));
    EXPECT_EQ(GetTagValue(stands, QStringLiteral("照片")), QStringLiteral("a.JPG"));

    // Unmarked again: the tag goes.
    row[revision_col::kMark].clear();
    // An empty cell removes its tag and does not leave an empty one; the search for the opening
    // tag would find either.
    EXPECT_EQ(SaveClockRevision(store, row, ClickRevisedColumns(kMark)), RevisionWrite::Written);
    EXPECT_FALSE(store.record(kDayDb, kClockItem, key).value_or(QString()).contains(QStringLiteral("<标记>")));

    // A click on a column that is not revised, or no column: nothing sent.
    store.clearRequests();
    for (const QList<int>& none : {ClickRevisedColumns(kName), QList<int>{}, QList<int>{kName, kTime}})
        EXPECT_EQ(SaveClockRevision(store, row, none), RevisionWrite::NotAddressed);
    EXPECT_TRUE(store.requests().isEmpty());
}

TEST_F(SaveClockRevisionTest, AMissingRecordIsNeverCreatedAndABadKeyNeverWritten)
{
    // The database and the item exist and hold another event, so the one thing absent is the
    // record asked for.
    store.putItem(kDayDb, kClockItem, {{QStringLiteral("310506090000"), original}});
    EXPECT_EQ(SaveClockRevision(store, GridRow(key, QStringLiteral("迟到")), kStatusClick), RevisionWrite::Missing);
    EXPECT_FALSE(store.record(kDayDb, kClockItem, key).has_value());
    store.clearRequests();
    // This key has 11 digits where the others have 12. It is turned down before any request, so
    // not even a read is sent.
    EXPECT_EQ(SaveClockRevision(store, GridRow(QStringLiteral("31050608000"), QStringLiteral("迟到")), kStatusClick),
              RevisionWrite::NotAddressed);
    EXPECT_TRUE(store.requests().isEmpty());

    // Deleted between the read and the write: taken out again.
    store.putItem(kDayDb, kClockItem, {{key, original}});
    // The record goes just as the replace arrives; returning nullopt lets the store serve it as
    // usual. The record is looked up again afterwards because a write that brought the deleted
    // event back could still report Missing.
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReplaceRecord)
            store.DeleteRecord(kDayDb, kClockItem, key);
        return std::nullopt;
    };
    EXPECT_EQ(SaveClockRevision(store, GridRow(key, QStringLiteral("迟到")), kStatusClick), RevisionWrite::Missing);
    // The interceptor stays in force until it is cleared, and would go on deleting the record on
    // later writes.
    store.interceptor = {};
    EXPECT_FALSE(store.record(kDayDb, kClockItem, key).has_value());

    // Both writes refused.
    store.putItem(QStringLiteral("Kqxx\\3105\\310507.rvl"), kClockItem, {{QStringLiteral("310507080000"), original}});
    // The same refusal is scripted twice so that a second attempt fails too. A refusal is an
    // answer, hence Failed; the timeouts scripted in the tests below leave the outcome open.
    store.scriptReply(cmd::kReplaceRecord, QStringLiteral("<ERROR>写入失败</ERROR>"), 2);
    EXPECT_EQ(SaveClockRevision(store, GridRow(QStringLiteral("310507080000"), QStringLiteral("事假")), kStatusClick),
              RevisionWrite::Failed);
}

// A revision's answer lost: settled by reading the record (its revision
// there: written, sent once); not readable at all, kept for the next click.
// Another desk's change of the event in between is kept, the revision made
// on it.
TEST_F(SaveClockRevisionTest, ARevisionWhoseAnswerWasLostIsSettledByItsRecord)
{
    QStringList row = GridRow(key, QStringLiteral("迟到"));
    row[revision_col::kShiftName] = QStringLiteral("晚班");
    // The number of settling reads made after a lost answer. With 1 refused a later read gets
    // through and settles the write; with all refused it stays open. The two passes differ only
    // while this number is above 1.
    const int reads = WriteSettleTiming().reads;
    for (const int refused : {1, reads}) {
        SCOPED_TRACE(refused);
        store.setDatabase(kDayDb);
        store.putItem(kDayDb, kClockItem, {{key, original}});
        // The store carries the write out first and then gives the timeout, so the revision stands
        // although the caller gets an error.
        store.scriptReplyAfterServing(cmd::kReplaceRecord, QStringLiteral("<ERROR>命令响应超时</ERROR>"));
        const int sent = store.requestCount(cmd::kReplaceRecord);
        // The lambda is stored in store.interceptor and its copied captures are const, so the
        // countdown lives behind a shared pointer.
        auto left = std::make_shared<int>(refused);
        store.interceptor = [&, sent, left](const FakeRvlStore::Request& r) -> std::optional<QString> {
            // Reads before the replace are let through, since the revision needs the stored record
            // to work on. Refusal starts once a replace has been counted.
            if (r.command == cmd::kReadRecord && store.requestCount(cmd::kReplaceRecord) > sent && *left > 0) {
                --*left;
                return QStringLiteral("<ERROR>无法连接服务器</ERROR>");
            }
            return std::nullopt;
        };
        UnconfirmedWrites pending = test::FreshWrites();
        const RevisionWrite written = SaveClockRevision(store, row, kShiftClick, &pending);
        store.interceptor = {};
        // One replace in both passes: a lost answer leads to reads, not to a second write.
        EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), sent + 1);
        EXPECT_EQ(GetTagValue(store.record(kDayDb, kClockItem, key).value_or(QString()), QStringLiteral("班次名称")),
                  QStringLiteral("晚班"));
        if (refused < reads) {
            EXPECT_EQ(written, RevisionWrite::Written);
            EXPECT_TRUE(pending.isEmpty());
        } else {
            EXPECT_EQ(written, RevisionWrite::Unconfirmed);
            const std::optional<WriteSettlement> settled = pending.settle(store, kDayDb, kClockItem, key);
            ASSERT_TRUE(settled.has_value());
            EXPECT_TRUE(settled->written());
            // A fresh row without the new shift, so 晚班 can come from nowhere but settled->current.
            QStringList shown = GridRow(key, QStringLiteral("迟到"));
            ShowClockRevision(shown, settled->current);
            EXPECT_EQ(shown.value(revision_col::kShiftName), QStringLiteral("晚班"));
        }
    }

    // Another desk puts the event's place between the read and the write.
    store.setDatabase(kDayDb);
    store.putItem(kDayDb, kClockItem, {{key, original}});
    bool changed = false;
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReplaceRecord && !changed) {
            // Set before the store is touched, so the other desk's change happens once. If the
            // revision is written a second time, that write meets the changed record undisturbed.
            changed = true;
            store.setDatabase(kDayDb);
            store.putItem(kDayDb, kClockItem, {{key, original + QStringLiteral("\r\n<地点>大堂</地点>")}});
        }
        return std::nullopt;
    };
    EXPECT_EQ(SaveClockRevision(store, row, kShiftClick), RevisionWrite::Written);
    store.interceptor = {};
    const QString now = store.record(kDayDb, kClockItem, key).value_or(QString());
    EXPECT_EQ(GetTagValue(now, QStringLiteral("班次名称")), QStringLiteral("晚班"));
    EXPECT_EQ(GetTagValue(now, QStringLiteral("地点")), QStringLiteral("大堂"));
    EXPECT_EQ(GetTagValue(now, QStringLiteral("照片")), QStringLiteral("a.JPG"));
}

// A revision left unconfirmed is kept judged by its columns, the stamps
// aside (the whole record when it revises only those). Another desk's
// change of another field before it is settled leaves it written; a column
// it revised, revised otherwise meanwhile, is another desk's; a revision of
// two columns (as the absence generation relabels a record) is judged by
// both.
TEST_F(SaveClockRevisionTest, ARevisionLeftUnconfirmedIsJudgedByItsColumnsAlone)
{
    using namespace revision_col;
    QStringList shift = GridRow(key, QStringLiteral("迟到"));
    shift[kShiftName] = QStringLiteral("晚班");
    shift[kReviser] = QStringLiteral("王经理");
    QStringList two = shift;
    two[kStatus] = QStringLiteral("事假");
    const QList<int> both{kStatus, kShiftName};
    const struct {
        const char* what;
        QList<int> cols;
        // Expected in the record's order, 状态 before 班次名称, whatever the order of cols; the stamps
        // are left out.
        QStringList tags;
    } tags[] = {
        {"a click's column", ClickRevisedColumns(kStatus), {QStringLiteral("状态")}},
        {"two columns, in the record's order", {kShiftName, kStatus}, {QStringLiteral("状态"), QStringLiteral("班次名称")}},
        {"only the stamps", {kReviser, kRevisionDate}, {}},
    };
    for (const auto& t : tags) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(RevisedClockTags(t.cols), t.tags);
    }

    const QString place = QStringLiteral("地点");
    const QString shiftTag = QStringLiteral("班次名称");
    const QString statusTag = QStringLiteral("状态");
    const struct {
        const char* what;
        const QStringList& row;
        QList<int> cols;
        bool landed;
        QString tag;  // the other desk's change, on what stands
        QString value;
        WriteState state;
    } cases[] = {
        {"landed, another field changed since", shift, kShiftClick, true, place, QStringLiteral("大堂"),
         WriteState::Written},
        {"never landed, another field changed since", shift, kShiftClick, false, place, QStringLiteral("大堂"),
         WriteState::NotWritten},
        {"landed, the shift revised otherwise since", shift, kShiftClick, true, shiftTag, QStringLiteral("早班"),
         WriteState::Conflict},
        {"landed, the status revised since", shift, kShiftClick, true, statusTag, QStringLiteral("病假"),
         WriteState::Written},
        {"two columns landed, another field changed since", two, both, true, place, QStringLiteral("大堂"),
         WriteState::Written},
        {"two columns never landed, another field changed since", two, both, false, place, QStringLiteral("大堂"),
         WriteState::NotWritten},
        {"two columns landed, one revised otherwise since", two, both, true, statusTag, QStringLiteral("病假"),
         WriteState::Conflict},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store.setDatabase(kDayDb);
        store.putItem(kDayDb, kClockItem, {{key, original}});
        // Both branches give the caller the same timeout text; what differs is whether the store
        // holds the revision. The verdict must therefore come from the record and not from the
        // reply.
        if (c.landed)
            store.scriptReplyAfterServing(cmd::kReplaceRecord, QStringLiteral("<ERROR>命令响应超时</ERROR>"));
        else
            store.scriptReply(cmd::kReplaceRecord, QStringLiteral("<ERROR>命令响应超时</ERROR>"));
        // The record read first is answered; the settling reads are not.
        const int sent = store.requestCount(cmd::kReplaceRecord);
        store.interceptor = [&, sent](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command == cmd::kReadRecord && store.requestCount(cmd::kReplaceRecord) > sent)
                return QStringLiteral("<ERROR>无法连接服务器</ERROR>");
            return std::nullopt;
        };
        UnconfirmedWrites pending = test::FreshWrites();
        ASSERT_EQ(SaveClockRevision(store, c.row, c.cols, &pending), RevisionWrite::Unconfirmed);
        store.interceptor = {};
        QString now = store.record(kDayDb, kClockItem, key).value_or(QString());
        // The other desk's tag is set on whatever stands, revised or not, so a landed revision is
        // kept beneath it.
        now = tavo::ClientTag::SetTagValue(now, c.tag, c.value);
        store.setDatabase(kDayDb);
        store.putItem(kDayDb, kClockItem, {{key, now}});
        // For the shift click 班次名称 decides. The record began with 全天班 and 晚班 was sent: still 全天班
        // means NotWritten, 晚班 means Written even with the status now 病假, and a third value such
        // as 早班 means Conflict. With two columns, one changed by another desk is enough for
        // Conflict.
        const std::optional<WriteSettlement> settled = pending.settle(store, kDayDb, kClockItem, key);
        ASSERT_TRUE(settled.has_value());
        EXPECT_EQ(settled->state, c.state);
        // A settled write is dropped whatever the verdict, Conflict and NotWritten included.
        EXPECT_TRUE(pending.isEmpty());
    }
}

TEST_F(SaveClockRevisionTest, TheShiftGridListsEveryPeriodOfEveryEmployeeInOrder)
{
    const QString detail = StaffDatabases::Detail();
    // Builds a staff record with one period per mask, numbered 01, 02 and so on and named 班1, 班2.
    // Without masks the 考勤时段 tag is left out altogether.
    const auto employee = [](const QString& number, const QString& name, const QString& department,
                             const QStringList& masks) {
        QString periods;
        for (int i = 0; i < masks.size(); ++i)
            periods += QStringLiteral("<%1><班次名称>班%2</班次名称><开始时间>08:00:00</开始时间><星期设定>%3</星期设定></%1>")
                           .arg(i + 1, 2, 10, QLatin1Char('0'))
                           .arg(i + 1)
                           .arg(masks.at(i));
        QString text = QStringLiteral("<编号>%1</编号>\r\n<姓名>%2</姓名>\r\n<所在部门>%3</所在部门>").arg(number, name, department);
        if (!periods.isEmpty())
            text += QStringLiteral("\r\n<考勤时段>%1</考勤时段>").arg(periods);
        return text;
    };
    store.putItem(detail, QStringLiteral("前厅部"),
                  {{QStringLiteral("0001"), employee(QStringLiteral("0001"), QStringLiteral("张三"), QStringLiteral("前厅部"),
                                                     {QStringLiteral("1111100"), QStringLiteral("0000001"),
                                                      QString()})},
                   {QStringLiteral("0002"), employee(QStringLiteral("0002"), QStringLiteral("李四"), QStringLiteral("前厅部"), {})}});
    store.putItem(detail, QStringLiteral("客房部"),
                  {{QStringLiteral("0003"), employee(QStringLiteral("0003"), QStringLiteral("王五"), QStringLiteral("客房部"),
                                                     {QStringLiteral("1111111")})}});
    int departments = 0;
    // One row for each period: 3 for 0001, 0 for 0002 and 1 for 0003 make 4. A period with an
    // empty mask is listed, an employee without periods is not. The callback runs once per
    // department, hence 2.
    const QList<QStringList> rows =
        LoadShiftGridRows(store, detail, 100, 1000, [&](const QList<QStringList>&) { ++departments; });
    EXPECT_EQ(departments, 2);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(ShiftGridHeaders().size(), 12);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(rows[r][0], QStringLiteral("0001"));
        EXPECT_EQ(rows[r][1], QStringLiteral("张三"));
        EXPECT_EQ(rows[r][11], QStringLiteral("前厅部"));
        EXPECT_EQ(rows[r][2], QStringLiteral("班%1").arg(r + 1));
        // The loader leaves the validity cell empty; whether a shift applies depends on a day,
        // which it is not given.
        EXPECT_EQ(rows[r][kShiftGridValidCol], QString());
    }
    EXPECT_EQ(rows[1][kShiftGridMaskCol], QStringLiteral("0000001"));
    EXPECT_EQ(rows[3][0], QStringLiteral("0003"));
    // The item limit counts 库说明's position.
    EXPECT_EQ(LoadShiftGridRows(store, detail, 2, 1000).size(), 3);
    // The last limit counts staff records within each department, not rows: with 1, 0001 still
    // gives its 3 periods and 0003 its 1.
    EXPECT_EQ(LoadShiftGridRows(store, detail, 100, 1).size(), 4);
}

// A department whose staff is longer than a lookup of tagged text takes is
// listed all the same, up to the records a department gives.
TEST_F(SaveClockRevisionTest, TheShiftGridListsADepartmentLongerThanALookupTakes)
{
    const QString detail = StaffDatabases::Detail();
    // 1100 records with a note of 2000 characters come to at least 2.2 million characters.
    const QString note(2000, QChar(u'记'));
    QList<QPair<QString, QString>> staff;
    for (int i = 1; i <= 1100; ++i) {
        const QString number = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        staff.append({number, QStringLiteral("<编号>%1</编号>\r\n<姓名>员工%1</姓名>\r\n<所在部门>客房部</所在部门>\r\n"
                                             "<备注>%2</备注>\r\n<考勤时段><01><班次名称>全天班</班次名称></01></考勤时段>")
                                  .arg(number, note)});
    }
    store.putItem(detail, QStringLiteral("客房部"), staff);
    // Guards the test itself: were the text shorter than the lookup limit, the loader would pass
    // without meeting the case.
    ASSERT_GE(store.databaseText(detail).size(), tavo::kMaxLookupLength);
    bool read = false;
    const QList<QStringList> rows = LoadShiftGridRows(store, detail, 100, 1000, {}, &read);
    EXPECT_TRUE(read);
    // Each employee has one period, so rows and records match: the limit of 1000 cuts off 1001 to
    // 1100, and read is true all the same.
    ASSERT_EQ(rows.size(), 1000);
    EXPECT_EQ(rows.last()[0], QStringLiteral("1000"));
    EXPECT_EQ(rows.last()[2], QStringLiteral("全天班"));
}

TEST(ShiftGrid, ValidityFollowsTheMaskAsStoredAndTheSpecialDaysWeekday)
{
    // The mask is read by position, from 1 for Monday to 7 for Sunday, so the seventh character
    // answers for 7 and the sixth of 1111100 is 0. A position past the end, such as 3 in 11 or 1
    // in an empty mask, is not valid.
    EXPECT_TRUE(ShiftValidOn(QStringLiteral("0000001"), 7));
    EXPECT_FALSE(ShiftValidOn(QStringLiteral("1111100"), 6));
    EXPECT_FALSE(ShiftValidOn(QString(), 1));
    EXPECT_FALSE(ShiftValidOn(QStringLiteral("11"), 3));

    FixedClock clock(QDateTime(QDate(2031, 7, 1), QTime(9, 0)));
    const QString sunday = QStringLiteral("2031-06-29");
    ShiftDay plain = ShiftDayOf(sunday, [](const QString&, QString& w) { w.clear(); return 0; }, clock);
    EXPECT_EQ(plain.weekday, QStringLiteral("星期天"));
    EXPECT_FALSE(plain.special);
    EXPECT_EQ(plain.position, 7);
    ShiftDay special = ShiftDayOf(sunday, [](const QString&, QString& w) { w = QStringLiteral("星期二"); return 1; }, clock);
    EXPECT_TRUE(special.special);
    EXPECT_EQ(special.appliedWeekday, QStringLiteral("星期二"));
    EXPECT_EQ(special.position, 2);
    // The Sunday now counts as a Tuesday, so the Sunday shift that is valid at position 7 does not
    // apply.
    EXPECT_FALSE(ShiftValidOn(QStringLiteral("0000001"), special.position));
    // A special day without 换算星期 keeps its own weekday.
    ShiftDay bare = ShiftDayOf(sunday, [](const QString&, QString& w) { w.clear(); return 1; }, clock);
    EXPECT_TRUE(bare.special);
    EXPECT_EQ(bare.appliedWeekday, QStringLiteral("星期天"));
}

TEST(LimitText, TheValueRoundedHalfAwayFromZero)
{
    // 12.5 and -2.5 lie on the half and go outward, to 13 and -3; rounding half to even would give
    // 12 and -2.
    EXPECT_EQ(NormaliseLimitText(QStringLiteral("12.5")), QStringLiteral("13"));
    EXPECT_EQ(NormaliseLimitText(QStringLiteral("abc")), QStringLiteral("0"));
    EXPECT_EQ(NormaliseLimitText(QStringLiteral("-3")), QStringLiteral("-3"));
    EXPECT_EQ(NormaliseLimitText(QStringLiteral("-2.5")), QStringLiteral("-3"));
    EXPECT_EQ(NormaliseLimitText(QStringLiteral(" 30分钟")), QStringLiteral("30"));
    // Full-width digits are the same limit, never 0 (which lifts the cap).
    EXPECT_EQ(NormaliseLimitText(QStringLiteral("３０")), QStringLiteral("30"));
    // The full-width point is read as well, so this rounds as 12.5 does.
    EXPECT_EQ(NormaliseLimitText(QStringLiteral("１２．５")), QStringLiteral("13"));
}
