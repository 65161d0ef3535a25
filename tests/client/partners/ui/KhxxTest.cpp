// The group-customer windows over the in-memory store: the number and name
// boxes, the recent list, the similar-name look-up and the signed-bill query.
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/rules/RecentList.h"
#include "client/common/ui/CmnQuery.h"
#include "client/partners/rules/GroupCustomer.h"
#include "client/partners/ui/khxxmain.h"
#include "client/partners/ui/khxxxx.h"
#include "client/partners/ui/RecentAccessList.h"
#include "client/partners/ui/Register.h"
#include "client/shell/WindowRegistry.h"
#include "client/widgets/FlexGrid.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/client/partners/ui/PartnersTestSupport.h"
#include "tests/support/TestWriteKeeper.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/GridTestSupport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <QTimer>

#include <gtest/gtest.h>
#include <memory>

using namespace hostra;
using namespace hostra::test;
namespace cmd = tavo::protocol::cmd;

namespace {

// The customers share one database, keyed by number, unlike records that are split by month or
// day.
const QString kDb = QStringLiteral("tdxx\\TdxxDB.Rvl");
const QString kRecentDb = QStringLiteral("tdxx\\最近访问记录.RVL");
// The recent list is kept per operator: the item name starts with the operator's name, and the
// customer list is one record inside it.
const QString kRecentItem = QStringLiteral("张三最近访问记录");
const QString kTimeout = QStringLiteral("<ERROR>命令响应超时</ERROR>");

// Delivers the key to the box at once and without going through the focus, so the handler has
// finished when this returns.
void TypeKey(QWidget* box, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(box, &press);
}

class KhxxTest : public ::testing::Test {
protected:
    // The main window must go before the store and seams that its closing may still use.
    void TearDown() override { window.reset(); }

    // Stores customers numbered from 1: n = 7 becomes key 93100007 with the name 单位7.
    void customers(int count)
    {
        QList<QPair<QString, QString>> records;
        for (int n = 1; n <= count; ++n) {
            // Five digits padded with zeros after 931 give the eight digits that the number box
            // demands.
            const QString key = QStringLiteral("931%1").arg(n, 5, 10, QLatin1Char('0'));
            records.append({key, CustomerRecord(key, QStringLiteral("单位%1").arg(n))});
        }
        store.putItem(kDb, partners::kCustomerItem, records);
    }
    // Takes labels and numbers in turns: "01", "93100001" becomes <01>93100001</01>. The labels
    // are passed in rather than counted, so a test can leave a gap in them. A last label without a
    // number is ignored.
    void storedList(const QStringList& labelsAndKeys)
    {
        QString value;
        for (int i = 0; i + 1 < labelsAndKeys.size(); i += 2)
            value += QStringLiteral("<%1>%2</%1>").arg(labelsAndKeys.at(i), labelsAndKeys.at(i + 1));
        store.putItem(kRecentDb, kRecentItem, {{partners::kCustomerRecentKey, value}});
    }
    void open() { window = std::make_unique<khxxmain>(); }
    // Opens the customer by number; the card is closed as soon as it is up.
    void openCustomer(const QString& number)
    {
        // The card is modal, so the watcher must be in place before the key is sent. Without it
        // the key press would wait for a user.
        ModalWatcher watcher([](QWidget* modal) {
            if (auto* card = qobject_cast<khxxxx*>(modal))
                card->hide();
        });
        window->khh()->setText(number);
        // 13 is the code of the Enter key, which makes the box look the number up.
        int key = 13;
        window->Khh_KeyPress(key);
    }
    // An empty optional means that no list was ever written, which is not the same as an empty
    // list.
    std::optional<QString> savedList() const
    {
        return store.record(kRecentDb, kRecentItem, partners::kCustomerRecentKey);
    }

    // Declared in the order of dependence: the seams use the store, the window uses both.
    FakeRvlStore store;
    PartnersSeams seams{store, QDateTime(QDate(2027, 3, 5), QTime(10, 0))};
    std::unique_ptr<khxxmain> window;
};

}  // namespace

TEST_F(KhxxTest, TheMainWindowIsRegisteredUnderItsMenuTarget)
{
    WindowRegistry registry;
    RegisterPartners(registry);
    EXPECT_TRUE(registry.has(QStringLiteral("khxxmain")));
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("团队客户信息管理"));
    // With no customer in the list there is nothing to change, so the button starts disabled.
    EXPECT_FALSE(window->xg_cmd()->isEnabled());
    EXPECT_EQ(window->recentlist()->Cols(), 20);
    EXPECT_EQ(window->recentlist()->TextMatrix(0, 19), QStringLiteral("状态"));
}

