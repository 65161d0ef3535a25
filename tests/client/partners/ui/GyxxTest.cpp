// The supply-information windows over the in-memory store: numbering and
// saving the card, the recent list, the month-by-month query and the print.
#include "client/common/rules/RecentList.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/partners/rules/SupplyInfo.h"
#include "client/partners/ui/Gyxxmain.h"
#include "client/partners/ui/Gyxxxx.h"
#include "client/partners/ui/Register.h"
#include "client/shell/WindowRegistry.h"
#include "client/widgets/FlexGrid.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/client/partners/ui/PartnersTestSupport.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/GridTestSupport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>
#include <memory>

using namespace hostra;
using namespace hostra::test;
namespace cmd = tavo::protocol::cmd;

namespace {

// The path comes from an entry's number: 2709141005 begins with 2709, so the entry lives in folder
// 27, database 2709. Tests that use another month have to name its database themselves.
const QString kSept = QStringLiteral("Gyxx\\27\\2709.RVL");
const QString kItem = QStringLiteral("供应信息记录");
// An error reply in place of a record. Tests hand it to the fake store to act out a command that
// got no answer, which the windows must tell apart from a record that does not exist.
const QString kTimeout = QStringLiteral("<ERROR>命令响应超时</ERROR>");
const QString kAdjusted = QStringLiteral("供应信息编号已经调整为：");
const QString kSaved = QStringLiteral("记录保存成功！");

// Only the number and the name are given, so the other fields of such an entry are absent rather
// than empty.
QString Entry(const QString& key, const QString& name)
{
    return QStringLiteral("<供应信息编号>%1</供应信息编号>\r\n<名称>%2</名称>").arg(key, name);
}

class GyxxTest : public ::testing::Test {
protected:
    // The window goes first, while the store and the seams it works with are still alive.
    void TearDown() override { window.reset(); }

    void open() { window = std::make_unique<Gyxxmain>(); }
    // Prepares a new card at the clock's time, as the add button does.
    Gyxxxx& newCard(const QString& name)
    {
        // An empty record asks for a new card, which takes its number from the clock at this
        // moment. The mode tag is set afterwards by hand because the tests press save without
        // going through the main window's buttons.
        window->FillSupplyInfoCard(QString());
        Gyxxxx& card = window->Card();
        card.SetBcTag(Gyxxxx::kModeAdd);
        card.khmc()->setText(name);
        return card;
    }
    // The card is filled from the text passed in and not from the store, so a test can open an
    // entry whose stored copy it watches separately.
    Gyxxxx& openedCard(const QString& record)
    {
        window->FillSupplyInfoCard(record);
        Gyxxxx& card = window->Card();
        card.SetBcTag(Gyxxxx::kModeModify);
        return card;
    }
    QString stored(const QString& key, const QString& tag, const QString& db = kSept) const
    {
        const std::optional<QString> record = store.record(db, kItem, key);
        return record ? tavo::GetTagValue(*record, tag) : QStringLiteral("<none>");
    }
    // Moves the clock within the one test day. The seconds matter to the tests that stay inside a
    // minute or step just past it.
    void at(int hour, int minute, int second)
    {
        seams.clock.set(QDateTime(QDate(2027, 9, 14), QTime(hour, minute, second)));
    }
    QString recentDb() const { return RecentListDatabase(QStringLiteral("张三")); }

    // The order of declaration counts: the seams are built on the store, and the window needs
    // both, so it is declared last and destroyed first.
    FakeRvlStore store;
    // The clock starts at 10:05:40, hence the number 2709141005 on a card prepared before a test
    // moves it.
    PartnersSeams seams{store, QDateTime(QDate(2027, 9, 14), QTime(10, 5, 40))};
    std::unique_ptr<Gyxxmain> window;
};

}  // namespace

