// The day's absence list over the in-memory store: amounts normalised by
// class, the item text, the whole-list store (one atomic write, nothing lost
// when refused), the single-element revision, the cell revision and the
// manual add.
#include "client/attendance/rules/AbsenceList.h"
#include "client/attendance/rules/AttendanceDayDb.h"
#include "client/core/CommandExchange.h"
#include "client/core/ParameterSet.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/TestWriteKeeper.h"

#include <gtest/gtest.h>

using namespace hostra;
namespace cmd = tavo::protocol::cmd;
using tavo::GetTagValue;

namespace {

const QString kDay = QStringLiteral("2031-06-30");
// The path follows from the day: folder 3106 for year and month, file 310630 for the full date. It
// has to match what the code derives from kDay, or the tests would look into a different database.
const QString kDb = QStringLiteral("Kqxx\\3106\\310630.rvl");
// Every column a revision may write.
const QList<int> kAllRevisable{absence_col::kClass, absence_col::kAmount, absence_col::kNote, absence_col::kReviser,
                               absence_col::kDate};

// Nine cells in the order of the absence grid. The name is made from the number, and reviser and
// date are fixed, so two rows differ only by what a test passes in.
QStringList Row(const QString& seq, const QString& number, const QString& shift, const QString& leaveClass,
                const QString& amount, const QString& note = QStringLiteral("说明"))
{
    return {seq, number, QStringLiteral("员工") + number, shift, leaveClass, amount, note, QStringLiteral("王经理"),
            QStringLiteral("2031-07-01")};
}

class AbsenceListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The timing is a setting shared by the whole process, so it is saved here and put back in
        // TearDown. The pause of 0 keeps the cases with retries from waiting.
        saved = WriteSettleTiming();
        WriteSettleTiming().pauseMs = 0;
        // Only the address of the fixture's map is handed over; TearDown takes it back before the
        // map is destroyed.
        SetParaTexts(&texts);
        store.setDatabase(kDb);
        // A clock record stands in the same database so that a test can show that storing the
        // absence list leaves it alone.
        store.putItem(kDb, kClockItem, {{QStringLiteral("310630080000"), QStringLiteral("<编号>0001</编号>")}});
        // The absence item exists from the start but holds no elements.
        store.putItem(kDb, kAbsenceItem, {});
    }
    void TearDown() override
    {
        SetParaTexts(nullptr);
        WriteSettleTiming() = saved;
    }

    // An empty record name reads the whole item, with its elements one after the other.
    QString item() { return store.ReadRecord(kDb, QString(), kAbsenceItem); }

    SettleTiming saved;
    ParameterTextMap texts;
    FakeRvlStore store;
};

}  // namespace