TEST_F(KhxxTest, TheNumberBoxRefusesWrongNumbersWithoutARequestForABadKey)
{
    customers(2);
    open();
    // The last member tells whether the number is good enough to be asked for in the store at all.
    struct Case {
        const char* typed;
        const char* message;
        bool sent;
    };
    // Spaces around the number do not count: the first case has seven digits, the last one eight.
    // The two middle cases are eight characters long, pass the length check and fail on the "<" or
    // the inner space. They get the same message as an unknown number but cause no request.
    for (const Case& c : {Case{" 9310001 ", "团队客户号输入有误！(团队客户号应该由8位数字组成。)", false},
                          Case{"931000011", "团队客户号输入有误！(团队客户号应该由8位数字组成。)", false},
                          Case{"9310<001", "团队客户号不存在！", false},
                          Case{"9310 001", "团队客户号不存在！", false},
                          Case{" 93109999 ", "团队客户号不存在！", true}}) {
        seams.sink.calls.clear();
        // Cleared in each round, so the count of reads belongs to this case alone.
        store.clearRequests();
        window->khh()->setText(QString::fromUtf8(c.typed));
        int key = 13;
        window->Khh_KeyPress(key);
        EXPECT_EQ(seams.sink.messageTexts(), QStringList({QString::fromUtf8(c.message)})) << c.typed;
        EXPECT_EQ(store.requestCount(cmd::kReadRecord), c.sent ? 1 : 0) << c.typed;
        // The box keeps the text as typed, outer spaces included, so the clerk can correct it.
        EXPECT_EQ(window->khh()->text(), QString::fromUtf8(c.typed));
    }
    // Other keys do nothing.
    seams.sink.calls.clear();
    int key = 'a';
    window->Khh_KeyPress(key);
    EXPECT_TRUE(seams.sink.calls.isEmpty());
}

