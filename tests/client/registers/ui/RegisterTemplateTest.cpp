// The receivables and room-repair registers over the in-memory store: the
// two-phase add, the free key, failed stores, the number check, settling,
// the delete rule after a reopening, the archive and the history query, and
// the menu's registration.
#include "client/common/rules/SettledWrite.h"
#include "client/core/LoginState.h"
#include "client/common/ui/GridSort.h"
#include "client/core/MenuCatalogue.h"
#include "client/registers/ui/Register.h"
#include "client/shell/WindowRegistry.h"
#include "tests/client/registers/ui/RegisterTestSupport.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/KeyboardInput.h"

#include <QApplication>
#include <QTimer>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::RecordingMessageSink;
namespace cmd = tavo::protocol::cmd;
namespace arg = tavo::protocol::arg;

namespace {

// An error answer in the protocol's ERROR wrapper. Tests script it for writes and for reads alike,
// since the window must treat both as a failure.
const QString kRefused = QStringLiteral("<ERROR>\r\n记录保存错误！\r\n</ERROR>\r\n");

// Builds the body of a stored record; the key is not part of it. The amount is fixed at 100.00,
// which later checks rely on to see that a record is untouched.
QString Receivable(const QString& due, const QString& unit, const QString& person, const QString& result = {})
{
    QString record = "<金额>100.00</金额><目前状态>未收</目前状态><收款原因>房费</收款原因><应收日期>" + due +
                     "</应收日期><应收单位>" + unit + "</应收单位><应收人>" + person + "</应收人>";
    // A settled record differs from an open one by these three elements. The collection date is
    // the same for every key, so a test can tell it apart from the date in the number.
    if (!result.isEmpty())
        record += "<收款结果>" + result + "</收款结果><收款日期>2027-02-03</收款日期><收款人>" + person + "</收款人>";
    return record;
}

// Storing takes two presses of Add. The helper makes the first one and fills the boxes, so a test
// that uses it still has to press Add once more.
class ReceivablesTest : public RegisterWindowTest {
protected:
    // The first press prepares; the fields of a valid entry follow.
    void prepareValidEntry(const QString& amount = QStringLiteral("250.5元"))
    {
        // This press has to come before the fields are filled: it proposes the number, the
        // operator and the due date, and a later press then takes the entry as it stands in the
        // boxes.
        press(ButtonRole::Add);
        // The default amount carries a unit and a single decimal on purpose: 250.5元 has to end up
        // in the store as 250.50.
        line("Je")->setText(amount);
        combo("Yskyy")->setEditText(QStringLiteral("房费"));
        combo("Mqzt")->setEditText(QStringLiteral("未收"));
    }
};

TEST_F(ReceivablesTest, TheFirstAddProposesAnEntryAndWritesNothing)
{
    open(ReceivablesMember());
    EXPECT_EQ(window->objectName(), "frmYsk");
    EXPECT_EQ(window->windowTitle(), "应收款管理");
    EXPECT_EQ(window->Grid()->objectName(), "YskQd");
    EXPECT_EQ(line("Jsr")->text(), "张三");
    EXPECT_EQ(line("Jbdw")->text(), "前厅部");
    EXPECT_TRUE(line("Jsr")->isReadOnly());
    EXPECT_TRUE(line("Jbdw")->isReadOnly());
    // The two entries of the category 收款原因 that SetUp stores, with no blank line added to them.
    EXPECT_EQ(combo("Yskyy")->count(), 2);
    // Opening the window reads from the store. Those requests are dropped here so that the check
    // at the end covers the press alone.
    store.clearRequests();

    press(ButtonRole::Add);
    // The number is the clock's time as yyMMddhhmmss: 2027-01-30 09:30:00 gives 270130093000.
    EXPECT_EQ(window->NumberBox()->text(), "270130093000");
    EXPECT_EQ(line("Ysr")->text(), "张三");
    EXPECT_EQ(line("Skr")->text(), "张三");
    EXPECT_EQ(line("Ysdw")->text(), "前厅部");
    EXPECT_EQ(date("Ysrq")->date(), QDate(2027, 1, 30));
    // Not even a read is sent: whether the number is free is looked up only when the entry is
    // stored.
    EXPECT_TRUE(store.requests().isEmpty());
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(ReceivablesTest, TheSecondAddStoresTheAmountWithTwoDecimalsAndLeavesTheEntryOpen)
{
    open(ReceivablesMember());
    prepareValidEntry();
    press(ButtonRole::Add);
    // The streamed text is evaluated only when the assertion fails, that is when the list has a
    // first call to show.
    ASSERT_TRUE(sink.calls.isEmpty()) << sink.calls.first().text.toStdString();
    EXPECT_EQ(keys(), QStringList({"270130093000"}));
    EXPECT_EQ(stored(kReceivablesDb, kReceivablesItem, "270130093000", "金额"), "250.50");
    EXPECT_EQ(stored(kReceivablesDb, kReceivablesItem, "270130093000", "应收人"), "张三");
    EXPECT_EQ(stored(kReceivablesDb, kReceivablesItem, "270130093000", "应收日期"), "2027-01-30");
    EXPECT_EQ(stored(kReceivablesDb, kReceivablesItem, "270130093000", "收款结果"), "");
    EXPECT_EQ(stored(kReceivablesDb, kReceivablesItem, "270130093000", "收款人"), "");

    // The key is listed now: the next press prepares the next entry.
    clock.advanceMs(60000);
    const int before = writes();
    press(ButtonRole::Add);
    // One minute on, the stamp moves from 09:30:00 to 09:31:00 and the proposal with it.
    EXPECT_EQ(window->NumberBox()->text(), "270130093100");
    EXPECT_EQ(writes(), before);
}

// An entry stored with a result takes the collection date and the collector from the boxes.
// Settling an existing entry does not: it stores the current day and the operator.
TEST_F(ReceivablesTest, AResultChosenBeforeStoringStoresTheEntrySettled)
{
    open(ReceivablesMember());
    // A negative amount is accepted and gets its two decimals like any other: -20 becomes -20.00.
    prepareValidEntry(QStringLiteral("-20"));
    combo("Skjg")->setEditText(QStringLiteral("已收"));
    date("Skrq")->setDate(QDate(2027, 2, 3));
    line("Skr")->setText(QStringLiteral("王五"));
    press(ButtonRole::Add);
    EXPECT_EQ(stored(kReceivablesDb, kReceivablesItem, "270130093000", "金额"), "-20.00");
    EXPECT_EQ(stored(kReceivablesDb, kReceivablesItem, "270130093000", "收款结果"), "已收");
    EXPECT_EQ(stored(kReceivablesDb, kReceivablesItem, "270130093000", "收款日期"), "2027-02-03");
    EXPECT_EQ(stored(kReceivablesDb, kReceivablesItem, "270130093000", "收款人"), "王五");
}

TEST_F(ReceivablesTest, AHeldKeyIsReplacedByALaterStampAndTheHeldRecordStays)
{
    const QString held = Receivable("2027-01-30", "客房部", "李四");
    open(ReceivablesMember());
    prepareValidEntry();
    // Another desk stored the proposed key meanwhile.
    store.putItem(kReceivablesDb, kReceivablesItem, {{"270130093000", held}});
    // The whole record text is kept, so that the last check notices a change to any element and
    // not just to the amount.
    const std::optional<QString> before = store.record(kReceivablesDb, kReceivablesItem, "270130093000");
    press(ButtonRole::Add);
    // Only the new entry is listed. The record of the other desk was stored after the window had
    // loaded its list, and the add does not bring it in.
    ASSERT_EQ(keys().size(), 1);
    const QString key = keys().first();
    // Keys have twelve digits each, so comparing them as text orders them by time.
    EXPECT_GT(key, QString("270130093000"));
    // The fixture's delay moves the fixed clock as well as counting the wait. Without that the
    // stamp would stay at 09:30:00 and no later key could be found.
    EXPECT_GE(waited, 500);
    EXPECT_EQ(window->NumberBox()->text(), key);
    EXPECT_EQ(stored(kReceivablesDb, kReceivablesItem, key, "金额"), "250.50");
    EXPECT_EQ(store.record(kReceivablesDb, kReceivablesItem, "270130093000"), before);
}

TEST_F(ReceivablesTest, AStoreRefusedTwiceLeavesNoRowAndTheNextAddStoresTheSameFields)
{
    open(ReceivablesMember());
    prepareValidEntry();
    // Both refusals are used up by the first press, which tries the write again before it gives
    // up. The next press meets a store that answers normally.
    store.scriptReply(cmd::kSetRecord, kRefused, 2);
    press(ButtonRole::Add);
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "应收款保存失败?");
    EXPECT_EQ(sink.calls[0].title, "意外错误");
    EXPECT_FALSE(keys().contains("270130093000"));
    // A scripted reply stands in for the command, so the refused record never reached the store.
    EXPECT_EQ(stored(kReceivablesDb, kReceivablesItem, "270130093000", "金额"), "<none>");
    // The box keeps the number. As it is not listed, the next press stores under it instead of
    // preparing a new entry.
    EXPECT_EQ(window->NumberBox()->text(), "270130093000");

    sink.calls.clear();
    press(ButtonRole::Add);
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(keys(), QStringList({"270130093000"}));
    EXPECT_EQ(stored(kReceivablesDb, kReceivablesItem, "270130093000", "金额"), "250.50");
}

// The entry stored, its answer lost and every read that judges it refused:
// told unconfirmed and not listed; the next add of the same entry finds it
// stored under the number the box kept, lists and tells it, and asks before
// a second entry equal to it is stored: the clerk's 否 leaves one entry,
// never a second under a later stamp.
TEST_F(ReceivablesTest, AStoreThatCouldNotBeConfirmedIsFoundByTheNextAddWhichAsks)
{
    // The settings are reached by reference and outlast the test, so a copy is kept and written
    // back at the end.
    const SettleTiming timing = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    open(ReceivablesMember());
    prepareValidEntry();
    // Here the store carries out the write and only the answer is replaced: the record exists
    // although the window is told it was refused.
    store.scriptReplyAfterServing(cmd::kSetRecord, kRefused);
    const int before = store.requestCount(cmd::kSetRecord);
    // As many refusals as the settings allow reads, so that every read that could settle the
    // matter fails and the outcome stays open.
    int refused = WriteSettleTiming().reads;
    store.interceptor = [&](const FakeRvlStore::Request&) -> std::optional<QString> {
        // Reads made before the write, such as the check that the number is free, pass untouched.
        // Once the counter is at zero the requests are served again, which lets the second press
        // find the record.
        if (store.requestCount(cmd::kSetRecord) > before && refused > 0) {
            --refused;
            return kRefused;
        }
        return std::nullopt;
    };
    press(ButtonRole::Add);
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, kSaveUnconfirmedNoted);
    // An unconfirmed entry must not look stored, so it gets no row yet.
    EXPECT_EQ(keys(), QStringList());
    EXPECT_EQ(window->NumberBox()->text(), "270130093000");