TEST_F(GyxxTest, TheMainWindowIsRegisteredAndListsFiftyLabelledRows)
{
    WindowRegistry registry;
    RegisterPartners(registry);
    EXPECT_TRUE(registry.has(QStringLiteral("Gyxxmain")));
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("供应信息管理"));
    // Fifty entry rows and the heading row make 51. The rows exist and carry their labels in
    // column 0 even while the list is empty.
    EXPECT_EQ(window->recentlist()->Rows(), 51);
    EXPECT_EQ(window->recentlist()->Cols(), 12);
    EXPECT_EQ(window->recentlist()->TextMatrix(50, 0), QStringLiteral("50"));
    EXPECT_EQ(window->recentlist()->TextMatrix(0, 11), QStringLiteral("供应信息"));
}

TEST_F(GyxxTest, ACardSavedInALaterMinuteTakesThatMinutesNumberAndSaysSo)
{
    open();
    Gyxxxx& card = newCard(QStringLiteral("甲商行"));
    // The number is year, month, day, hour and minute with two digits each: 27 09 14 10 05. The 40
    // seconds are dropped.
    EXPECT_EQ(card.xxbh()->text(), QStringLiteral("2709141005"));
    EXPECT_EQ(card.cjrq()->text(), QStringLiteral("2027-09-14"));
    // Only 22 seconds pass, but the minute changes, so the number shown at preparation is out of
    // date when save is pressed.
    at(10, 6, 2);
    card.bc_cmd_Click();

    // The order is part of the check: the clerk hears of the new number before he is told that the
    // card was saved.
    EXPECT_EQ(seams.sink.messageTexts(), QStringList({kAdjusted + QStringLiteral("2709141006"), kSaved}));
    EXPECT_EQ(card.xxbh()->text(), QStringLiteral("2709141006"));
    EXPECT_EQ(stored(QStringLiteral("2709141006"), QStringLiteral("名称")), QStringLiteral("甲商行"));
    // The number inside the record must follow the key under which it is stored, otherwise the
    // entry would name a different one when opened.
    EXPECT_EQ(stored(QStringLiteral("2709141006"), QStringLiteral("供应信息编号")), QStringLiteral("2709141006"));
    EXPECT_EQ(stored(QStringLiteral("2709141006"), QStringLiteral("建立日期")), QStringLiteral("2027-09-14"));
    EXPECT_EQ(stored(QStringLiteral("2709141006"), QStringLiteral("操作员")), QStringLiteral("张三"));
    // The number first shown was never written, so the adjustment leaves no second copy behind.
    EXPECT_EQ(stored(QStringLiteral("2709141005"), QStringLiteral("名称")), QStringLiteral("<none>"));
    // The saved entry heads the list.
    EXPECT_EQ(window->recentlist()->TextMatrix(1, 1), QStringLiteral("2709141006"));
    EXPECT_EQ(window->recentlist()->TextMatrix(1, 2), QStringLiteral("甲商行"));
}

TEST_F(GyxxTest, ACardSavedInTheMinuteItWasPreparedShowsNoNumberMessage)
{
    open();
    Gyxxxx& card = newCard(QStringLiteral("甲商行"));
    // Nineteen seconds later it is still 10:05, so the prepared number stands and the message
    // about an adjusted number must not appear.
    at(10, 5, 59);
    card.bc_cmd_Click();
    EXPECT_EQ(seams.sink.messageTexts(), QStringList({kSaved}));
    EXPECT_EQ(stored(QStringLiteral("2709141005"), QStringLiteral("名称")), QStringLiteral("甲商行"));
}

TEST_F(GyxxTest, TwoNewEntriesOfOneMinuteGetTwoNumbersAndTheFirstStays)
{
    open();
    // The clock is not moved in this test. This save takes 2709141005, and the next card is
    // prepared in the same minute.
    newCard(QStringLiteral("甲")).bc_cmd_Click();
    // The whole record text is kept, so that a change to any field of the first entry would show
    // and not just a changed name.
    const QString first = store.record(kSept, kItem, QStringLiteral("2709141005")).value_or(QString());
    seams.sink.calls.clear();

    Gyxxxx& card = newCard(QStringLiteral("乙"));
    card.bc_cmd_Click();
    // The minute's own number is taken, so the save goes on to the next free one, 2709141006,
    // although the clock still says 10:05.
    EXPECT_EQ(seams.sink.messageTexts(), QStringList({kAdjusted + QStringLiteral("2709141006"), kSaved}));
    EXPECT_EQ(store.record(kSept, kItem, QStringLiteral("2709141005")).value_or(QString()), first);
    EXPECT_EQ(stored(QStringLiteral("2709141006"), QStringLiteral("名称")), QStringLiteral("乙"));
    // The later save stands above the earlier one.
    EXPECT_EQ(Column(*window->recentlist(), 1).mid(0, 2), QStringList({"2709141006", "2709141005"}));
}