TEST_F(KhxxTest, TheNameBoxCapitalisesChecksLengthsAndSavesNothingTooShort)
{
    // The card is used here without its main window. An empty record makes it a new one.
    khxxxx card;
    card.SetKhByRec(QString());
    TypeKey(card.khmc(), Qt::Key_A, QStringLiteral("a"));
    TypeKey(card.khmc(), Qt::Key_B, QStringLiteral("b"));
    // The letters were typed small, so the box changes them as they come in.
    EXPECT_EQ(card.khmc()->text(), QStringLiteral("AB"));

    // One character is below the two that the look-up asks for. Enter then brings the message and
    // no search goes out.
    card.khmc()->setText(QStringLiteral("甘"));
    TypeKey(card.khmc(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(seams.sink.messageTexts(), QStringList({QStringLiteral("单位名称信息太短，至少2个字符")}));
    EXPECT_EQ(seams.sink.calls.last().title, QStringLiteral("注意"));
    EXPECT_EQ(store.requestCount(cmd::kFindRecords), 0);

    seams.sink.calls.clear();
    store.clearRequests();
    // Saving applies a check of its own: this name has three characters, enough for the look-up's
    // minimum of two, and is still turned down.
    card.khmc()->setText(QStringLiteral("甘肃省"));
    card.SetBcTag(khxxxx::kModeAdd);
    card.bc_cmd_Click();
    EXPECT_EQ(seams.sink.messageTexts(), QStringList({QStringLiteral("非法的单位名称，请重新输入！")}));
    // Neither kind of write and no read may have gone out, so the name is checked before the save
    // touches the store.
    EXPECT_EQ(store.requestCount(cmd::kSetRecord) + store.requestCount(cmd::kReplaceRecord) +
                  store.requestCount(cmd::kReadRecord),
              0);
}

// A new card whose claim got no answer and could not be read back: told
// unconfirmed and kept open. The card shown anew (or after the program
// started again: the workstation's keeper holds the claim) tells at once
// that the customer stands; saved again, by the same card or that one, the
// clerk is told so and asked before a second customer is added, and his 否
// stores no second one.
TEST_F(KhxxTest, ACardThatCouldNotBeConfirmedIsSavedOnceUnlessTheClerkSaysOtherwise)
{
    // The timing is shared by the whole program, so a copy is kept and put back at the end.
    // Without the pause the repeated reads of a settling save take no time here.
    const SettleTiming timing = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    // The three ways back to the unconfirmed save: the card still open, a new card in the same
    // run, and a new card after the keeper has been restarted.
    enum class Retry { SameCard, CardOpenedAnew, ProgramStartedAgain };
    for (const Retry retry : {Retry::SameCard, Retry::CardOpenedAnew, Retry::ProgramStartedAgain}) {
        SCOPED_TRACE(int(retry));
        // A fresh keeper, an emptied database and cleared requests make the rounds independent. A
        // claim left over from one round would change the messages of the next.
        test::NewTestKeeper();
        store.removeDatabase(kDb);
        store.clearRequests();
        seams.sink.calls.clear();
        // With three customers stored, the new one is given 93100004.
        customers(3);
        auto card = std::make_unique<khxxxx>();
        const auto fill = [](khxxxx& c) {
            c.SetKhByRec(QString());
            c.SetBcTag(khxxxx::kModeAdd);
            c.khmc()->setText(QStringLiteral("甘肃贸易公司"));
        };
        fill(*card);
        // The store carries out the write and then reports a timeout: the customer exists, but the
        // card cannot know it.
        store.scriptReplyAfterServing(cmd::kReplaceRecord, kTimeout);
        // As many requests fail after the write as the save makes attempts to read back, so it
        // uses up its attempts and stays unconfirmed. The next request after those would be
        // answered again.
        int refused = WriteSettleTiming().reads;
        store.interceptor = [&](const FakeRvlStore::Request&) -> std::optional<QString> {
            if (store.requestCount(cmd::kReplaceRecord) > 0 && refused > 0) {
                --refused;
                return kTimeout;
            }
            return std::nullopt;
        };
        card->bc_cmd_Click();
        EXPECT_EQ(seams.sink.messageTexts(), QStringList({kSaveUnconfirmedNoted}));
        EXPECT_EQ(card->Tag(), QString());
        // From here on the store answers normally. The interceptor also refers to the counter of
        // this round and must not outlast it.
        store.interceptor = nullptr;

        const QString found = KeptSaveFoundText(QStringLiteral("客户 93100004 甘肃贸易公司"));
        QStringList told;
        if (retry != Retry::SameCard) {
            // Destroying the card removes what it knew itself, so what the new one finds out can
            // come only from the keeper.
            card.reset();
            if (retry == Retry::ProgramStartedAgain)
                test::RestartTestKeeper();
            card = std::make_unique<khxxxx>();
            fill(*card);
            seams.sink.calls.clear();
            // Shown modal, it settles first; closed at once here.
            QTimer::singleShot(0, card.get(), [&] { card->hide(); });
            // This call blocks until the timer set just before hides the card. The message must
            // already be there when it returns, before save is pressed.
            card->ShowModal();
            EXPECT_EQ(seams.sink.messageTexts(), QStringList{found});
            told.append(found);
        }
        // Starts a new count of messages, so that what follows belongs to the second press of
        // save.
        seams.sink.calls.clear();
        card->bc_cmd_Click();
        const QString question =
            QStringLiteral("上次未确认的客户 93100004已经保存（操作员：%1）。本次是否另记一笔？").arg(CurrentLogin().UserName());
        // The same card learns only now that its first save stands, so it shows that message as
        // well. A newly opened card has said so on opening and goes straight to the question.
        told = (retry == Retry::SameCard ? QStringList{found} : QStringList()) + QStringList{question, kNotSavedThisTime};
        EXPECT_EQ(seams.sink.messageTexts(), told);
        // The question has No as its default, so an unthinking Enter does not add a second
        // customer.
        EXPECT_EQ(seams.sink.noByDefaultTexts(), QStringList{question});
        EXPECT_EQ(card->Tag(), QString());
        // 93100005 would be the number of a second customer. Its absence shows that the No was
        // obeyed.
        EXPECT_FALSE(store.record(kDb, partners::kCustomerItem, QStringLiteral("93100005")).has_value());
        EXPECT_EQ(tavo::GetTagValue(store.record(kDb, partners::kCustomerItem, QStringLiteral("93100004")).value_or(""),
                                    QStringLiteral("单位名称")),
                  QStringLiteral("甘肃贸易公司"));
        // One write for the whole round, counted since the start of it: the second press of save
        // sent none.
        EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 1);
        // Once the clerk has answered, the claim is settled and must not come up again on the next
        // card.
        EXPECT_TRUE(test::TestKeeper().entries().isEmpty());
    }
    // Puts the shared timing back for the tests that run after this one.
    WriteSettleTiming() = timing;
}

TEST_F(KhxxTest, TheCustomerOpenedLastIsOnTopAndTheListIsWrittenAtUnload)
{
    customers(3);
    open();
    // Opened in the order 1, 2, 3, 2. The second visit to 2 moves its row up instead of adding
    // another, which gives 2, 3, 1.
    for (const char* number : {"93100001", "93100002", "93100003", "93100002"})
        openCustomer(QString::fromLatin1(number));
    FlexGrid& list = *window->recentlist();
    EXPECT_EQ(Column(list, 1), QStringList({"93100002", "93100003", "93100001"}));
    // The row labels stay 01 to 03 from top to bottom and do not travel with the customers.
    EXPECT_EQ(Column(list, 0), QStringList({"01", "02", "03"}));
    EXPECT_EQ(list.TextMatrix(1, 2), QStringLiteral("单位2"));
    // Opening customers changes just the list on screen. The store sees it when the window closes.
    EXPECT_FALSE(savedList().has_value() && !savedList()->isEmpty());

    window->close();
    const auto saved = savedList();
    ASSERT_TRUE(saved.has_value());
    // The saved labels must run on from 01 in order, because loading follows them one by one.
    EXPECT_EQ(tavo::ClientTag::GetTagNameAt(*saved, 1), QStringLiteral("01"));
    EXPECT_EQ(tavo::ClientTag::GetTagNameAt(*saved, 3), QStringLiteral("03"));
    EXPECT_EQ(tavo::GetTagValue(*saved, QStringLiteral("01")), QStringLiteral("93100002"));
    EXPECT_EQ(tavo::GetTagValue(*saved, QStringLiteral("02")), QStringLiteral("93100003"));
    EXPECT_EQ(tavo::GetTagValue(*saved, QStringLiteral("03")), QStringLiteral("93100001"));
    EXPECT_TRUE(seams.sink.calls.isEmpty());
}

TEST_F(KhxxTest, TheListNeverHoldsMoreThanFifty)
{
    // One customer more than the list holds.
    customers(51);
    open();
    for (int n = 1; n <= 51; ++n)
        openCustomer(QStringLiteral("931%1").arg(n, 5, 10, QLatin1Char('0')));
    FlexGrid& list = *window->recentlist();
    // Fifty entries and the heading row. The latest, 51, is on top, and the first one opened,
    // 93100001, has dropped off the end, so row 50 shows 93100002.
    EXPECT_EQ(list.Rows(), 51);
    EXPECT_EQ(list.TextMatrix(1, 1), QStringLiteral("93100051"));
    EXPECT_EQ(list.TextMatrix(50, 1), QStringLiteral("93100002"));
}

TEST_F(KhxxTest, LoadingKeepsFailedEntriesDropsDeletedOnesAndStopsAtAMissingLabel)
{
    // The disturbance runs after customers and list are stored and before the window loads them.
    // The two last members are the expected number and name columns.
    struct Case {
        const char* name;
        QStringList list;
        std::function<void()> disturb;
        QStringList shown;
        QStringList nameColumn;
    };
    // A customer whose read fails keeps its row with an empty name, and a deleted one loses it. In
    // the third case label 03 is missing, so loading stops there and 93100003 under label 04 is
    // not reached, although that customer exists.
    const QList<Case> cases = {
        {"02 fails",
         {"01", "93100001", "02", "93100002", "03", "93100003"},
         [this] {
             // This function captures nothing, so it can stay in the store after the disturbance
             // has returned.
             store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
                 if (r.command == cmd::kReadRecord && r.arg(QStringLiteral("记录")) == QStringLiteral("93100002"))
                     return kTimeout;
                 return std::nullopt;
             };
         },
         {"93100001", "93100002", "93100003"},
         {"单位1", "", "单位3"}},
        {"02 deleted",
         {"01", "93100001", "02", "93100002", "03", "93100003"},
         [this] { store.DeleteRecord(kDb, partners::kCustomerItem, QStringLiteral("93100002")); },
         {"93100001", "93100003"},
         {"单位1", "单位3"}},
        {"03 missing",
         {"01", "93100001", "02", "93100004", "04", "93100003"},
         [] {},
         {"93100001", "93100004"},
         {"单位1", "单位4"}},
    };
    for (const Case& c : cases) {
        // Both databases are rebuilt for each case, since the previous one deleted a customer or
        // saved another list.
        store.removeDatabase(kDb);
        store.removeDatabase(kRecentDb);
        customers(4);
        storedList(c.list);
        c.disturb();
        open();
        EXPECT_EQ(Column(*window->recentlist(), 1), c.shown) << c.name;
        EXPECT_EQ(Column(*window->recentlist(), 2), c.nameColumn) << c.name;
        // The failure is confined to loading, so closing the window can write the list.
        store.interceptor = nullptr;
        window->close();
        const auto saved = savedList();
        ASSERT_TRUE(saved.has_value()) << c.name;
        QStringList written;
        // Walks the saved labels by position until there are no more, but fetches the values by
        // the labels 01, 02 and so on. A gap in the numbering would therefore show as an empty
        // entry.
        for (int n = 1; !tavo::ClientTag::GetTagNameAt(*saved, n).isEmpty(); ++n)
            written << tavo::GetTagValue(*saved, QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')));
        // What is saved equals what was shown. A customer that could not be read for a moment is
        // thus still in the list next time.
        EXPECT_EQ(written, c.shown) << c.name;
        window.reset();
    }
}

TEST_F(KhxxTest, AListThatCannotBeReadIsNotWrittenOver)
{
    customers(2);
    storedList({"01", "93100001", "02", "93100002"});
    const QString before = *savedList();
    // The first read made by the opening window is the list itself, and it gets the timeout.
    store.scriptReply(cmd::kReadRecord, kTimeout);
    open();
    // Just the heading row: the list is empty on screen because it is unknown, not because it has
    // no entries.
    EXPECT_EQ(window->recentlist()->Rows(), 1);
    window->close();
    // Writing the empty grid on closing would have erased both entries. The stored text must be
    // the same as before, character for character.
    EXPECT_EQ(savedList(), before);
}

TEST_F(KhxxTest, APickInTheLookUpOpensTheUnitAfterTheCardHasClosed)
{
    store.putItem(kDb, partners::kCustomerItem,
                  {{QStringLiteral("93100001"),
                    CustomerRecord(QStringLiteral("93100001"), QStringLiteral("甘肃饭店"), QStringLiteral("<简码>GSFD</简码>"))},
                   {QStringLiteral("93100002"), CustomerRecord(QStringLiteral("93100002"), QStringLiteral("兰州宾馆"))}});
    QStringList warnings;
    // Qt takes a plain function as its message handler, so the lambda cannot capture the list and
    // reaches it through this static pointer.
    static QStringList* seen = nullptr;
    seen = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        // Only what Qt says about modal loops run inside themselves.
        const bool modal = text.contains(QStringLiteral("exec"), Qt::CaseInsensitive) ||
                           text.contains(QStringLiteral("modal"), Qt::CaseInsensitive) ||
                           text.contains(QStringLiteral("recursive"), Qt::CaseInsensitive);
        // Warnings on other subjects are ignored, as they would make the test depend on the
        // platform it runs on.
        if (type != QtDebugMsg && type != QtInfoMsg && modal && seen)
            seen->append(text);
    });
    open();
    // The result window is shared between queries and look-ups. A setting left by a query must not
    // stop the pick from working here.
    CmnGrd::Instance().SetViewOnly(1);  // as a query left it
    int cards = 0;
    QString reopenedMode, reopenedNumber, reopenedName;
    bool typed = false, picked = false;
    // The windows come in this order: the new card, the look-up's grid opened from it, then the
    // card again with the picked unit. The handler tells them apart by type and mode.
    ModalWatcher watcher([&](QWidget* modal) {
        if (auto* grd = qobject_cast<CmnGrd*>(modal)) {
            // The handler can be called again while the grid is still up. Without this flag it
            // would pick twice.
            if (picked)
                return;
            picked = true;
            grd->GrdView()->SetRow(1);
            grd->GrdView_DblClick();
            return;
        }
        auto* card = qobject_cast<khxxxx*>(modal);
        if (!card)
            return;
        // Enter starts the look-up from inside the card's own modal loop. The flag keeps a later
        // call from typing the name again.
        if (card->BcTag() == khxxxx::kModeAdd && !typed) {
            typed = true;
            ++cards;
            card->khmc()->setText(QStringLiteral("甘肃饭店"));
            TypeKey(card->khmc(), Qt::Key_Return, QStringLiteral("\r"));
        } else if (card->BcTag() == khxxxx::kModeModify) {
            // This is the second card. It is read while still open and then hidden, which lets the
            // whole chain return.
            ++cards;
            reopenedMode = card->BcTag();
            reopenedNumber = card->khbh()->text();
            reopenedName = card->khmc()->text();
            card->hide();
        }
    });
    // Returns when the add card, the look-up and the reopened card are all done, so the results
    // below are complete.
    window->zj_cmd_Click();
    // The old handler goes back in before the pointer is cleared and the local list of warnings
    // ends.
    qInstallMessageHandler(previous);
    seen = nullptr;
    EXPECT_TRUE(picked);
    EXPECT_EQ(cards, 2);
    EXPECT_EQ(reopenedMode, QStringLiteral("MODIFY"));
    EXPECT_EQ(reopenedNumber, QStringLiteral("93100001"));
    EXPECT_EQ(reopenedName, QStringLiteral("甘肃饭店"));
    // The main window behaves as if the number had been typed: it stands in the box, and the unit
    // heads the recent list.
    EXPECT_EQ(window->khh()->text(), QStringLiteral("93100001"));
    EXPECT_EQ(window->recentlist()->TextMatrix(1, 1), QStringLiteral("93100001"));
    // The pick has to unload the shared grid, so that its state does not carry over to the next
    // query.
    EXPECT_FALSE(CmnGrd::Loaded());
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    // The look-up searched the short code and the name together.
    ASSERT_GE(store.requestCount(cmd::kFindRecords), 1);
}