    sink.calls.clear();
    clock.advanceMs(60000);
    press(ButtonRole::Add);
    // The question names the number of the first attempt although the clock has moved on by a
    // minute, and the operator now logged in.
    const QString question = QStringLiteral("上次未确认的应收款单号270130093000已经保存（操作员：%1）。本次是否另记一笔？")
                                 .arg(CurrentLogin().UserName());
    // The order matters: first the news that the earlier entry was found, then the question, then
    // the notice that this press stored nothing.
    EXPECT_EQ(sink.messageTexts(), (QStringList{KeptSaveFoundText(QStringLiteral("应收款单号270130093000")), question,
                                                QStringLiteral("本次没有保存")}));
    // The question has to offer 否 as its default, so that an unthinking Enter does not create a
    // second entry.
    EXPECT_EQ(sink.noByDefaultTexts(), QStringList{question});
    EXPECT_EQ(keys(), QStringList({"270130093000"}));
    EXPECT_EQ(stored(kReceivablesDb, kReceivablesItem, "270130093000", "金额"), "250.50");
    // The first press sent the one write; the second sent none.
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), before + 1);
    WriteSettleTiming() = timing;
}

// A read that fails says nothing about whether the number is free. Taking it for free could
// overwrite another desk's record, so the add stops before any write.
TEST_F(ReceivablesTest, AKeyReadThatTimesOutWritesNothing)
{
    open(ReceivablesMember());
    prepareValidEntry();
    store.clearRequests();
    store.scriptReply(cmd::kReadRecord, QStringLiteral("<ERROR>命令响应超时</ERROR>"));
    press(ButtonRole::Add);
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "应收款保存失败?");
    EXPECT_EQ(writes(), 0);
    // Counted apart because writes() does not include the creation of an item.
    EXPECT_EQ(store.requestCount(cmd::kCreateItem), 0);
    // Joined so that a grid without rows and a grid with one blank row both pass.
    EXPECT_TRUE(keys().join("").isEmpty());
    // No wait means that the failed read was not taken for a held key, which would have started
    // the search for a later stamp.
    EXPECT_EQ(waited, 0);
}