TEST_F(GyxxTest, AnEditedNumberInUseIsRefusedAndAFreeOneStoresACopy)
{
    const QString a = QStringLiteral("2709141005");
    const QString b = QStringLiteral("2709141010");
    store.putItem(kSept, kItem, {{a, Entry(a, QStringLiteral("甲"))}, {b, Entry(b, QStringLiteral("乙"))}});
    // Both texts are read back from the store, so the later comparisons are made with what it
    // really held before the card was saved.
    const QString storedA = store.record(kSept, kItem, a).value_or(QString());
    const QString storedB = store.record(kSept, kItem, b).value_or(QString());
    open();

    Gyxxxx& card = openedCard(Entry(a, QStringLiteral("甲")));
    // The card is shown so that its visibility means something below: it stays up after a refusal
    // and is hidden after a successful save.
    card.show();
    card.khmc()->setText(QStringLiteral("丙"));
    // The card was opened as entry a and now claims the number of entry b. Saving must neither
    // overwrite b nor touch a.
    card.xxbh()->setText(b);
    card.bc_cmd_Click();
    EXPECT_EQ(seams.sink.messageTexts(), QStringList({QStringLiteral("编号已经存在，不能保存")}));
    EXPECT_EQ(store.record(kSept, kItem, a).value_or(QString()), storedA);
    EXPECT_EQ(store.record(kSept, kItem, b).value_or(QString()), storedB);
    EXPECT_TRUE(card.isVisible());

    seams.sink.calls.clear();
    // A free number of another month: 2710010800 leads to database 2710. The number in the box
    // decides the database, not the one the entry was opened from.
    const QString c = QStringLiteral("2710010800");
    card.xxbh()->setText(c);
    card.bc_cmd_Click();
    EXPECT_EQ(seams.sink.messageTexts(), QStringList({kSaved}));
    EXPECT_EQ(stored(c, QStringLiteral("名称"), QStringLiteral("Gyxx\\27\\2710.RVL")), QStringLiteral("丙"));
    // The entry under the old number is unchanged, so saving under a new number adds a copy and
    // does not move the entry.
    EXPECT_EQ(store.record(kSept, kItem, a).value_or(QString()), storedA);
    EXPECT_FALSE(card.isVisible());
}

TEST_F(GyxxTest, ANumberThatIsNotTenDigitsIsRefusedBeforeAnyDatabaseIsNamed)
{
    open();
    Gyxxxx& card = openedCard(Entry(QStringLiteral("2709141005"), QStringLiteral("甲")));
    // Forgets what opening the window asked for, so the check at the end sees nothing but requests
    // caused by the saves.
    store.clearRequests();
    // Ten characters with letters among them, a text that looks like a path, and an empty box. The
    // first shows that the length alone is not enough.
    for (const QString& pasted : {QStringLiteral("27091410ab"), QStringLiteral("..\\..\\x"), QString()}) {
        seams.sink.calls.clear();
        // Setting the text passes by the key handling of the box, as a paste would, so the save
        // itself has to check the number.
        card.xxbh()->setText(pasted);
        card.bc_cmd_Click();
        EXPECT_EQ(seams.sink.messageTexts(), QStringList({QStringLiteral("编号格式错误")})) << pasted.toStdString();
    }
    // Part of the number becomes the database path, so the check has to come before the first
    // request and not merely before the write.
    EXPECT_TRUE(store.requests().isEmpty());
}