TEST_F(KhxxTest, ALookUpWithoutMatchesSaysSo)
{
    customers(2);
    khxxxx card;
    card.SetKhByRec(QString());
    card.khmc()->setText(QStringLiteral("西北宾馆"));
    TypeKey(card.khmc(), Qt::Key_Return, QStringLiteral("\r"));
    // The short code takes the first letter of the pinyin of each character: Xi Bei Bin Guan gives
    // XBBG.
    EXPECT_EQ(card.khjm()->text(), QStringLiteral("XBBG"));
    EXPECT_EQ(seams.sink.messageTexts(), QStringList({QStringLiteral("没有类似的单位,可以增加")}));
    EXPECT_EQ(seams.sink.calls.last().title, QStringLiteral("查询结果"));
    // Short code and name go out together in one request, separated by a comma.
    for (const FakeRvlStore::Request& r : store.requests()) {
        if (r.command == cmd::kFindRecords)
            EXPECT_EQ(r.arg(QStringLiteral("记录必选项")), QStringLiteral("XBBG,西北宾馆"));
    }
}

namespace {

// Bills are kept in one database a day. The fixture spreads four days over the end of a month to
// see that the query walks from one folder into the next.
class SignedBillTest : public KhxxTest {
protected:
    // Only the unit and the guest differ between bills. The unit is what the query filters by, and
    // the guest tells the rows apart.
    static QString Bill(const QString& unit, const QString& guest)
    {
        return QStringLiteral("<结账号>270227100000</结账号>\r\n<团队编号>%1</团队编号>\r\n<客人>%2</客人>\r\n<金额>100.00</金额>")
            .arg(unit, guest);
    }
    void journal(const QString& day, const QList<QPair<QString, QString>>& bills)
    {
        // Day 0227 gives folder 02 and database 270227, under the folder of year 27.
        store.putItem(QStringLiteral("kzxx\\团队结算信息\\27\\%1\\27%2.rvl").arg(day.left(2), day),
                      QStringLiteral("团队结算信息"), bills);
    }
    // Runs the query from 2027-02-27 to 2027-03-02 for one unit; the result
    // window is read and closed.
    void run()
    {
        ModalWatcher watcher([this](QWidget* modal) {
            // First the query window is filled in and started, then the result window is read and
            // closed. Both happen while the click at the end of run() is still waiting.
            if (auto* query = qobject_cast<CmnQuery*>(modal)) {
                caption = query->windowTitle();
                query->StDay()->setDate(QDate(2027, 2, 27));
                query->EndDay()->setDate(QDate(2027, 3, 2));
                query->Fld()->setCurrentIndex(query->Fld()->findText(QStringLiteral("团队编号")));
                query->Cnd()->setCurrentIndex(query->Cnd()->findText(QStringLiteral("等于")));
                query->Vl()->setEditText(QStringLiteral("93100001"));
                query->Add_cmd_Click();
                query->Search_cmd_Click();
            } else if (auto* grd = qobject_cast<CmnGrd*>(modal)) {
                resultCaption = grd->windowTitle();
                keys = Column(*grd->Grd(), 0);
                // Column 4 of the result holds the guest, since column 0 is the record's key and
                // the four fields of the bill follow it in order.
                guests = Column(*grd->Grd(), 4);
                grd->close();
            }
        });
        window->Qd_cmd_Click();
    }
    // Requests of that word about the journal.
    int requests(const QString& word, const QString& journalName) const
    {
        int n = 0;
        for (const FakeRvlStore::Request& r : store.requests())
            if (r.command == word && r.arg(QStringLiteral("库文件名")) == journalName)
                ++n;
        return n;
    }
    void SetUp() override
    {
        // The unit asked for has two bills on the first day and one on the third. The second and
        // fourth days hold bills of other units, so they are searched without adding a row.
        journal(QStringLiteral("0227"), {{QStringLiteral("1"), Bill(QStringLiteral("93100001"), QStringLiteral("甲"))},
                                         {QStringLiteral("2"), Bill(QStringLiteral("93100001"), QStringLiteral("乙"))}});
        journal(QStringLiteral("0228"), {{QStringLiteral("1"), Bill(QStringLiteral("93100002"), QStringLiteral("丙"))}});
        journal(QStringLiteral("0301"), {{QStringLiteral("1"), Bill(QStringLiteral("93100001"), QStringLiteral("丁"))}});
        journal(QStringLiteral("0302"), {{QStringLiteral("1"), Bill(QStringLiteral("93100003"), QStringLiteral("戊"))}});
        open();
        // Leaves out the requests made by opening the window, so the counts are those of the
        // query.
        store.clearRequests();
    }
    // The same paths that journal() builds, in the order the query is expected to visit them.
    // February 2027 has 28 days, so 270301 follows 270228.
    const QStringList days = {QStringLiteral("kzxx\\团队结算信息\\27\\02\\270227.rvl"),
                              QStringLiteral("kzxx\\团队结算信息\\27\\02\\270228.rvl"),
                              QStringLiteral("kzxx\\团队结算信息\\27\\03\\270301.rvl"),
                              QStringLiteral("kzxx\\团队结算信息\\27\\03\\270302.rvl")};
    QString caption, resultCaption;
    QStringList keys, guests;
};

}  // namespace