TEST_F(ReceivablesTest, ANumberThatIsNoKeyIsRefusedBeforeAnyRead)
{
    open(ReceivablesMember());
    prepareValidEntry();
    store.clearRequests();
    // The length is right and only the last character is wrong. QLineEdit does not validate text
    // set by setText(), so this gets past the box and reaches the check made on Add.
    window->NumberBox()->setText(QStringLiteral("27013012000A"));
    press(ButtonRole::Add);
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "编号格式错误");
    EXPECT_EQ(sink.calls[0].title, "缺少参数");
    EXPECT_TRUE(store.requests().isEmpty());
    // The box itself takes twelve digits at most.
    QString typed = QStringLiteral("27013012000A");
    int pos = 0;
    // validate() takes its text and position by non-const reference, hence the two variables.
    EXPECT_NE(window->NumberBox()->validator()->validate(typed, pos), QValidator::Acceptable);
}

// Settling ignores the date and the collector in the boxes. The picker is set to 2027-01-01 and
// the collector cleared, yet the record gets 2027-02-04 and 张三, the clock's day and the logged-in
// operator.
TEST_F(ReceivablesTest, SettlingStoresTodayAndTheOperatorWhateverThePickerShows)
{
    open(ReceivablesMember());
    prepareValidEntry();
    press(ButtonRole::Add);
    clock.set(QDateTime(QDate(2027, 2, 4), QTime(8, 0)));

    // Without a result: the member's message, nothing written.
    const int before = writes();
    // The entry just stored is still the one shown, so it is the one to be settled.
    press(ButtonRole::Settle);
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "收款结果没有确定,不能完成收款!");
    EXPECT_EQ(sink.calls[0].title, "操作错误");
    EXPECT_EQ(writes(), before);

    combo("Skjg")->setEditText(QStringLiteral("已收"));
    date("Skrq")->setDate(QDate(2027, 1, 1));
    line("Skr")->clear();
    press(ButtonRole::Settle);
    EXPECT_EQ(stored(kReceivablesDb, kReceivablesItem, "270130093000", "收款结果"), "已收");
    EXPECT_EQ(stored(kReceivablesDb, kReceivablesItem, "270130093000", "收款日期"), "2027-02-04");
    EXPECT_EQ(stored(kReceivablesDb, kReceivablesItem, "270130093000", "收款人"), "张三");
    // The picker follows what was stored, so the window does not go on showing the earlier date.
    EXPECT_EQ(date("Skrq")->date(), QDate(2027, 2, 4));
    // Column 7 holds the result; the grid row is updated in place along with the record.
    EXPECT_EQ(window->Grid()->TextMatrix(1, 7), "已收");
}