TEST_F(GyxxTest, AWriteRefusedTwiceKeepsTheCardOpenWithWhatWasTyped)
{
    open();
    Gyxxxx& card = newCard(QStringLiteral("甲商行"));
    card.Gyxx()->setPlainText(QStringLiteral("大米\n面粉"));
    card.show();
    // The write command is answered with the timeout text, so the save ends in the failure
    // message.
    store.scriptReply(cmd::kReplaceRecord, kTimeout, -1);
    card.bc_cmd_Click();
    EXPECT_EQ(seams.sink.messageTexts(), QStringList({QStringLiteral("记录保存失败！")}));
    EXPECT_TRUE(card.isVisible());
    EXPECT_TRUE(card.bc_cmd()->isEnabled());
    EXPECT_EQ(card.khmc()->text(), QStringLiteral("甲商行"));
    EXPECT_EQ(card.Gyxx()->toPlainText(), QStringLiteral("大米\n面粉"));
    // A card that was not saved must not enter the recent list, so the first row stays empty.
    EXPECT_EQ(window->recentlist()->TextMatrix(1, 1), QString());
    card.hide();
}

// Keys are sent straight to the box, so the result does not depend on which window the desktop has
// made active.
TEST_F(GyxxTest, TheNumberBoxTakesDigitsOnlyAndEscEmptiesIt)
{
    open();
    Gyxxxx& card = newCard(QString());
    card.xxbh()->clear();
    card.xxbh()->setFocus();
    const auto type = [&](int key, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(card.xxbh(), &press);
    };
    // Of 2, a and 7 the letter is swallowed, which leaves 27.
    type(Qt::Key_2, QStringLiteral("2"));
    type(Qt::Key_A, QStringLiteral("a"));
    type(Qt::Key_7, QStringLiteral("7"));
    EXPECT_EQ(card.xxbh()->text(), QStringLiteral("27"));
    type(Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_EQ(card.xxbh()->text(), QString());
}

TEST_F(GyxxTest, TheListDropsMissingEntriesKeepsUnreadableOnesAndOpenedOnesMoveUp)
{
    const QString a = QStringLiteral("2709141005");
    const QString gone = QStringLiteral("2709141006");
    const QString unread = QStringLiteral("2708010900");
    store.putItem(kSept, kItem, {{a, Entry(a, QStringLiteral("甲"))}});
    store.putItem(QStringLiteral("Gyxx\\27\\2708.RVL"), kItem, {{unread, Entry(unread, QStringLiteral("乙"))}});
    // The stored list runs unread, gone, a. The second number has no record in the September
    // database, and the first one's read is made to fail below.
    store.putItem(recentDb(), kRecentListItem,
                  {{partners::kSupplyInfoRecentKey,
                    QStringLiteral("<01>%1</01><02>%2</02><03>%3</03>").arg(unread, gone, a)}});
    // Answers the read of one number with the timeout. An empty optional lets the store serve the
    // request as usual.
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && r.arg(QStringLiteral("记录")) == unread)
            return kTimeout;
        return std::nullopt;
    };
    open();
    // The failure is meant for loading only. Taking the interceptor out here also keeps it from
    // outliving the local texts it refers to.
    store.interceptor = nullptr;
    // The deleted entry leaves no gap: a moves from third place to second. The entry that could
    // not be read stays, since a timeout does not prove it is gone.
    EXPECT_EQ(Column(*window->recentlist(), 1).mid(0, 3), QStringList({unread, a, QString()}));

    // Opened and closed without saving, the entry still moves to the top.
    ModalWatcher watcher([](QWidget* modal) {
        // Hiding the card ends its modal run, which lets the call that opened it return.
        if (auto* card = qobject_cast<Gyxxxx*>(modal))
            card->hide();
    });
    // Row 2 is entry a, now that the missing one has been dropped.
    window->recentlist()->SetRow(2);
    window->OpenSelectedSupplyInfo();
    EXPECT_EQ(window->Card().BcTag(), Gyxxxx::kModeModify);
    EXPECT_EQ(window->Card().khmc()->text(), QStringLiteral("甲"));
    EXPECT_EQ(Column(*window->recentlist(), 1).mid(0, 2), QStringList({a, unread}));

    // Closing the window writes the list. The labels are given out afresh from 01, so with two
    // entries left there is no 03.
    window->close();
    const QString list = store.record(recentDb(), kRecentListItem, partners::kSupplyInfoRecentKey).value_or(QString());
    EXPECT_EQ(tavo::GetTagValue(list, QStringLiteral("01")), a);
    EXPECT_EQ(tavo::GetTagValue(list, QStringLiteral("02")), unread);
    EXPECT_EQ(tavo::GetTagValue(list, QStringLiteral("03")), QString());
}