TEST_F(SignedBillTest, EachDayIsSearchedOnceAndTheRowsOfAllDaysAreListed)
{
    run();
    EXPECT_EQ(caption, QStringLiteral("请输入团队客户结算签单查询组合条件"));
    EXPECT_EQ(resultCaption, QStringLiteral("团队客户信息清单(2027-02-27到2027-03-02)"));
    for (const QString& day : days)
        EXPECT_EQ(requests(cmd::kFieldQuery, day), 1) << day.toStdString();
    // Keys are unique within a day only. The second "1" is the bill of 1 March, and the guests'
    // names confirm that it is a row of its own.
    EXPECT_EQ(keys, QStringList({"1", "2", "1"}));
    EXPECT_EQ(guests, QStringList({"甲", "乙", "丁"}));
    EXPECT_TRUE(seams.sink.calls.isEmpty());
    EXPECT_TRUE(window->Qd_cmd()->isEnabled());
}

TEST_F(SignedBillTest, AStopShowsTheRowsFoundAndSearchesNoFurtherDay)
{
    // The operator stops while the second day is searched.
    store.interceptor = [this](const FakeRvlStore::Request& r) -> std::optional<QString> {
        // The tag is set as the second day's request arrives, and the request is then served as
        // usual. The search therefore ends after that day and not in the middle of it.
        if (r.arg(QStringLiteral("库文件名")) == days.at(1) && r.command == cmd::kFieldQuery && CmnGrd::Loaded())
            CmnGrd::Instance().SetTimer1Tag(QStringLiteral("Abort"));
        return std::nullopt;
    };
    run();
    store.interceptor = nullptr;
    // Both rows of the first day are kept. The bill of 1 March would match as well and is missing
    // because its day was not reached.
    EXPECT_EQ(keys, QStringList({"1", "2"}));
    EXPECT_EQ(requests(cmd::kFieldQuery, days.at(1)), 1);
    for (const QString& later : {days.at(2), days.at(3)}) {
        // After a stop not even the question whether the next day's database exists may go out.
        EXPECT_EQ(requests(cmd::kCheckDatabase, later), 0);
        EXPECT_EQ(requests(cmd::kFieldQuery, later), 0);
    }
    EXPECT_TRUE(seams.sink.calls.isEmpty());
}