TEST(AbsenceAmount, IsNormalisedByTheUnitOfItsClass)
{
    struct Case {
        const char* typed;
        const char* leaveClass;
        const char* expected;
    };
    // 迟到 and 早退 count whole minutes; the other classes, an empty one included, count days with one
    // decimal. Halves go away from zero: 12.5 gives 13 and -0.25 gives -0.3, unlike the shift
    // allowance in the generation, where 12.5 gives 12. Spaces are dropped, text after the digits
    // is ignored, and what holds no number counts as zero.
    const Case cases[] = {
        {"12.6", "迟到", "13"}, {"12.5", "早退", "13"},  {"2", "事假", "2.0"},     {"1.25", "事假", "1.3"},
        {"abc", "迟到", "0"},   {"", "病假", "0.0"},     {"", "", "0.0"},          {"-0.25", "旷工", "-0.3"},
        {" 1 5", "早退", "15"}, {"0.05", "其他", "0.1"}, {"3分钟", "迟到", "3"},
        // An input method's full-width digits, point and minus are the same count.
        {"１３", "事假", "13.0"}, {"１２．６", "迟到", "13"}, {"－０．２５", "旷工", "-0.3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormaliseAbsenceAmount(QString::fromUtf8(c.typed), QString::fromUtf8(c.leaveClass)),
                  QString::fromUtf8(c.expected))
            << c.typed << " " << c.leaveClass;
    // The number of classes is fixed together with both ends of the list, so adding or reordering
    // classes shows up here.
    EXPECT_EQ(LeaveClasses().size(), 13);
    EXPECT_EQ(LeaveClasses().first(), QStringLiteral("迟到"));
    EXPECT_EQ(LeaveClasses().last(), QStringLiteral("其他"));
}

TEST(AbsenceItemText, NamesElementsByPositionAndLeavesOutEmptyCellsAndRows)
{
    // The first row is empty and gets no element, but it still takes up its place: the second row
    // becomes element 2, whatever its own 序号 cell, here 7, says.
    const QString text = AbsenceListText({QStringList(9), Row("7", "0002", "早班", "事假", "1.0", "<缺勤记录>")});
    EXPECT_EQ(tavo::ClientTag::GetTagNameAt(text, 1), QStringLiteral("2"));
    EXPECT_EQ(tavo::ClientTag::GetTagNameAt(text, 2), QString());
    const QString element = GetTagValue(text, QStringLiteral("2"));
    EXPECT_EQ(tavo::ClientTag::GetTagNameAt(element, 1), QStringLiteral("编号"));
    // Eight tags from nine columns: 序号 is not stored, since the element's name already gives the
    // place.
    EXPECT_EQ(tavo::ClientTag::GetTagNameAt(element, 8), QStringLiteral("修订日期"));
    EXPECT_FALSE(element.contains(QStringLiteral("序号")));
    // A typed text cannot open another item's element.
    EXPECT_EQ(GetTagValue(element, QStringLiteral("缺勤说明")), QStringLiteral("＜缺勤记录＞"));
    EXPECT_FALSE(text.contains(QStringLiteral("<缺勤记录>")));
}

// The list's text is laid out as setting each missing element and tag in
// turn lays it out (SetTagValue appends after a line break), whatever cells
// and rows are empty.
TEST(AbsenceItemText, IsLaidOutAsSettingEachElementInTurnLaysItOut)
{
    // Has two empty cells, one at the note and one at the reviser, to show that gaps inside an
    // element leave nothing behind, not even a line break.
    QStringList noNote = Row("", "0003", "午班", "病假", "0.5", QString());
    noNote[absence_col::kReviser].clear();
    const QList<QList<QStringList>> lists{
        {},
        {QStringList(9)},
        {Row("", "0001", "早班", "事假", "1.0")},
        {Row("", "0001", "早班", "事假", "1.0"), QStringList(9), noNote, Row("", "0002", "早班", "迟到", "5")},
    };
    for (const QList<QStringList>& rows : lists) {
        QString expected;
        for (int i = 0; i < rows.size(); ++i) {
            QString row;
            // Starts at 1 to pass over the 序号 column.
            for (int c = 1; c < AbsenceGridHeaders().size(); ++c)
                row = tavo::ClientTag::SetTagValue(row, AbsenceGridHeaders().at(c), rows.at(i).value(c));
            // The name counts the empty rows too: in the last list the row after the gap becomes
            // element 3, and the empty row leaves no element 2.
            expected = tavo::ClientTag::SetTagValue(expected, QString::number(i + 1), row);
        }
        EXPECT_EQ(AbsenceListText(rows), expected) << rows.size();
    }
}

TEST_F(AbsenceListTest, TheWholeListIsStoredInOneWriteAndReplacesTheOldOne)
{
    ASSERT_EQ(StoreAbsenceList(store, kDay, {AbsenceListText({Row("1", "0001", "早班", "事假", "1.0"), Row("2", "0002", "午班", "迟到", "5")})}),
              AbsenceStore::Stored);
    // Forgets the first store's requests, so that the counts below are those of the replacing
    // store alone.
    store.clearRequests();
    ASSERT_EQ(StoreAbsenceList(store, kDay, {AbsenceListText({Row("9", "0003", "午班", "病假", "0.5")})}), AbsenceStore::Stored);
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 1);
    // No delete goes ahead of the write. With one, a failure between the two would leave the day
    // without any list.
    EXPECT_EQ(store.requestCount(cmd::kDeleteItem), 0);
    EXPECT_EQ(tavo::ClientTag::GetTagNameAt(item(), 1), QStringLiteral("1"));
    // The old list had two elements, the new one has one. The second is gone because the write
    // replaces the item as a whole.
    EXPECT_EQ(tavo::ClientTag::GetTagNameAt(item(), 2), QString());
    EXPECT_EQ(GetTagValue(store.record(kDb, kAbsenceItem, QStringLiteral("1")).value_or(QString()),
                          QStringLiteral("编号")),
              QStringLiteral("0003"));
    // The clock records beside it are untouched.
    EXPECT_TRUE(store.record(kDb, kClockItem, QStringLiteral("310630080000")).has_value());
}