// The records are put into the store before the window opens, so the delete rule works on rows
// loaded from the server and not on entries added in the same session.
class DeleteAfterReopeningTest : public ReceivablesTest {
protected:
    // The server lists its records newest first.
    void reopenWith(const QList<QPair<QString, QString>>& records)
    {
        store.putItem(kReceivablesDb, kReceivablesItem, records);
        open(ReceivablesMember());
        // From here on the request list holds only what the test itself causes, so a test can
        // claim that nothing was sent.
        store.clearRequests();
    }
};

TEST_F(DeleteAfterReopeningTest, TodaysOwnNewestEntryAtTheTopIsDeletedAndCanBeStoredAgain)
{
    // The due date, 2027-02-10, is not today; the number, 270130, is. Deletion goes by the day in
    // the number.
    reopenWith({{"270130100000", Receivable("2027-02-10", "前厅部", "张三")},
                {"270129090000", Receivable("2027-01-29", "前厅部", "张三")}});
    ASSERT_EQ(keys(), QStringList({"270130100000", "270129090000"}));
    window->Grid()->SetRow(1);
    press(ButtonRole::Delete);
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(stored(kReceivablesDb, kReceivablesItem, "270130100000", "金额"), "<none>");
    EXPECT_EQ(keys(), QStringList({"270129090000"}));
    // The boxes keep the deleted entry, so that it can be corrected and stored again.
    EXPECT_EQ(window->NumberBox()->text(), "270130100000");
    EXPECT_EQ(line("Je")->text(), "100.00");
    EXPECT_EQ(date("Ysrq")->date(), QDate(2027, 2, 10));

    line("Je")->setText(QStringLiteral("120"));
    // One press is enough: the box holds a valid number that is no longer listed, which is the
    // state a preparing press would have produced.
    press(ButtonRole::Add);
    EXPECT_EQ(stored(kReceivablesDb, kReceivablesItem, "270130100000", "金额"), "120.00");
    // A new row is appended at the bottom, while a reload would list the newest first. The newest
    // entry is therefore not tied to either end of the grid.
    EXPECT_EQ(keys(), QStringList({"270129090000", "270130100000"}));
}

TEST_F(DeleteAfterReopeningTest, AnotherRowSelectedDoesNothing)
{
    reopenWith({{"270130100000", Receivable("2027-01-30", "前厅部", "张三")},
                {"270130090000", Receivable("2027-01-30", "前厅部", "张三")}});
    window->Grid()->SetRow(2);  // the last row, but not the newest entry
    press(ButtonRole::Delete);
    EXPECT_TRUE(sink.calls.isEmpty());
    // The press is dropped silently, before the store is asked anything.
    EXPECT_TRUE(store.requests().isEmpty());
    EXPECT_EQ(keys().size(), 2);
}