TEST_F(SignedBillTest, NothingFoundSaysSo)
{
    // Days without a journal are passed over without an error of their own. The clerk gets one
    // message, after the last day.
    for (const QString& day : days)
        store.removeDatabase(day);
    run();
    EXPECT_TRUE(keys.isEmpty());
    EXPECT_EQ(seams.sink.messageTexts(), QStringList({QStringLiteral("没有找到满足条件的信息！")}));
    EXPECT_EQ(seams.sink.calls.last().title, QStringLiteral("重新查询"));
    EXPECT_TRUE(window->Qd_cmd()->isEnabled());
}

TEST_F(KhxxTest, TheCustomerQueryOffersTheCardsTagsAndListsTheHits)
{
    customers(3);
    open();
    QStringList fields, hits;
    QString caption;
    ModalWatcher watcher([&](QWidget* modal) {
        if (auto* query = qobject_cast<CmnQuery*>(modal)) {
            caption = query->windowTitle();
            // The choices are read before a field is picked, so the list is as the window offered
            // it.
            for (int i = 0; i < query->Fld()->count(); ++i)
                fields << query->Fld()->itemText(i);
            query->Fld()->setCurrentIndex(query->Fld()->findText(QStringLiteral("单位名称")));
            query->Cnd()->setCurrentIndex(query->Cnd()->findText(QStringLiteral("等于")));
            query->Vl()->setEditText(QStringLiteral("单位2"));
            query->Add_cmd_Click();
            query->Search_cmd_Click();
        } else if (auto* grd = qobject_cast<CmnGrd*>(modal)) {
            hits = Column(*grd->Grd(), 0);
            grd->close();
        }
    });
    window->cx_cmd_Click();
    EXPECT_EQ(caption, QStringLiteral("请输入团队客户信息查询组合条件"));
    // The record name and the 19 fields of the customer card, from the number to the state.
    ASSERT_EQ(fields.size(), 20);
    EXPECT_EQ(fields.at(0), QStringLiteral("记录名"));
    EXPECT_EQ(fields.at(1), QStringLiteral("编号"));
    EXPECT_EQ(fields.at(19), QStringLiteral("状态"));
    // The condition asks for an equal name, so of the three customers just the second is listed,
    // by its key.
    EXPECT_EQ(hits, QStringList({"93100002"}));
    EXPECT_TRUE(window->cx_cmd()->isEnabled());
    EXPECT_TRUE(seams.sink.calls.isEmpty());
}