namespace {

// An entry with every field filled.
QString FullEntry(const QString& key, const QString& name)
{
    QString record;
    // Each field gets its own tag name plus a suffix as its value, so that no two fields hold the
    // same text.
    for (const QString& tag : partners::SupplyInfoTags())
        record = tavo::ClientTag::SetTagValue(record, tag, tag + QStringLiteral("值"));
    // Number and name are replaced after the loop, which had filled them like the others. The
    // number must match the record's key, and the name is what the query looks for.
    record = tavo::ClientTag::SetTagValue(record, QStringLiteral("供应信息编号"), key);
    return tavo::ClientTag::SetTagValue(record, QStringLiteral("名称"), name);
}

// One entry in each of three months, two of them with the name searched for. The query runs
// through its real windows, driven from inside their modal loops.
class GyxxQueryTest : public GyxxTest {
protected:
    void SetUp() override
    {
        // The January entry carries all the fields, the other two just number and name.
        store.putItem(QStringLiteral("Gyxx\\27\\2701.RVL"), kItem,
                      {{QStringLiteral("2701050800"), FullEntry(QStringLiteral("2701050800"), QStringLiteral("大米"))}});
        store.putItem(QStringLiteral("Gyxx\\27\\2702.RVL"), kItem,
                      {{QStringLiteral("2702050800"), Entry(QStringLiteral("2702050800"), QStringLiteral("面粉"))}});
        store.putItem(QStringLiteral("Gyxx\\27\\2703.RVL"), kItem,
                      {{QStringLiteral("2703280800"), Entry(QStringLiteral("2703280800"), QStringLiteral("大米"))}});
        open();
        // Drops the requests made by opening the window, so that searches() counts those of the
        // query alone.
        store.clearRequests();
    }
    // Runs the query from 2027-01-20 to 2027-03-03 for 名称 "大米"; the result
    // window is read and closed.
    void run(const QString& name = QStringLiteral("大米"))
    {
        // The same handler serves both windows in turn: it fills in and starts the query window,
        // then reads the result window once the rows are there.
        ModalWatcher watcher([&](QWidget* modal) {
            if (auto* query = qobject_cast<CmnQuery*>(modal)) {
                for (int i = 0; i < query->Fld()->count(); ++i)
                    fields << query->Fld()->itemText(i);
                // The days are chosen so that both matching entries, of 5 January and 28 March,
                // lie outside them while their months lie inside.
                query->StDay()->setDate(QDate(2027, 1, 20));
                query->EndDay()->setDate(QDate(2027, 3, 3));
                query->Fld()->setCurrentIndex(query->Fld()->findText(QStringLiteral("名称")));
                query->Cnd()->setCurrentIndex(query->Cnd()->findText(QStringLiteral("等于")));
                query->Vl()->setEditText(name);
                // The condition has to be added to the list before the search starts. Filling the
                // boxes alone does not add it.
                query->Add_cmd_Click();
                query->Search_cmd_Click();
            } else if (auto* grd = qobject_cast<CmnGrd*>(modal)) {
                // A text in this tag means that the search is still running. The handler leaves
                // the window alone and reads it when it is called again.
                if (!grd->Timer1Tag().isEmpty())
                    return;  // the view is not built yet
                keys = Column(*grd->Grd(), 0);
                viewCols = grd->GrdView()->Cols();
                choices = grd->SelList()->count();
                grd->close();
            }
        });
        window->cx_cmd_Click();
    }
    // Counts the field queries sent to one database. Case is ignored because the path may end in
    // .rvl or .RVL.
    int searches(const QString& db) const
    {
        int n = 0;
        for (const FakeRvlStore::Request& r : store.requests())
            if (r.command == cmd::kFieldQuery && r.arg(QStringLiteral("库文件名")).compare(db, Qt::CaseInsensitive) == 0)
                ++n;
        return n;
    }
    // Filled by the handler in run(). They keep their empty or zero values when no result window
    // was read.
    QStringList fields, keys;
    int viewCols = 0;
    int choices = 0;
};

}  // namespace