TEST_F(DeleteAfterReopeningTest, YesterdaysOrAnotherOperatorsNewestEntryIsRefused)
{
    // One case for each way the rule can fail: the operator's own entry from 23:59:00 the day
    // before, an entry of today by another person, and one by a namesake in another unit.
    // Ownership needs person and unit to match. The day has a message of its own; the two
    // ownership cases share theirs.
    const struct {
        const char* key;
        const char16_t* unit;
        const char16_t* person;
        const char16_t* message;
    } cases[] = {
        {"270129235900", u"前厅部", u"张三",
         u"为了防止误操作，系统只能删除当天增加的信息，而且从后往前删，以前的应收款请用应收款中的取消、中止等方法完成！"},
        {"270130100000", u"前厅部", u"李四",
         u"为了防止误操作，系统只允许删除本人添加当天增加的应收款信息，而且从后往前删，"
         u"以前的或别人应收款请用应收款中的取消、中止等方法完成！"},
        {"270130100000", u"客房部", u"张三",
         u"为了防止误操作，系统只允许删除本人添加当天增加的应收款信息，而且从后往前删，"
         u"以前的或别人应收款请用应收款中的取消、中止等方法完成！"},
    };
    for (const auto& c : cases) {
        // The second and third case use the same key, so the record of the case before has to go
        // first.
        store.removeDatabase(kReceivablesDb);
        sink.calls.clear();
        // Today's due date does not make yesterday's entry today's.
        reopenWith({{c.key, Receivable("2027-01-30", QString::fromUtf16(c.unit), QString::fromUtf16(c.person))}});
        window->Grid()->SetRow(1);
        press(ButtonRole::Delete);
        ASSERT_EQ(sink.calls.size(), 1) << c.key;
        EXPECT_EQ(sink.calls[0].text, QString::fromUtf16(c.message));
        EXPECT_EQ(sink.calls[0].title, "操作禁止");
        EXPECT_EQ(store.requestCount(cmd::kDeleteRecord), 0);
        // The old window is closed before the next round removes the database and opens a new one.
        window.reset();
    }
}

TEST_F(DeleteAfterReopeningTest, DeletingTheOnlyEntryEmptiesItsRowAndTheNextAddReusesIt)
{
    reopenWith({{"270130100000", Receivable("2027-01-30", "前厅部", "张三")}});
    window->Grid()->SetRow(1);
    press(ButtonRole::Delete);
    // One caption row and one blank row: deleting the last entry empties its row instead of
    // removing it.
    EXPECT_EQ(window->Grid()->Rows(), 2);
    EXPECT_EQ(keys(), QStringList({""}));
    // The box still shows the deleted number, so this single press stores.
    press(ButtonRole::Add);
    // The blank row is filled. Appending would have given three rows and left a gap above the
    // entry.
    EXPECT_EQ(window->Grid()->Rows(), 2);
    EXPECT_EQ(keys(), QStringList({"270130100000"}));
}

// What a new entry proposes (the number, the operator) is typed over after a
// click; the fields of a row loaded for revision, and of the entry just
// stored, take a click where it lands.
TEST_F(DeleteAfterReopeningTest, AProposalIsTypedOverAfterAClickARowLoadedForRevisionIsNot)
{
    reopenWith({{"270129090000", Receivable("2027-01-29", "前厅部", "李四")}});
    // Focus and typed keys only reach an active window, and the rest of the test depends on both.
    ASSERT_TRUE(ShowActive(window.get()));
    QLineEdit* person = line("Ysr");
    QLineEdit* amount = line("Je");
    // Three pixels inside the right edge lies beyond these short texts, so the click puts the
    // cursor at their end and typing appends, unless the box selects its text on the click.
    const auto clickAtEnd = [](QLineEdit* box) { WindowClick(box, QPoint(box->width() - 3, box->height() / 2)); };
    const auto clickAndType = [&](QLineEdit* box, const QString& text) {
        // The focus is first moved to the other box, so that the click itself brings it in. A
        // failed assertion here leaves the lambda only, not the test.
        ASSERT_TRUE(FocusOn(amount == box ? person : amount));
        clickAtEnd(box);
        WindowType(text, window.get());
    };

    // A row clicked: its fields are its own.
    ClickCell(*window->Grid(), 1, 1);
    // The baseline for a loaded row: typing 四 after 李四 gives 李四四.
    ASSERT_EQ(person->text(), "李四");
    clickAndType(person, QStringLiteral("四"));
    EXPECT_EQ(person->text(), "李四四");

    // 增加 proposes a new entry: its operator is typed over.
    window->NumberBox()->clear();
    // With the number box cleared there is no entry to store, so this press prepares one.
    press(ButtonRole::Add);
    ASSERT_EQ(person->text(), "张三");
    clickAndType(person, QStringLiteral("王五"));
    EXPECT_EQ(person->text(), "王五");
    clickAndType(amount, QStringLiteral("80"));
    combo("Yskyy")->setEditText(QStringLiteral("房费"));
    combo("Mqzt")->setEditText(QStringLiteral("未收"));
    press(ButtonRole::Add);
    // The typed name replaced the proposal in the record too, not just on the screen.
    ASSERT_EQ(stored(kReceivablesDb, kReceivablesItem, "270130093000", "应收人"), "王五");

    // The entry stored stays shown as its row: its fields are its own.
    clickAndType(person, QStringLiteral("六"));
    EXPECT_EQ(person->text(), "王五六");
    // The next entry proposes the operator again, reading as before or not.
    person->setText(QStringLiteral("张三"));
    // The box already reads 张三, so the coming proposal does not change its text. It must still
    // count as a proposal, which a mere reaction to changed text would miss.
    clock.advanceMs(60000);
    press(ButtonRole::Add);
    clickAndType(person, QStringLiteral("赵六"));
    EXPECT_EQ(person->text(), "赵六");
}