TEST_F(AbsenceListTest, ARefusedStoreLeavesTheStoredListAsItWas)
{
    ASSERT_EQ(StoreAbsenceList(store, kDay, {AbsenceListText({Row("1", "0001", "早班", "事假", "1.0")})}), AbsenceStore::Stored);
    const QString before = item();
    // Two refusals use up both the write and its retry; with just one, the retry would succeed, as
    // the end of this test shows.
    store.scriptReply(cmd::kSetRecord, QStringLiteral("<ERROR>磁盘已满</ERROR>"), 2);
    EXPECT_EQ(StoreAbsenceList(store, kDay, {AbsenceListText({Row("1", "0002", "午班", "病假", "1.0"), Row("2", "0003", "早班", "迟到", "5")})}),
              AbsenceStore::Failed);
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 3);  // the first store, then the write and its retry
    EXPECT_EQ(item(), before);

    // One refusal is mended by the retry.
    store.scriptReply(cmd::kSetRecord, QStringLiteral("<ERROR>忙</ERROR>"), 1);
    EXPECT_EQ(StoreAbsenceList(store, kDay, {AbsenceListText({Row("1", "0002", "午班", "病假", "1.0")})}), AbsenceStore::Stored);
    EXPECT_EQ(GetTagValue(item(), QStringLiteral("编号")), QStringLiteral("0002"));
}