TEST_F(GyxxQueryTest, EachMonthOfTheRangeIsSearchedOnceAndTheViewShowsElevenColumns)
{
    run();
    for (const char* db : {"Gyxx\\27\\2701.rvl", "Gyxx\\27\\2702.rvl", "Gyxx\\27\\2703.rvl"})
        EXPECT_EQ(searches(QString::fromUtf8(db)), 1) << db;
    // The record name comes first, followed by the eleven fields of a supply entry.
    ASSERT_EQ(fields.size(), 12);
    EXPECT_EQ(fields.at(0), QStringLiteral("记录名"));
    EXPECT_EQ(fields.at(1), QStringLiteral("供应信息编号"));
    // The whole month counts, also after the range's last day.
    EXPECT_EQ(keys, QStringList({"2701050800", "2703280800"}));
    // The column choice is this query's, and the view shows its columns.
    EXPECT_EQ(choices, 11);
    EXPECT_EQ(viewCols, 11);
    // A query with hits ends without a message, and its button is usable again afterwards.
    EXPECT_TRUE(seams.sink.calls.isEmpty());
    EXPECT_TRUE(window->cx_cmd()->isEnabled());
}

TEST_F(GyxxQueryTest, AStopShowsTheRowsFoundAndSearchesNoFurtherMonth)
{
    // Acts as an operator who stops the search while February is being read. The request itself is
    // still served, so the stop takes effect after that month.
    store.interceptor = [this](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kFieldQuery && r.arg(QStringLiteral("库文件名")).contains(QStringLiteral("2702")) &&
            CmnGrd::Loaded())
            CmnGrd::Instance().SetTimer1Tag(QStringLiteral("Abort"));
        return std::nullopt;
    };
    run();
    store.interceptor = nullptr;
    // February holds no match, so January's row is all there is. March does hold one, and its
    // absence shows that the search ended early.
    EXPECT_EQ(keys, QStringList({"2701050800"}));
    EXPECT_EQ(searches(QStringLiteral("Gyxx\\27\\2703.rvl")), 0);
    EXPECT_TRUE(seams.sink.calls.isEmpty());
}

TEST_F(GyxxQueryTest, NothingFoundSaysSo)
{
    // No entry has this name, so all three months are searched in vain and the message takes the
    // place of a list.
    run(QStringLiteral("没有的货"));
    EXPECT_TRUE(keys.isEmpty());
    EXPECT_EQ(seams.sink.messageTexts(), QStringList({QStringLiteral("没有找到满足条件的信息！")}));
    EXPECT_EQ(seams.sink.calls.last().title, QStringLiteral("重新查询"));
}

TEST_F(GyxxTest, PrintingWithoutItsFormatSaysSoAndPrintsNothing)
{
    open();
    Gyxxxx& card = newCard(QStringLiteral("甲商行"));
    // Clears earlier requests so that the first one left is the first one made by printing.
    store.clearRequests();
    card.cmdSinglePrint_Click();
    EXPECT_EQ(seams.sink.messageTexts(), QStringList({QStringLiteral("打印格式供应信息打印不存在!")}));
    ASSERT_GE(store.requests().size(), 1);
    // The print format is looked for before anything else, in its own database and not in the
    // month's.
    EXPECT_EQ(store.requests().first().arg(QStringLiteral("库文件名")), QStringLiteral("format\\Gyxxdy.rvl"));
}