TEST_F(DeleteAfterReopeningTest, AClickOnARowShowsItAndAClickOnACaptionSorts)
{
    reopenWith({{"270130100000", Receivable("2027-02-10", "前厅部", "张三")},
                {"270129090000", "<金额>7.5</金额><应收日期>不是日期</应收日期><应收人>李四</应收人>"}});
    // A date that neither record has, so that a picker left alone can be told from one that was
    // set.
    date("Ysrq")->setDate(QDate(2027, 3, 1));
    ClickCell(*window->Grid(), 2, 1);
    EXPECT_EQ(window->NumberBox()->text(), "270129090000");
    // The stored 7.5 is shown with two decimals, as an amount typed in would be stored.
    EXPECT_EQ(line("Je")->text(), "7.50");
    EXPECT_EQ(line("Ysr")->text(), "李四");
    // A cell that is no date leaves the picker alone.
    EXPECT_EQ(date("Ysrq")->date(), QDate(2027, 3, 1));

    // The last sort outlives a single window. It is cleared so that the first click on the caption
    // sorts upwards whatever ran before.
    LastGridSort() = {};
    ClickHeader(*window->Grid(), 0);
    EXPECT_EQ(keys(), QStringList({"270129090000", "270130100000"}));
    // Showing a row and sorting both work from the cells already loaded; nothing is read again.
    EXPECT_TRUE(store.requests().isEmpty());
}

// The description is plain data, so this test needs no window and no store.
TEST(RepairsRegister, DescribesItsOwnControls)
{
    const RegisterMember& m = RepairsMember();
    EXPECT_EQ(m.window, "frmWX");
    EXPECT_EQ(m.grid, "WxxxQd");
    QStringList controls;
    for (const RegisterColumn& c : m.columns)
        controls << c.control;
    // The order counts as well: it is the order of the member's columns, with the number first and
    // the result at index 7.
    EXPECT_EQ(controls, QStringList({"Wxdh", "Fh", "Mqzt", "Wxyy", "Bxrq", "Bxdw", "Bxr", "Wxjg", "Wxrq", "Wxr"}));
}

class RepairsTest : public RegisterWindowTest {};

// Four presses: the first prepares, the second stops at the missing reason, the third at the
// missing room, the fourth stores. At the second press reason and room are both missing, and only
// the reason is told.
TEST_F(RepairsTest, TheReasonIsAskedForBeforeTheRoomAndAnyRoomTextIsTaken)
{
    open(RepairsMember());
    EXPECT_EQ(window->windowTitle(), "客房维修计划");
    press(ButtonRole::Add);
    combo("Mqzt")->setEditText(QStringLiteral("停用"));
    press(ButtonRole::Add);
    combo("Wxyy")->setEditText(QStringLiteral("漏水"));
    press(ButtonRole::Add);
    // The room is free text; it need not be a number.
    line("Fh")->setText(QStringLiteral("A-3"));
    press(ButtonRole::Add);
    EXPECT_EQ(sink.messageTexts(), QStringList({"维修原因必须说明!", "维修房号必须说明!"}));
    EXPECT_EQ(sink.calls[0].title, "缺少参数");
    EXPECT_EQ(stored(kRepairsDb, kRepairsItem, "270130093000", "房间号"), "A-3");
    EXPECT_EQ(stored(kRepairsDb, kRepairsItem, "270130093000", "报修人"), "张三");
    EXPECT_EQ(stored(kRepairsDb, kRepairsItem, "270130093000", "报修单位"), "前厅部");
    EXPECT_EQ(line("Fh")->text(), "A-3");
}

class ArchiveTest : public ReceivablesTest {};