// A store whose answer was lost is settled by reading the list back: found
// standing it is stored, sent once; found not there it gets its second try;
// not readable at all it is kept as unconfirmed for the next click.
TEST_F(AbsenceListTest, AStoreWhoseAnswerWasLostIsSettledByReadingTheListBack)
{
    // The number of times the settling reads the list back. Refusing that many reads in the last
    // case leaves it without any answer.
    const int reads = WriteSettleTiming().reads;
    struct Case {
        const char* what;
        // Tells whether the write reached the store before its answer was lost. The caller gets
        // the same timeout either way and can learn the difference only by reading.
        bool served;
        int readsRefused;
        AbsenceStore outcome;
        int writes;
    };
    const QList<Case> cases{{"landed, the settling read refused once", true, 1, AbsenceStore::Stored, 1},
                            {"never arrived: sent once more", false, 0, AbsenceStore::Stored, 2},
                            {"landed, not readable", true, reads, AbsenceStore::Unconfirmed, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store.clearRequests();
        if (c.served)
            store.scriptReplyAfterServing(cmd::kSetRecord, kTimeoutReply);
        else
            store.scriptReply(cmd::kSetRecord, kTimeoutReply);
        // The count is shared because the interceptor holds its own copy of the captures and
        // cannot change a plain value in them; through the pointer it can count down.
        auto left = std::make_shared<int>(c.readsRefused);
        store.interceptor = [&, left](const FakeRvlStore::Request& r) -> std::optional<QString> {
            // Only reads after the write are refused. Those sent before it get their normal
            // answer, so the refusals all fall into the settling.
            if (r.command == cmd::kReadRecord && store.requestCount(cmd::kSetRecord) > 0 && *left > 0) {
                --*left;
                return kNoConnectionReply;
            }
            // No reply of its own: the request goes on to the store as usual.
            return std::nullopt;
        };
        UnconfirmedWrites pending = test::FreshWrites();
        // The number differs from case to case, so a list left over from the previous case cannot
        // pass for the one just stored.
        const QString number = c.served ? QStringLiteral("000%1").arg(c.readsRefused) : QStringLiteral("0009");
        EXPECT_EQ(StoreAbsenceList(store, kDay, {AbsenceListText({Row("1", number, "早班", "事假", "1.0")})}, &pending), c.outcome);
        // Taken off before the checks, which read through the same store.
        store.interceptor = nullptr;
        EXPECT_EQ(store.requestCount(cmd::kSetRecord), c.writes);
        EXPECT_EQ(GetTagValue(item(), QStringLiteral("编号")), number);
        // Only the unconfirmed write is left in pending; a store that was settled leaves nothing
        // for a later click.
        EXPECT_EQ(pending.isEmpty(), c.outcome != AbsenceStore::Unconfirmed);
        if (c.outcome == AbsenceStore::Unconfirmed) {
            // The next click settles it: the list stands.
            EXPECT_TRUE(pending.settleAll(store));
        }
    }
}

TEST_F(AbsenceListTest, AnEmptyListEmptiesTheItemAndAnUnaddressedDaySendsNothing)
{
    ASSERT_EQ(StoreAbsenceList(store, kDay, {AbsenceListText({Row("1", "0001", "早班", "事假", "1.0")})}), AbsenceStore::Stored);
    // A list with nothing but an empty row has an empty text. Storing it counts as a success and
    // removes the old element.
    EXPECT_EQ(StoreAbsenceList(store, kDay, {AbsenceListText({QStringList(9)})}), AbsenceStore::Stored);
    EXPECT_EQ(store.GetRecordName(kDb, kAbsenceItem, 1), QString());
    // The item itself stays in its place in the database; only its elements are gone.
    EXPECT_EQ(store.GetItemName(kDb, 3), kAbsenceItem);

    store.clearRequests();
    // The month lacks its leading zero. Such a day gives no database path, so the call ends before
    // any request goes out.
    EXPECT_EQ(StoreAbsenceList(store, QStringLiteral("2031-6-30"), {AbsenceListText({Row("1", "0001", "早班", "事假", "1.0")})}),
              AbsenceStore::NotAddressed);
    EXPECT_TRUE(store.requests().isEmpty());
}

// A click's revision names its element by place; it is written only while
// the element holds the row's absence as listed before the click: its 编号,
// 班次名称 and class, whichever column the click revises (a class another
// desk changed meanwhile refuses a class revision too). One employee and
// shift may hold two absences: the class tells them apart.
TEST_F(AbsenceListTest, AClickRevisesItsElementOnlyWhileItHoldsTheRowsAbsence)
{
    using namespace absence_col;
    struct Case {
        const char* name;
        QStringList row;  // the row as the window lists it
        int col;
        AbsenceRevisionWrite written;
    };
    // The store holds 0002, 早班, 迟到 in every case; the rows differ from that by employee, by shift
    // or by class alone. Each of the three is enough for Moved, whichever column is clicked.
    const QList<Case> cases{
        {"another employee's absence there, a note", Row("1", "0003", "午班", "事假", "1.0"), kNote,
         AbsenceRevisionWrite::Moved},
        {"another employee's absence there, a class", Row("1", "0003", "午班", "事假", "1.0"), kClass,
         AbsenceRevisionWrite::Moved},
        {"another employee's absence there, an amount", Row("1", "0003", "午班", "事假", "1.0"), kAmount,
         AbsenceRevisionWrite::Moved},
        {"the same employee's other shift", Row("1", "0002", "午班", "迟到", "5"), kNote, AbsenceRevisionWrite::Moved},
        {"the same employee and shift, another class", Row("1", "0002", "早班", "事假", "5"), kNote,
         AbsenceRevisionWrite::Moved},
        {"its own absence", Row("1", "0002", "早班", "迟到", "5"), kNote, AbsenceRevisionWrite::Written},
        {"its class, changed meanwhile elsewhere", Row("1", "0002", "早班", "事假", "5"), kClass,
         AbsenceRevisionWrite::Moved},
        {"its own class", Row("1", "0002", "早班", "迟到", "5"), kClass, AbsenceRevisionWrite::Written},
    };
    // The values differ from those in the rows for each column used, since a click that changes
    // nothing would not count as Revised and the case would stop there.
    const AbsenceInputs inputs{QStringLiteral("病假"), QStringLiteral("7"), QStringLiteral("补假条"),
                               QStringLiteral("王经理"), QStringLiteral("2031-07-01")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored afresh for each case, because a case that is written changes the element.
        ASSERT_EQ(StoreAbsenceList(store, kDay, {AbsenceListText({Row("1", "0002", "早班", "迟到", "5")})}), AbsenceStore::Stored);
        const QString before = item();
        // Two versions of the row are needed: c.row as it was listed, to recognise the element,
        // and this copy, which takes the revision.
        QStringList row = c.row;
        ASSERT_EQ(ReviseAbsenceCell(row, c.col, inputs).kind, AbsenceCellRevision::Kind::Revised);
        EXPECT_EQ(
            SaveAbsenceRevision(store, kDay, QStringLiteral("1"), c.row, row, ClickRevisedAbsenceColumns(c.col)),
            c.written);
        const QString element = store.record(kDb, kAbsenceItem, QStringLiteral("1")).value_or(QString());
        if (c.written == AbsenceRevisionWrite::Moved) {
            // The whole item is compared, so a refused revision must not have touched even the
            // reviser or the date.
            EXPECT_EQ(item(), before);
        } else {
            EXPECT_EQ(GetTagValue(element, QStringLiteral("编号")), QStringLiteral("0002"));
            EXPECT_EQ(GetTagValue(element, AbsenceGridHeaders().at(c.col)), row.at(c.col));
        }
    }
}

TEST_F(AbsenceListTest, ARevisionWritesItsOwnElementsRevisableTagsOnly)
{
    ASSERT_EQ(StoreAbsenceList(store, kDay, {AbsenceListText({Row("1", "0001", "早班", "事假", "1.0"), Row("2", "0002", "午班", "迟到", "5")})}),
              AbsenceStore::Stored);
    // A row of another absence (the element renamed under the grid by a
    // store elsewhere) writes nothing into it.
    const QString untouched = store.record(kDb, kAbsenceItem, QStringLiteral("2")).value_or(QString());
    const QStringList another = Row("1", "9999", "别的班", "病假", "0.5", QString());
    // The same row serves as listed and revised. Its number, shift and class all differ from what
    // element 2 holds, so nothing is written although every revisable column is named.
    EXPECT_EQ(SaveAbsenceRevision(store, kDay, QStringLiteral("2"), another, another, kAllRevisable),
              AbsenceRevisionWrite::Moved);
    EXPECT_EQ(store.record(kDb, kAbsenceItem, QStringLiteral("2")).value_or(QString()), untouched);
    // The row's own absence: its 姓名 cell out of date is not written either.
    QStringList listed = Row("2", "0002", "午班", "迟到", "5");
    // The sequence cell says 1 while the call names element 2. The element is chosen by the
    // argument, and the cell plays no part.
    QStringList revised = Row("1", "0002", "午班", "病假", "0.5", QString());
    revised[absence_col::kName] = QStringLiteral("别的名字");
    EXPECT_EQ(SaveAbsenceRevision(store, kDay, QStringLiteral("2"), listed, revised, kAllRevisable),
              AbsenceRevisionWrite::Written);
    const QString second = store.record(kDb, kAbsenceItem, QStringLiteral("2")).value_or(QString());
    EXPECT_EQ(GetTagValue(second, QStringLiteral("编号")), QStringLiteral("0002"));
    // The name is not among the columns passed, so the differing text in the revised row is left
    // out and the stored name stays.
    EXPECT_EQ(GetTagValue(second, QStringLiteral("姓名")), QStringLiteral("员工0002"));
    EXPECT_EQ(GetTagValue(second, QStringLiteral("班次名称")), QStringLiteral("午班"));
    EXPECT_EQ(GetTagValue(second, QStringLiteral("缺勤类别")), QStringLiteral("病假"));
    EXPECT_EQ(GetTagValue(second, QStringLiteral("缺勤折算")), QStringLiteral("0.5"));
    EXPECT_FALSE(second.contains(QStringLiteral("缺勤说明")));  // an empty cell removes its tag
    EXPECT_EQ(GetTagValue(store.record(kDb, kAbsenceItem, QStringLiteral("1")).value_or(QString()),
                          QStringLiteral("缺勤类别")),
              QStringLiteral("事假"));

    store.clearRequests();
    // Element 3 does not exist, and a revision does not create it. Without a stored element there
    // is nothing to hold the listed row against.
    EXPECT_EQ(SaveAbsenceRevision(store, kDay, QStringLiteral("3"), listed, revised, kAllRevisable),
              AbsenceRevisionWrite::Unreadable);
    // An empty element name is turned down as no address at all, which is a different outcome from
    // an element that cannot be read.
    EXPECT_EQ(SaveAbsenceRevision(store, kDay, QString(), listed, revised, kAllRevisable),
              AbsenceRevisionWrite::NotAddressed);
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 0);
    EXPECT_FALSE(store.record(kDb, kAbsenceItem, QStringLiteral("3")).has_value());

    store.scriptReply(cmd::kReplaceRecord, QStringLiteral("<ERROR>x</ERROR>"), 2);
    listed = Row("1", "0001", "早班", "事假", "1.0");
    revised = Row("1", "0001", "早班", "病假", "0.5", QString());
    EXPECT_EQ(SaveAbsenceRevision(store, kDay, QStringLiteral("1"), listed, revised, kAllRevisable),
              AbsenceRevisionWrite::Failed);

    // Its answer lost and the element not readable: kept for the next click.
    store.scriptReplyAfterServing(cmd::kReplaceRecord, kTimeoutReply);
    // Replace requests sent so far. The interceptor compares with this, so the read that checks
    // the element before the write still gets through and only those after it fail.
    const int sent = store.requestCount(cmd::kReplaceRecord);
    store.interceptor = [&, sent](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && store.requestCount(cmd::kReplaceRecord) > sent)
            return kNoConnectionReply;
        return std::nullopt;
    };
    UnconfirmedWrites pending = test::FreshWrites();
    EXPECT_EQ(SaveAbsenceRevision(store, kDay, QStringLiteral("1"), listed, revised, kAllRevisable, &pending),
              AbsenceRevisionWrite::Unconfirmed);
    store.interceptor = nullptr;
    // The pending write is kept under database, item and element name, the same three by which it
    // is then settled.
    ASSERT_TRUE(pending.find(kDb, kAbsenceItem, QStringLiteral("1")).has_value());
    // The store had carried out the replacement before its answer was lost, so once reading works
    // again the write turns out to be done.
    EXPECT_TRUE(pending.settle(store, kDb, kAbsenceItem, QStringLiteral("1"))->written());
}