TEST_F(KhxxTest, AnOperatorsListIsReadFromWhereSaveRecentListWritesIt)
{
    const QString suppliers = QStringLiteral("Gys\\Gys.rvl");
    const QString list = QStringLiteral("供应商信息管理的最近访问记录");
    // The suppliers have a database of their own, while the list of recent ones belongs to the
    // operator. The list holds numbers alone, and the names must come from the suppliers' records.
    store.putItem(suppliers, QStringLiteral("供应商信息"),
                  {{QStringLiteral("000001"), QStringLiteral("<名称>甲厂</名称>")},
                   {QStringLiteral("000002"), QStringLiteral("<名称>乙厂</名称>")}});
    store.putItem(RecentListDatabase(QStringLiteral("张三")), kRecentListItem,
                  {{list, QStringLiteral("<01>000001</01>\r\n<02>000002</02>")}});
    // A bare grid with its headings is enough: the list object works on the grid it is given and
    // needs no window.
    FlexGrid grid;
    grid.SetCols(3);
    grid.SetRows(1);
    grid.Matrix().SetRowTexts(0, {QStringLiteral("序号"), QStringLiteral("编号"), QStringLiteral("名称")});
    RecentAccessList recent(grid, RecentAccessList::OperatorStorage(QStringLiteral("张三"), list, suppliers,
                                                                     QStringLiteral("供应商信息")));
    // Fills the rows from the two stored numbers and fetches the name of each, which column 2 then
    // shows.
    recent.Load();
    EXPECT_EQ(Column(grid, 2), QStringList({"甲厂", "乙厂"}));
    // A listed key moves up; one not listed takes the last row in place.
    EXPECT_TRUE(recent.MoveToTopInPlace(QStringLiteral("000002")));
    EXPECT_EQ(Column(grid, 1), QStringList({"000002", "000001"}));
    // This supplier is added after loading, so it is known to the store and not yet to the list.
    store.WriteRecord(suppliers, QStringLiteral("供应商信息"), QStringLiteral("000003"), QStringLiteral("<名称>丙厂</名称>"));
    EXPECT_TRUE(recent.MoveToTopInPlace(QStringLiteral("000003")));
    // The list had two rows and keeps two: 000003 takes the place of 000001 at the end and moves
    // to the top.
    EXPECT_EQ(Column(grid, 1), QStringList({"000003", "000002"}));
    // This number has no supplier record. The call reports failure, and the saved list below shows
    // that no row was given up for it.
    EXPECT_FALSE(recent.MoveToTopInPlace(QStringLiteral("000009")));
    // Writes the rows as they now stand under the labels 01 and 02, to the same record that
    // loading read.
    recent.WriteBack();
    const auto saved = store.record(RecentListDatabase(QStringLiteral("张三")), kRecentListItem, list);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(tavo::GetTagValue(*saved, QStringLiteral("01")), QStringLiteral("000003"));
    EXPECT_EQ(tavo::GetTagValue(*saved, QStringLiteral("02")), QStringLiteral("000002"));
}