// The month comes from the number: 270130093000 goes to yskzl\27\2701.RVL. Both settled records
// carry the collection date 2027-02-03, so that date cannot have chosen January. Any result counts
// as settled, 坏账 as well as 已收.
TEST_F(ArchiveTest, SettledEntriesMoveIntoTheirMonthsAndOpenOnesStay)
{
    store.putItem(kReceivablesDb, kReceivablesItem,
                  {{"270203120000", Receivable("2027-02-03", "前厅部", "张三")},
                   {"270202110000", Receivable("2027-02-02", "前厅部", "张三", "已收")},
                   {"270130093000", Receivable("2027-01-30", "前厅部", "张三", "坏账")}});
    open(ReceivablesMember());
    press(ButtonRole::Range);
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(keys(), QStringList({"270203120000"}));
    EXPECT_EQ(stored("yskzl\\27\\2701.RVL", kReceivablesItem, "270130093000", "收款结果"), "坏账");
    EXPECT_EQ(stored("yskzl\\27\\2702.RVL", kReceivablesItem, "270202110000", "收款结果"), "已收");
    // A move is complete only when the record has also left the current database.
    EXPECT_EQ(stored(kReceivablesDb, kReceivablesItem, "270130093000", "金额"), "<none>");
    EXPECT_EQ(stored(kReceivablesDb, kReceivablesItem, "270202110000", "金额"), "<none>");
    EXPECT_EQ(stored(kReceivablesDb, kReceivablesItem, "270203120000", "金额"), "100.00");
}

// A failed move keeps the row and is told once, so that the operator runs
// the archive again rather than taking it for done.
TEST_F(ArchiveTest, TheOnlyEntryIsEmptiedAndAFailedMoveKeepsTheRowAndIsTold)
{
    store.putItem(kReceivablesDb, kReceivablesItem, {{"270130093000", Receivable("2027-01-30", "前厅部", "张三", "已收")}});
    open(ReceivablesMember());
    // The write is refused twice because a single refusal is made good by the retry; for the read
    // one refusal is enough.
    for (const auto& [command, times] : {std::pair{cmd::kSetRecord, 2}, std::pair{cmd::kReadRecord, 1}}) {
        SCOPED_TRACE(command.toStdString());
        sink.calls.clear();
        store.scriptReply(command, kRefused, times);
        press(ButtonRole::Range);
        EXPECT_EQ(keys(), QStringList({"270130093000"}));
        ASSERT_EQ(sink.calls.size(), 1);
        EXPECT_EQ(sink.calls[0].text, "应收款数据库存取错误!");
        EXPECT_EQ(sink.calls[0].title, "意外错误");
        // The record stays in the current database after each failure, so the second round and the
        // last run start from the same state.
        EXPECT_EQ(stored(kReceivablesDb, kReceivablesItem, "270130093000", "金额"), "100.00");
    }
    sink.calls.clear();
    // No scripted refusals are left, so the repeated run completes the move and leaves the one
    // blank row.
    press(ButtonRole::Range);
    EXPECT_EQ(window->Grid()->Rows(), 2);
    EXPECT_EQ(keys(), QStringList({""}));
    EXPECT_TRUE(sink.calls.isEmpty());
}

// The history query runs through modal windows that block the caller. The tests therefore steer it
// from timers and keep what the windows showed in members, to be checked after they have closed.
class HistoryTest : public ReceivablesTest {
protected:
    // Files a settled record under the month of its key, as the archive does: 270120100000 goes to
    // yskzl\27\2701.RVL.
    void archive(const QString& key)
    {
        store.putItem("yskzl\\" + key.left(2) + "\\" + key.left(4) + ".RVL", kReceivablesItem,
                      {{key, Receivable("2027-01-30", "前厅部", "张三", "已收")}});
    }
    // Runs the query over the dates (an invalid start: the operator cancels);
    // the result window is read and closed.
    void run(const QDate& start, const QDate& end)
    {
        // Queued before the query opens, because HistCmd_Click() returns only after its windows
        // have closed. The timer fires inside the query's own event loop.
        QTimer::singleShot(0, [&] {
            CmnQuery& query = CmnQuery::Instance();
            caption = query.windowTitle();
            if (!start.isValid()) {
                query.close();
                return;
            }
            query.StDay()->setDate(start);
            query.EndDay()->setDate(end);
            // The reason that every record built by Receivable() carries, so the condition
            // excludes none of them.
            query.BxTj()->setEditText("房费");
            query.Search_cmd_Click();
        });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // While the query itself is the modal window the cast gives null and the tick does
            // nothing; the poll goes on until the result window is up.
            auto* shown = qobject_cast<CmnGrd*>(QApplication::activeModalWidget());
            if (!shown)
                return;
            resultCaption = shown->windowTitle();
            // Read before closing, since the result window is unloaded once it is closed.
            hits = Column(*shown->Grd(), 0);
            shown->close();
        });
        poll.start(5);
        window->HistCmd_Click();
    }
    // The databases searched, in the order of the requests. A month searched twice would appear
    // twice.
    QStringList searched() const
    {
        QStringList names;
        for (const FakeRvlStore::Request& request : store.requests())
            if (request.command == cmd::kFindRecords || request.command == cmd::kFieldQuery)
                names << request.arg(arg::kDatabase);
        return names;
    }
    QString caption, resultCaption;
    QStringList hits;
};