TEST(AbsenceCellRevision, TakesTheInputsOfItsColumnAndStampsTheRow)
{
    const AbsenceInputs inputs{QStringLiteral("病假"), QStringLiteral("12.6"), QStringLiteral("补<假>条"),
                               QStringLiteral("王经理"), QStringLiteral("2031-07-01")};
    QStringList row = Row("1", "0001", "早班", "迟到", "5");
    // Reviser and date are emptied so that the stamp set by the first revision can be seen.
    row[7].clear();
    row[8].clear();

    // The row is revised in place, and the result tells what happened. The unit comes from the
    // row's own class: 12.6 under 迟到 becomes 13, although the inputs name 病假.
    AbsenceCellRevision r = ReviseAbsenceCell(row, 5, inputs);
    EXPECT_EQ(r.kind, AbsenceCellRevision::Kind::Revised);
    EXPECT_EQ(r.normalised, QStringLiteral("13"));  // minutes: the row is still 迟到
    EXPECT_EQ(row[5], QStringLiteral("13"));
    EXPECT_EQ(row[7], QStringLiteral("王经理"));
    EXPECT_EQ(row[8], QStringLiteral("2031-07-01"));

    r = ReviseAbsenceCell(row, 4, inputs);
    EXPECT_EQ(row[4], QStringLiteral("病假"));
    EXPECT_EQ(row[5], QStringLiteral("13"));  // a new class leaves the amount as it is
    r = ReviseAbsenceCell(row, 6, inputs);
    EXPECT_EQ(row[6], QStringLiteral("补＜假＞条"));

    // The amount of a day class is held in days: "13" becomes "13.0"; the
    // same amount again changes nothing, not even the stamp.
    QStringList days = row;
    // The row's class is now 病假, a day class. The same 13 is therefore held as "13.0", a different
    // text, so it counts as a revision and brings a new stamp.
    r = ReviseAbsenceCell(days, 5, AbsenceInputs{{}, QStringLiteral("13"), {}, QStringLiteral("别人"), {}});
    EXPECT_EQ(days[5], QStringLiteral("13.0"));
    EXPECT_EQ(days[7], QStringLiteral("别人"));
    // The comparison is made after rounding: 13.04 becomes 13.0, which the cell already holds. The
    // normalised text is returned all the same.
    r = ReviseAbsenceCell(days, 5, AbsenceInputs{{}, QStringLiteral("13.04"), {}, QStringLiteral("第三人"), {}});
    EXPECT_EQ(r.kind, AbsenceCellRevision::Kind::None);
    EXPECT_EQ(r.normalised, QStringLiteral("13.0"));
    EXPECT_EQ(days[7], QStringLiteral("别人"));

    // Empty inputs: a prompt where the cell holds something, nothing where it is empty too.
    QStringList empty = Row("1", "0001", "早班", QString(), "1.0", QString());
    const AbsenceInputs none{{}, {}, {}, QStringLiteral("王经理"), QStringLiteral("2031-07-01")};
    // Input and cell are both empty, so there is nothing to ask for and nothing to change.
    EXPECT_EQ(ReviseAbsenceCell(empty, 4, none).kind, AbsenceCellRevision::Kind::None);
    EXPECT_EQ(ReviseAbsenceCell(empty, 6, none).kind, AbsenceCellRevision::Kind::None);
    QStringList set = Row("1", "0001", "早班", "事假", "1.0");
    const AbsenceCellRevision prompt = ReviseAbsenceCell(set, 4, none);
    EXPECT_EQ(prompt.kind, AbsenceCellRevision::Kind::Prompt);
    EXPECT_EQ(prompt.prompt, QStringLiteral("请先选择一种缺勤类别，再执行点击修改状态功能"));
    // A prompt leaves the row untouched; the class is not cleared by the empty input.
    EXPECT_EQ(set[4], QStringLiteral("事假"));
    EXPECT_EQ(ReviseAbsenceCell(set, 6, none).kind, AbsenceCellRevision::Kind::Prompt);
    // The remaining columns cannot be revised by a click. The inputs are filled in here, so the
    // result is due to the column and not to a missing text.
    for (const int col : {0, 1, 2, 3, 7, 8})
        EXPECT_EQ(ReviseAbsenceCell(set, col, inputs).kind, AbsenceCellRevision::Kind::None) << col;
}

TEST(ManualAbsence, NeedsEveryInputAndOneEmployeeAndNormalisesTheAmount)
{
    // The two equal numbers at the end are positions. They must agree for the texts to count as
    // those of one employee, which the case with namePos 5 takes apart.
    const ManualAbsence who{QStringLiteral("0002"), QStringLiteral("李四"), QStringLiteral("早班"), 2, 2};
    const AbsenceInputs inputs{QStringLiteral("事假"), QStringLiteral("1.25"), QStringLiteral("请假条"),
                               QStringLiteral("王经理"), QStringLiteral("2031-07-01")};
    QStringList row;
    ASSERT_TRUE(BuildManualAbsence(who, inputs, row));
    // The sequence cell stays empty. Row() would name the employee 员工0002, so that text is swapped
    // for the name given. The amount is normalised by its class: 1.25 days become 1.3.
    EXPECT_EQ(row, Row(QString(), "0002", "早班", "事假", "1.3", "请假条").replaceInStrings("员工0002", "李四"));
    AbsenceInputs late = inputs;
    late.leaveClass = QStringLiteral("迟到");
    late.amount = QStringLiteral("abc");
    ASSERT_TRUE(BuildManualAbsence(who, late, row));
    // Only an empty amount is refused. A text without a number passes and is held as zero, here
    // without a decimal because 迟到 counts minutes.
    EXPECT_EQ(row[5], QStringLiteral("0"));

    ManualAbsence apart = who;
    apart.namePos = 5;
    EXPECT_FALSE(BuildManualAbsence(apart, inputs, row));
    for (int field = 0; field < 6; ++field) {
        // Fresh copies in each round, so exactly one of the six texts is empty at a time and a
        // refusal can be put down to that one.
        ManualAbsence w = who;
        AbsenceInputs in = inputs;
        QString* texts[] = {&w.number, &w.name, &w.shift, &in.leaveClass, &in.amount, &in.note};
        texts[field]->clear();
        EXPECT_FALSE(BuildManualAbsence(w, in, row)) << field;
    }
}