TEST_F(HistoryTest, EachMonthOfThePeriodIsSearchedOnce)
{
    for (const char* key : {"261231100000", "270120100000", "270205100000", "270301100000"})
        archive(QString::fromLatin1(key));
    open(ReceivablesMember());
    store.clearRequests();
    // The two hits lie on the first and the last day of the period, so both ends are included. The
    // databases of 2612 and 2703 exist but must not be opened.
    run(QDate(2027, 1, 20), QDate(2027, 2, 5));
    EXPECT_EQ(caption, "请输入应收款信息历史资料查询组合条件");
    EXPECT_EQ(resultCaption, "应收款信息清单");
    // The query spells the ending in lower case while archive() stored it in capitals; the hits
    // show that the store matches names regardless of case.
    EXPECT_EQ(searched(), QStringList({"yskzl\\27\\2701.rvl", "yskzl\\27\\2702.rvl"}));
    EXPECT_EQ(hits, QStringList({"270120100000", "270205100000"}));
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_FALSE(CmnGrd::Loaded());
}

TEST_F(HistoryTest, AStopShowsTheRowsFoundSoFar)
{
    archive("270120100000");
    archive("270205100000");
    open(ReceivablesMember());
    store.clearRequests();
    // The operator stops as soon as the first row shows.
    store.onYield = [] {
        // More than one row means a hit below the caption. The tag keeps the hook from pressing
        // Stop again while the search winds down.
        if (CmnGrd::Loaded() && CmnGrd::Instance().Grd()->Rows() > 1 && CmnGrd::Instance().Timer1Tag() != "Abort")
            CmnGrd::Instance().CmdStop_Click();
    };
    run(QDate(2027, 1, 1), QDate(2027, 2, 28));
    store.onYield = nullptr;
    EXPECT_EQ(hits, QStringList({"270120100000"}));
    // February is never asked for: the stop takes effect between the months, and the row already
    // found is still shown.
    EXPECT_EQ(searched(), QStringList({"yskzl\\27\\2701.rvl"}));
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(HistoryTest, NothingFoundSaysSoAndCancellingShowsNothing)
{
    open(ReceivablesMember());
    run(QDate(2027, 1, 1), QDate(2027, 2, 1));
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "没有找到满足条件的信息！");
    EXPECT_EQ(sink.calls[0].title, "重新查询");
    EXPECT_TRUE(hits.isEmpty());

    sink.calls.clear();
    // There is now something to find, so the silence that follows comes from cancelling and not
    // from an empty archive.
    archive("270120100000");
    run(QDate(), QDate());
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_TRUE(resultCaption.isEmpty());
}

TEST_F(ReceivablesTest, TheListIsSavedAsTextAndPrintedUnderItsTitle)
{
    store.putItem(kReceivablesDb, kReceivablesItem, {{"270130093000", Receivable("2027-01-30", "前厅部", "张三")}});
    open(ReceivablesMember());
    // An empty optional answers the file name prompt as a cancel, so the test goes as far as the
    // prompt and its wording.
    sink.inputs = {std::optional<QString>()};
    press(ButtonRole::File);
    ASSERT_EQ(sink.of(RecordingMessageSink::Kind::Input).size(), 1);
    EXPECT_EQ(sink.of(RecordingMessageSink::Kind::Input).first().text, "应收款信息清单的存放文件名：");

    QString printed;
    QTimer poll;
    // Printing opens the list in a modal window and blocks, so it is read and closed from a timer,
    // as the history tests do.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* shown = qobject_cast<CmnGrd*>(QApplication::activeModalWidget())) {
            printed = shown->windowTitle() + ":" + shown->Grd()->TextMatrix(1, 0);
            shown->close();
        }
    });
    poll.start(5);
    press(ButtonRole::Print);
    EXPECT_EQ(printed, "应收款信息清单:270130093000");
}

// The target of the menu entry ties three things together: it is the key in the registry, the name
// to load by, and the object name of the window that opens.
TEST_F(RegisterWindowTest, TheMenuOpensTheThreeRegisters)
{
    WindowRegistry registry;
    RegisterRegisters(registry);
    for (const char16_t* label : {u"应收管理", u"客房维护", u"失物招领"}) {
        const MenuFunction* button = MenuCatalogue::FindByLabel(QString::fromUtf16(label));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(registry.has(button->target)) << button->target.toStdString();
        // Loaded without a parent, so the test owns the window and deletes it below.
        QWidget* opened = registry.load(button->target, nullptr);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->objectName(), button->target);
        EXPECT_NE(qobject_cast<RegisterTemplate*>(opened), nullptr);
        delete opened;
    }
}

}  // namespace
