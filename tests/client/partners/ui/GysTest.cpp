// The supplier windows over the in-memory store: the number box, the recent
// list, the card's save when the store refuses it, the credit and product
// dialogs, the quick-phrase lines, and the three sheets printed to PDF.
#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/RecentList.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/FastKeyin.h"
#include "client/partners/rules/Supplier.h"
#include "client/partners/ui/Gycpxx.h"
#include "client/partners/ui/Gysmain.h"
#include "client/partners/ui/Gysxx.h"
#include "client/partners/ui/Gyszx.h"
#include "client/partners/ui/Register.h"
#include "client/print/PrtPageSink.h"
#include "client/shell/WindowRegistry.h"
#include "client/widgets/FlexGrid.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/client/partners/ui/PartnersTestSupport.h"
#include "tests/client/print/PrtTestSupport.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/PdfText.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>
#include <memory>

using namespace hostra;
using namespace hostra::test;
namespace cmd = tavo::protocol::cmd;

namespace {

// Gives just the name under each supplier number, beside the full records in the databases by
// thousand. The tests look here to see whether a number has been taken.
const QString kIndex = QStringLiteral("Gys\\Gys.RVL");
const QString kFunds = QStringLiteral("Gys\\gyszj.rvl");
// The folder is named after the operator, the same name a new card shows in its operator box, so
// the recent list belongs to one person.
const QString kRecentDb = QStringLiteral("张三\\最近访问记录.RVL");
// An error reply standing for a read that failed. The recent list must treat it differently from a
// supplier that is not on file.
const QString kTimeout = QStringLiteral("<ERROR>命令响应超时</ERROR>");
const QString kLengthMessage = QStringLiteral("供应商号输入有误！(供应商号应该由6位数字组成。)");

// Pads to the six digits the number box asks for: 2 becomes 000002 and 19001 becomes 019001.
QString Key(int n)
{
    return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
}

// Two digits, as used for the row labels, for the tags of the stored recent list and for the cell
// names of a print format: 3 becomes 03.
QString Label(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The suppliers first..last in their databases and the index.
void PutSuppliers(FakeRvlStore& store, int first, int last)
{
    // Records are gathered by database first, so that each database is handed to the store in one
    // call with all its suppliers.
    QHash<QString, QList<QPair<QString, QString>>> byDatabase;
    QList<QPair<QString, QString>> index;
    for (int n = first; n <= last; ++n) {
        const QString name = QStringLiteral("供应商号%1").arg(n);
        // The database follows from the number divided by 1000, rounded down: 51 goes to Gys000
        // and 1002 would go to Gys001. The phone is the bare number without padding, so supplier 2
        // has phone 2, which the tests use to tell one record from another.
        byDatabase[QStringLiteral("Gys\\Gys%1.RVL").arg(n / 1000, 3, 10, QLatin1Char('0'))].append(
            {Key(n), QStringLiteral("<编号>%1</编号>\r\n<名称>%2</名称>\r\n<电话>%3</电话>").arg(Key(n), name).arg(n)});
        index.append({Key(n), QStringLiteral("<名称>%1</名称>").arg(name)});
    }
    for (auto it = byDatabase.cbegin(); it != byDatabase.cend(); ++it)
        store.putItem(it.key(), partners::kSupplierItem, it.value());
    store.putItem(kIndex, partners::kSupplierItem, index);
}

class GysTest : public ::testing::Test {
protected:
    // The window goes first, while the store and the seams it works with are still there.
    void TearDown() override { window.reset(); }

    // Writes the recent list as the window finds it at opening. The position in the list becomes
    // the tag, so {1, 77} is stored as <01>000001</01><02>000077</02>. Numbers that are not on
    // file are allowed.
    void storedList(const QList<int>& numbers)
    {
        QString value;
        for (int i = 0; i < numbers.size(); ++i)
            value += QStringLiteral("<%1>%2</%1>").arg(Label(i + 1), Key(numbers.at(i)));
        store.putItem(kRecentDb, kRecentListItem, {{partners::kSupplierRecentKey, value}});
    }
    void open() { window = std::make_unique<Gysmain>(); }
    // Opens the supplier by number; the card is closed as soon as it is up.
    void openSupplier(const QString& number)
    {
        // Has to be in place before the key is pressed: the card runs modally inside the key
        // handler, and hiding it is what lets the call return. When the number is refused no card
        // comes up and the watcher has nothing to do.
        ModalWatcher watcher([](QWidget* modal) {
            if (auto* card = qobject_cast<Gysxx*>(modal))
                card->hide();
        });
        window->GysH()->setText(number);
        // 13 is the carriage return, so this is the operator pressing Enter in the number box.
        int key = 13;
        window->GysH_KeyPress(key);
    }
    QStringList column(int col) const
    {
        // Row 0 holds the headings and is left out, so index i of the result is row i + 1 of the
        // list: at(49) is row 50.
        QStringList texts;
        for (int row = 1; row < window->recentlist()->Rows(); ++row)
            texts.append(window->recentlist()->TextMatrix(row, col));
        return texts;
    }
    // A card shown modeless, filled as the main window fills it for adding.
    Gysxx& newCard(const QString& name)
    {
        // Filling comes before the texts are set, since it is the step that gives the card its
        // next free number and its preset boxes. Showing the card modeless lets the test go on
        // working with it, where the modal way would wait for it to close.
        open();
        window->FillSupplierCard(QString());
        Gysxx& card = window->Card();
        card.SetBcTag(Gysxx::kModeAdd);
        card.show();
        card.khmc()->setText(name);
        // A short code that does not fit other names, so a test can see when the card works out a
        // new one.
        card.khjm()->setText(QStringLiteral("GSMY"));
        return card;
    }

    // Declared ahead of the seams, which are built from it; members are created in the order they
    // are declared.
    FakeRvlStore store;
    // The clock stands still at this moment, which is why a new card can be checked for the date
    // 2027-03-05.
    PartnersSeams seams{store, QDateTime(QDate(2027, 3, 5), QTime(10, 0))};
    std::unique_ptr<Gysmain> window;
};

}  // namespace

TEST_F(GysTest, TheMainWindowIsRegisteredAndLaysOutFiftyLabelledRows)
{
    WindowRegistry registry;
    RegisterPartners(registry);
    EXPECT_TRUE(registry.has(QStringLiteral("Gysmain")));
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("供应商信息管理"));
    FlexGrid* list = window->recentlist();
    // One heading row and fifty suppliers. The 27 columns are the row label in column 0 and the
    // fields 1 to 26, from 编号 to 操作员.
    EXPECT_EQ(list->Rows(), 51);
    EXPECT_EQ(list->Cols(), 27);
    EXPECT_EQ(list->TextMatrix(0, 1), QStringLiteral("编号"));
    EXPECT_EQ(list->TextMatrix(0, 26), QStringLiteral("操作员"));
    EXPECT_EQ(list->TextMatrix(1, 0), QStringLiteral("01"));
    EXPECT_EQ(list->TextMatrix(50, 0), QStringLiteral("50"));
    // The store is empty here, so the rows have labels but no suppliers.
    EXPECT_TRUE(list->TextMatrix(1, 1).isEmpty());
}

TEST_F(GysTest, TheNumberBoxOpensOnlySixDigitNumbersOnFile)
{
    PutSuppliers(store, 1, 3);
    open();
    struct Case {
        const char* typed;
        QString message;  // "" when the card opens
        // Whether a read may go to the store at all. A badly formed number must be turned away
        // before any request.
        bool sent;
    };
    // Spaces around the number are dropped before it is judged, so " 12345 " fails with five
    // digits and " 000002 " passes with six. "00012A" and "..\001" are both six characters long,
    // which shows that the length alone does not decide. 000099 is well formed and is looked up,
    // but is not on file.
    for (const Case& c : {Case{"00012A", kLengthMessage, false}, Case{" 12345 ", kLengthMessage, false},
                          Case{"..\\001", kLengthMessage, false}, Case{"000099", QStringLiteral("供应商号不存在！"), true},
                          Case{" 000002 ", QString(), true}}) {
        // Cleared for each case, so that messages and requests counted below belong to this case
        // alone.
        seams.sink.calls.clear();
        store.clearRequests();
        openSupplier(QString::fromLatin1(c.typed));
        EXPECT_EQ(seams.sink.messageTexts(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.typed;
        EXPECT_EQ(store.requestCount(cmd::kReadRecord) > 0, c.sent) << c.typed;
    }
    // The supplier opened last is in row 1, the card in mode VIEW.
    EXPECT_EQ(window->Card().BcTag(), Gysxx::kModeView);
    EXPECT_EQ(window->Card().khmc()->text(), QStringLiteral("供应商号2"));
    EXPECT_EQ(window->recentlist()->TextMatrix(1, 1), Key(2));
    // Column 10 is the phone, stored by PutSuppliers as the plain number.
    EXPECT_EQ(window->recentlist()->TextMatrix(1, 10), QStringLiteral("2"));
}

TEST_F(GysTest, AFiftyFirstSupplierDropsRowFiftyAndTheListIsWrittenBackAtUnload)
{
    // 51 suppliers on file but 50 in the list: the list is full and one more supplier is left to
    // open.
    PutSuppliers(store, 1, 51);
    QList<int> numbers;
    for (int n = 1; n <= 50; ++n)
        numbers.append(n);
    storedList(numbers);
    open();
    // Stops here if the list did not load in full, since the shifts checked below make sense only
    // from a full list.
    ASSERT_EQ(column(1).at(49), Key(50));

    openSupplier(Key(51));
    // The new supplier goes on top, 1 to 49 each move down one row and 50 falls off the end.
    QStringList expected = {Key(51)};
    for (int n = 1; n <= 49; ++n)
        expected.append(Key(n));
    EXPECT_EQ(column(1), expected);
    // The labels belong to the rows and do not travel with the suppliers when these move.
    for (int row = 1; row <= 50; ++row)
        ASSERT_EQ(window->recentlist()->TextMatrix(row, 0), Label(row));

    // Opening the supplier of row 10 moves rows 1 to 9 down.
    openSupplier(Key(9));
    // The list was 51, 1, 2 and so on, which puts supplier 9 in row 10. Taking it to the top moves
    // only the rows above its old place: row 10 now has 8, while row 11 still has 10. Nothing is
    // dropped, as the supplier was already listed.
    EXPECT_EQ(column(1).mid(0, 3), (QStringList{Key(9), Key(51), Key(1)}));
    EXPECT_EQ(column(1).at(9), Key(8));
    EXPECT_EQ(column(1).at(10), Key(10));

    // Closing is what writes the list back. Tag 50 then holds supplier 49, the last row, and there
    // is no tag 51.
    window->close();
    const QString saved = store.record(kRecentDb, kRecentListItem, partners::kSupplierRecentKey).value_or(QString());
    EXPECT_EQ(tavo::GetTagValue(saved, QStringLiteral("01")), Key(9));
    EXPECT_EQ(tavo::GetTagValue(saved, QStringLiteral("50")), Key(49));
    EXPECT_TRUE(tavo::GetTagValue(saved, QStringLiteral("51")).isEmpty());
}

TEST_F(GysTest, AMissingSupplierLeavesTheListAndOneThatCannotBeReadStays)
{
    PutSuppliers(store, 1, 4);
    // 77 was never stored, so it is a true gap; 3 is on file but its read is made to fail below.
    storedList({1, 77, 3, 4});
    // Returning a text answers the request in place of the store, and returning nullopt lets the
    // store answer as usual. Only the read of supplier 3 fails.
    store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == Key(3))
            return kTimeout;
        return std::nullopt;
    };
    open();
    // The failure is needed only while the window loads; saving the list later must work normally.
    store.interceptor = nullptr;
    // 77 is gone and the rows below it move up, while 3 keeps its place with its number alone. A
    // read that failed says nothing about whether the supplier exists, so dropping it would lose
    // an entry over a passing fault.
    EXPECT_EQ(column(1).mid(0, 4), (QStringList{Key(1), Key(3), Key(4), QString()}));
    EXPECT_EQ(window->recentlist()->TextMatrix(2, 3), QString());  // not read: no name
    EXPECT_EQ(window->recentlist()->TextMatrix(3, 3), QStringLiteral("供应商号4"));
    window->close();
    const QString saved = store.record(kRecentDb, kRecentListItem, partners::kSupplierRecentKey).value_or(QString());
    // The list is saved as it stands after loading, so 3 moves from tag 03 to 02 and three entries
    // remain.
    EXPECT_EQ(tavo::GetTagValue(saved, QStringLiteral("02")), Key(3));
    EXPECT_TRUE(tavo::GetTagValue(saved, QStringLiteral("04")).isEmpty());
}

TEST_F(GysTest, ANewCardIsNumberedAndAFailedSaveKeepsItOpenWithItsFields)
{
    PutSuppliers(store, 1, 4);
    Gysxx& card = newCard(QStringLiteral("甘肃贸易公司"));
    // The highest number on file is 4, so the card proposes 5.
    EXPECT_EQ(card.khbh()->text(), Key(5));
    EXPECT_EQ(card.cjrq()->text(), QStringLiteral("2027-03-05"));
    EXPECT_EQ(card.czy()->text(), QStringLiteral("张三"));
    card.Line(QStringLiteral("dh"))->setText(QStringLiteral("0931-8888888"));

    // Set after the card was filled, so the refusal meets the save and not the numbering.
    store.scriptReply(cmd::kSetRecord, QStringLiteral("<ERROR>数据库操作错误</ERROR>"), 2);
    card.bc_cmd_Click();
    EXPECT_EQ(seams.sink.messageTexts(), QStringList{QStringLiteral("记录保存失败！")});
    // What the operator typed exists nowhere but on the card at this point, so a failed save must
    // leave the card open, still in add mode, with its save button usable for another try.
    EXPECT_TRUE(card.isVisible());
    EXPECT_EQ(card.BcTag(), Gysxx::kModeAdd);
    EXPECT_EQ(card.khmc()->text(), QStringLiteral("甘肃贸易公司"));
    EXPECT_EQ(card.Line(QStringLiteral("dh"))->text(), QStringLiteral("0931-8888888"));
    EXPECT_TRUE(card.bc_cmd()->isEnabled());
    EXPECT_EQ(card.windowTitle(), QStringLiteral("供应商详细资料"));
    // A supplier enters the recent list only once it is saved.
    EXPECT_TRUE(window->recentlist()->TextMatrix(1, 1).isEmpty());

    // The next try saves under the number already claimed.
    seams.sink.calls.clear();
    card.bc_cmd_Click();
    EXPECT_EQ(seams.sink.messageTexts(), QStringList{QStringLiteral("记录保存成功！")});
    EXPECT_FALSE(card.isVisible());
    EXPECT_EQ(window->recentlist()->TextMatrix(1, 1), Key(5));
    // Had the second try asked for a fresh number, 6 would now be in the index and 5 would be left
    // as a gap.
    EXPECT_FALSE(store.record(kIndex, partners::kSupplierItem, Key(6)));
}

TEST_F(GysTest, ANameTooShortIsRefusedOnEnterAndOnSaving)
{
    PutSuppliers(store, 1, 2);
    // Three characters, one fewer than the message asks for.
    Gysxx& card = newCard(QStringLiteral("兰州站"));
    card.khmc_Enter();
    // The short code is worked out from the initials even though the name is then refused,
    // replacing the one newCard set.
    EXPECT_EQ(card.khjm()->text(), QStringLiteral("LZZ"));
    card.bc_cmd_Click();
    // The first message comes from leaving the name with Enter, the second from the save, which
    // checks the name again for itself.
    EXPECT_EQ(seams.sink.messageTexts(),
              (QStringList{QStringLiteral("名称信息太短，至少四个字符"), QStringLiteral("非法的名称，请重新输入！")}));
    // 3 is the next free number; the refused save has not taken it in the index.
    EXPECT_FALSE(store.record(kIndex, partners::kSupplierItem, Key(3)));

    // An edited number that is not six digits reaches no database.
    card.khmc()->setText(QStringLiteral("兰州车站商店"));
    // The name above is now long enough, so the number is the one thing left to refuse.
    card.SetBcTag(Gysxx::kModeModify);
    card.khbh()->setText(QStringLiteral("..\\01"));
    seams.sink.calls.clear();
    store.clearRequests();
    card.bc_cmd_Click();
    EXPECT_EQ(seams.sink.messageTexts(), QStringList{kLengthMessage});
    // The number decides which database is opened, so it has to be checked before the first
    // request and not after it.
    EXPECT_TRUE(store.requests().isEmpty());
}

TEST_F(GysTest, TheCardsBoxesFilterWhatIsTyped)
{
    Gysxx& card = newCard(QString());
    // Sends real key events one at a time, because the filters work on key presses and setText
    // would go round them. For letters and digits Qt's key code equals the capital's character
    // code, so 'a' gives Key_A; Escape has a code of its own and needs the special case.
    auto type = [](QWidget* box, const QString& keys) {
        for (const QChar c : keys) {
            const int key = c == QChar(27) ? int(Qt::Key_Escape) : int(c.toUpper().unicode());
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
        }
    };
    card.khmc()->clear();
    // Small letters turn into capitals as they are typed, and digits pass unchanged.
    type(card.khmc(), QStringLiteral("abc1"));
    EXPECT_EQ(card.khmc()->text(), QStringLiteral("ABC1"));

    card.txtRegdit()->clear();
    // The two letters are dropped and the decimal point is kept, since this box takes an amount.
    type(card.txtRegdit(), QStringLiteral("12a345.6x"));
    EXPECT_EQ(card.txtRegdit()->text(), QStringLiteral("12345.6"));
    // The amount is brought to two decimals only on leaving the box: 12345.6 becomes 12345.60.
    QFocusEvent leave(QEvent::FocusOut);
    QApplication::sendEvent(card.txtRegdit(), &leave);
    EXPECT_EQ(card.txtRegdit()->text(), QStringLiteral("12345.60"));

    QLineEdit* account = card.Line(QStringLiteral("yhzh"));
    // An account number takes digits alone, so here the point is dropped as well as the letter.
    type(account, QStringLiteral("62x2.5"));
    EXPECT_EQ(account->text(), QStringLiteral("6225"));
    // Escape empties the box it is pressed in and goes no further, so the card stays open.
    type(account, QString(QChar(27)));
    EXPECT_TRUE(account->text().isEmpty());
    EXPECT_TRUE(card.isVisible());
}

TEST_F(GysTest, TheCreditDialogHandsBackOnlyItsFilledFieldsAndOnlyThroughItsCloseButton)
{
    PutSuppliers(store, 1, 2);
    open();
    openSupplier(Key(1));
    Gysxx& card = window->Card();
    // Both fields are given a value so the test can change one and clear the other.
    card.SetCreditTag(QStringLiteral("<信用等级>乙等</信用等级>\r\n<结账控制额度>100</结账控制额度>"));
    card.show();

    // 关闭 hands the block back.
    {
        // The button runs the dialog modally, so the edits must be made from inside the watcher.
        // Its expectations come before the edits and show that the dialog was filled from the
        // card's block.
        ModalWatcher watcher([](QWidget* modal) {
            if (auto* dialog = qobject_cast<Gyszx*>(modal)) {
                EXPECT_EQ(dialog->Zxdj()->currentText(), QStringLiteral("乙等"));
                EXPECT_EQ(dialog->jzxx()->text(), QStringLiteral("100"));
                dialog->Zxdj()->setEditText(QStringLiteral("甲等"));
                dialog->xsxx()->setText(QStringLiteral("5000"));
                dialog->jzxx()->clear();
                dialog->bc_cmd()->click();
            }
        });
        card.cmdGysRedit_Click();
    }
    // The block is built anew from the boxes: the cleared 结账控制额度 has vanished with its tag instead
    // of staying as an empty one, and 发货控制额度 was added.
    EXPECT_EQ(card.CreditTag(), QStringLiteral("<信用等级>甲等</信用等级>\r\n<发货控制额度>5000</发货控制额度>"));

    // The close box hands nothing back.
    {
        ModalWatcher watcher([](QWidget* modal) {
            if (auto* dialog = qobject_cast<Gyszx*>(modal)) {
                // Typed so that there is a change to lose; the block must still say 5000
                // afterwards.
                dialog->xsxx()->setText(QStringLiteral("1"));
                dialog->close();
            }
        });
        card.cmdGysRedit_Click();
    }
    EXPECT_EQ(card.CreditTag(), QStringLiteral("<信用等级>甲等</信用等级>\r\n<发货控制额度>5000</发货控制额度>"));

    // Saved, then every field cleared: the next save drops the block.
    card.SetBcTag(Gysxx::kModeModify);
    card.bc_cmd_Click();
    // Saving the card also puts the credit block into the funds record, which is kept apart from
    // the supplier's own record.
    EXPECT_TRUE(store.record(kFunds, partners::kSupplierFundsItem, Key(1))->contains(QStringLiteral("<发货控制额度>5000")));
    card.show();
    {
        ModalWatcher watcher([](QWidget* modal) {
            if (auto* dialog = qobject_cast<Gyszx*>(modal)) {
                // These five boxes and the grade below are all the fields that could keep the
                // block alive.
                for (QLineEdit* box : {dialog->xsxx(), dialog->jzxx(), dialog->zwye(), dialog->xsye(), dialog->jzye()})
                    box->clear();
                dialog->Zxdj()->setEditText(QString());
                dialog->bc_cmd()->click();
            }
        });
        card.cmdGysRedit_Click();
    }
    EXPECT_TRUE(card.CreditTag().isEmpty());
    card.bc_cmd_Click();
    const QString supplier = store.record(QStringLiteral("Gys\\Gys000.RVL"), partners::kSupplierItem, Key(1)).value();
    // The tag itself must be gone, not just its contents. The phone checked next shows that the
    // rest of the record came through both saves.
    EXPECT_FALSE(supplier.contains(partners::kSupplierCreditTag));
    EXPECT_EQ(tavo::GetTagValue(supplier, QStringLiteral("电话")), QStringLiteral("1"));
    // The funds record is not deleted with the block but shrinks to the name. It is trimmed
    // because only the content matters here, not the line ends around it.
    EXPECT_EQ(store.record(kFunds, partners::kSupplierFundsItem, Key(1)).value_or(QString()).trimmed(),
              QStringLiteral("<名称>供应商号1</名称>"));
}

TEST_F(GysTest, TheCreditDialogShowsTheStoredBalancesAndTheProductDialogItsText)
{
    // Holds balances that differ from the block passed to the dialog below, so it is clear which
    // of the two is shown.
    store.putItem(QStringLiteral("Gys\\GYSZJ.RVL"), partners::kSupplierFundsItem,
                  {{Key(1), QStringLiteral("<名称>某</名称>\r\n<供应商资信><账务余额>12.5</账务余额><销售余额>3</销售余额>"
                                           "<结账余额>4</结账余额></供应商资信>")}});
    Gyszx credit;
    // The block says 99 and the store says 12.5 for the same balance. The stored one wins, so an
    // old block on the card cannot hide the current figure.
    credit.Prepare(Key(1), QStringLiteral("某"), QStringLiteral("<账务余额>99</账务余额>"));
    EXPECT_EQ(credit.zwye()->text(), QStringLiteral("12.5"));
    EXPECT_EQ(credit.xsye()->text(), QStringLiteral("3"));
    EXPECT_EQ(credit.jzye()->text(), QStringLiteral("4"));
    EXPECT_EQ(credit.txtkhmc()->text(), QStringLiteral("某"));

    Gycpxx product;
    product.Prepare(Key(1), QStringLiteral("某"), QStringLiteral("<产品信息>钢材</产品信息>"));
    EXPECT_EQ(product.Cpxx()->toPlainText(), QStringLiteral("钢材"));
    product.Cpxx()->setPlainText(QStringLiteral("木材"));
    // Block() is built from the box as it stands, not from the text Prepare was given.
    EXPECT_EQ(product.Block(), QStringLiteral("<产品信息>木材</产品信息>"));
}

TEST_F(GysTest, LoadKeylistFillsOnlyAnEmptyListAndEmptiesThePicker)
{
    const QString categories = QStringLiteral("Tavo\\Flmcxx.Rvl");
    // The second record has no 编号 and is left out. The third has no 快捷键 and is kept, with nothing
    // after its last comma. Each line reads 内容, 编号, 快捷键.
    store.putItem(categories, QStringLiteral("信用等级"),
                  {{QStringLiteral("记录01"), QStringLiteral("<编号>07</编号><内容>乙等</内容><快捷键>Y</快捷键>")},
                   {QStringLiteral("记录02"), QStringLiteral("<内容>无号</内容>")},
                   {QStringLiteral("记录03"), QStringLiteral("<编号>09</编号><内容>丙等</内容>")}});
    // The picker is one shared object, so entries of an earlier use can still be in it. This one
    // stands for such a leftover.
    fast_keyin::Instance().lst()->addItem(QStringLiteral("旧的,01,J"));
    QComboBox list;
    Gyszx::load_keylist(&list, categories, QString(), QStringLiteral("信用等级"));
    QStringList lines;
    for (int i = 0; i < list.count(); ++i)
        lines.append(list.itemText(i));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("乙等,07,Y"), QStringLiteral("丙等,09,")}));
    EXPECT_EQ(fast_keyin::Instance().lst()->count(), 0);

    fast_keyin::Instance().lst()->addItem(QStringLiteral("旧的,01,J"));
    store.clearRequests();
    Gyszx::load_keylist(&list, categories, QString(), QStringLiteral("信用等级"));
    // The list already has its two lines, so the second call returns before it does anything: no
    // line is doubled, the picker keeps its entry and nothing is read from the store.
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(fast_keyin::Instance().lst()->count(), 1);
    EXPECT_TRUE(store.requests().isEmpty());
}

namespace {

// Runs the supplier query for 名称 equal to the name; collects the fields
// offered, the keys shown and the result window's mode.
struct QueryRun {
    QStringList fields, hits;
    // Stays at -1 when no result window came up, which keeps that apart from 0, the pick mode.
    int viewOnly = -1;
};

QueryRun RunQuery(Gysmain& window, const QString& name)
{
    QueryRun run;
    // One watcher serves two windows in turn: the query window, where the condition is entered,
    // and then the result grid. Since everything happens inside the button's call, the results are
    // complete when that call returns.
    ModalWatcher watcher([&](QWidget* modal) {
        if (auto* query = qobject_cast<CmnQuery*>(modal)) {
            for (int i = 0; i < query->Fld()->count(); ++i)
                run.fields << query->Fld()->itemText(i);
            query->Fld()->setCurrentIndex(query->Fld()->findText(QStringLiteral("名称")));
            query->Cnd()->setCurrentIndex(query->Cnd()->findText(QStringLiteral("等于")));
            query->Vl()->setEditText(name);
            // The condition has to be added to the query before the search is started.
            query->Add_cmd_Click();
            query->Search_cmd_Click();
        } else if (auto* grd = qobject_cast<CmnGrd*>(modal)) {
            run.viewOnly = grd->ViewOnly();
            // Row 0 is the heading; column 0 holds the record's key, which is the supplier number.
            for (int row = 1; row < grd->Grd()->Rows(); ++row)
                run.hits << grd->Grd()->TextMatrix(row, 0);
            // Without this the modal grid would keep cx_cmd_Click from returning.
            grd->close();
        }
    });
    window.cx_cmd_Click();
    return run;
}

int RequestsFor(const FakeRvlStore& store, const QString& database)
{
    // Letter case is ignored, since the same database may be spelt either way, as in Gyszj.rvl and
    // GYSZJ.RVL.
    int n = 0;
    for (const FakeRvlStore::Request& r : store.requests())
        n += r.arg(tavo::protocol::arg::kDatabase).compare(database, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return n;
}

}  // namespace

TEST_F(GysTest, TheQueryReadsGys000ToGys019AndShowsItsHitsInPickMode)
{
    PutSuppliers(store, 1, 3);
    // Gys019 and Gys020 hold suppliers of the same name, so a search that went one database too
    // far would show two hits.
    store.putItem(QStringLiteral("Gys\\Gys019.RVL"), partners::kSupplierItem,
                  {{Key(19001), QStringLiteral("<编号>019001</编号>\r\n<名称>末号供应商</名称>")}});
    store.putItem(QStringLiteral("Gys\\Gys020.RVL"), partners::kSupplierItem,
                  {{Key(20001), QStringLiteral("<编号>020001</编号>\r\n<名称>末号供应商</名称>")}});
    open();
    const QueryRun run = RunQuery(*window, QStringLiteral("末号供应商"));
    // The record name, the 26 fields of the main list and two blocks of text make 29. The test
    // stops here on another count, because the positions below would then be wrong.
    ASSERT_EQ(run.fields.size(), 29);
    EXPECT_EQ(run.fields.at(0), QStringLiteral("记录名"));
    EXPECT_EQ(run.fields.at(1), QStringLiteral("编号"));
    EXPECT_EQ(run.fields.at(26), QStringLiteral("操作员"));
    EXPECT_EQ(run.fields.mid(27), (QStringList{QStringLiteral("供应信息"), QStringLiteral("产品信息")}));
    EXPECT_EQ(run.hits, QStringList{Key(19001)});
    EXPECT_EQ(run.viewOnly, 0);
    // Shows that the database is not even asked, rather than read and its hits thrown away.
    EXPECT_EQ(RequestsFor(store, QStringLiteral("Gys\\Gys020.RVL")), 0);
    EXPECT_TRUE(seams.sink.calls.isEmpty());
    EXPECT_TRUE(window->cx_cmd()->isEnabled());

    // With no match the operator gets a message and the grid yields no keys.
    const QueryRun none = RunQuery(*window, QStringLiteral("没有这个供应商"));
    EXPECT_TRUE(none.hits.isEmpty());
    EXPECT_EQ(seams.sink.messageTexts(), QStringList{QStringLiteral("没有找到满足条件的信息！")});
    EXPECT_EQ(seams.sink.calls.last().title, QStringLiteral("重新查询"));
}

TEST_F(GysTest, AStoppedQueryShowsTheRowsFoundSoFar)
{
    PutSuppliers(store, 1, 3);
    // The same name stands in Gys000, Gys001 and Gys002, so the hits tell how far the search came.
    store.putItem(QStringLiteral("Gys\\Gys001.RVL"), partners::kSupplierItem,
                  {{Key(1002), QStringLiteral("<编号>001002</编号>\r\n<名称>供应商号2</名称>")}});
    store.putItem(QStringLiteral("Gys\\Gys002.RVL"), partners::kSupplierItem,
                  {{Key(2002), QStringLiteral("<编号>002002</编号>\r\n<名称>供应商号2</名称>")}});
    open();
    // The operator stops once the search has reached Gys001.
    store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
        // Loaded() is asked first, so the result window is touched only if it is there. The stop
        // is set while Gys001 is being read and the request is still answered, so the search has
        // to notice the stop between databases.
        if (r.arg(tavo::protocol::arg::kDatabase).endsWith(QStringLiteral("Gys001.RVL"), Qt::CaseInsensitive) &&
            CmnGrd::Loaded())
            CmnGrd::Instance().SetTimer1Tag(kCmdAbort);
        return std::nullopt;
    };
    const QueryRun run = RunQuery(*window, QStringLiteral("供应商号2"));
    store.interceptor = nullptr;
    // The hit from Gys000 was found before the stop and must be kept. Whether the one from Gys001
    // still counts is left open.
    EXPECT_TRUE(run.hits.contains(Key(2)));
    EXPECT_FALSE(run.hits.contains(Key(2002)));
    EXPECT_EQ(RequestsFor(store, QStringLiteral("Gys\\Gys002.RVL")), 0);
    // Stopping is the operator's own choice, so it brings no message.
    EXPECT_TRUE(seams.sink.calls.isEmpty());
}

namespace {

// A format whose body has the cells 00..last, each a point cell on a line
// of its own holding a placeholder the print replaces.
QString BodyFormat(int last)
{
    // Cells lie 0.8 apart, from 1.0 for cell 00 to 18.6 for cell 22, so 23 lines fit on the 29.7
    // high paper without touching. A cell the print does not fill would keep 空, which can be
    // looked for in the PDF.
    QString cells;
    for (int n = 0; n <= last; ++n)
        cells += QStringLiteral("<%1><左边界>1</左边界><上边界>%2</上边界><字号>9</字号><文本>空</文本></%1>\r\n")
                     .arg(Label(n))
                     .arg(1.0 + n * 0.8);
    return QStringLiteral("\r\n<标题>\r\n<高度>1</高度>\r\n<00><左边界>5</左边界><上边界>0.2</上边界><字号>14</字号>"
                          "<文本>供应商资料单</文本></00>\r\n</标题>\r\n<表芯>\r\n<高度>1</高度>\r\n") +
           cells + QStringLiteral("</表芯>\r\n");
}

// Prints to a PDF in the test's own folder and reads the text back. The seams are held by pointer
// because they may be made only after the base class has set up its part.
class GysPrintTest : public PrtTest {
protected:
    void SetUp() override
    {
        PrtTest::SetUp();
        seams = std::make_unique<PartnersSeams>(store, QDateTime(QDate(2027, 3, 5), QTime(10, 0)));
        seams->paras.set(QStringLiteral("Yhdwmc"), QStringLiteral("兰州测试宾馆"));
        pdf = m_root.filePath(QStringLiteral("sheet.pdf"));
        // The file name is set before the sink is made from the printer. TearDown goes the other
        // way: the sink first, then the name is taken back, then the seams and the base class.
        PrtPrinter().setOutputFileName(pdf);
        sink = std::make_unique<PrinterPageSink>(PrtPrinter());
    }
    void TearDown() override
    {
        sink.reset();
        PrtPrinter().setOutputFileName(QString());
        seams.reset();
        PrtTest::TearDown();
    }
    void putFormat(const QString& database, const QString& format, int lastCell)
    {
        store.setDatabase(database);
        // Each format database needs the paper size as well as the format itself. A failed
        // assertion here ends only this helper and not the test calling it.
        ASSERT_EQ(store.WriteRecord(database, QString(), QStringLiteral("纸张"),
                                    QStringLiteral("\r\n<纸宽>21</纸宽>\r\n<纸高>29.7</纸高>\r\n")),
                  0);
        ASSERT_EQ(store.WriteRecord(database, QString(), format, BodyFormat(lastCell)), 0);
    }

    FakeRvlStore store;
    std::unique_ptr<PartnersSeams> seams;
    std::unique_ptr<PrinterPageSink> sink;
    QString pdf;
};

}  // namespace

TEST_F(GysPrintTest, TheSupplierSheetHoldsTheCardsFieldsAndTheFirmName)
{
    putFormat(QStringLiteral("Gys\\Gyxxdy.rvl"), Gysxx::kPrintFormat, 22);
    Gysxx card;
    // In the order of the format's cells: the name at place n is the box printed in cell n, from
    // 00 to 22.
    const char* const cells[] = {"khbh", "khmc", "sshy", "khjm", "frdb", "txtRegdit", "Gszcd", "szdq",
                                 "Txdz", "lxr",  "fpdz", "Yzbm", "Sj",   "dh",        "cz",    "Wz",
                                 "yx",   "dzgk", "khyh", "yhdz", "yhzh", "nsh",       "yhyb"};
    for (int n = 0; n < 23; ++n) {
        const QString name = QString::fromLatin1(cells[n]);
        const QString text = QStringLiteral("格子%1").arg(Label(n));
        // Line() gives null for the boxes that are not plain lines; those are combo boxes and are
        // found by their object name.
        if (QLineEdit* line = card.Line(name))
            line->setText(text);
        else
            card.findChild<QComboBox*>(name)->setEditText(text);
    }
    ASSERT_TRUE(card.PrintSupplier(sink.get()));
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("供应商资料单"))) << text.toStdString();
    // Each box was given a text of its own, so one that is missing or left out shows up by its
    // number.
    for (int n = 0; n < 23; ++n)
        EXPECT_TRUE(text.contains(QStringLiteral("格子%1").arg(Label(n)))) << n << text.toStdString();
    // A placeholder left over would mean a cell that the print did not replace.
    EXPECT_FALSE(text.contains(QStringLiteral("空")));
    EXPECT_TRUE(text.contains(QStringLiteral("兰州测试宾馆"))) << text.toStdString();
}

TEST_F(GysPrintTest, TheCreditAndProductSheetsPrintTheirFields)
{
    // Eight cells, 00 to 07. Balances are not given here, so only the filled fields and the firm
    // name are looked for.
    putFormat(QStringLiteral("Gys\\Gyzxb.rvl"), Gyszx::kPrintFormat, 7);
    Gyszx credit;
    credit.Prepare(Key(3), QStringLiteral("甘肃贸易公司"), QStringLiteral("<信用等级>甲等</信用等级><发货控制额度>5000</发货控制额度>"));
    ASSERT_TRUE(credit.PrintCredit(sink.get()));
    QString text = PdfText(pdf);
    for (const QString& shown : {Key(3), QStringLiteral("甘肃贸易公司"), QStringLiteral("甲等"), QStringLiteral("5000"),
                                 QStringLiteral("兰州测试宾馆")})
        EXPECT_TRUE(text.contains(shown)) << shown.toStdString() << text.toStdString();

    // A file of its own, so the text read back cannot be the first sheet's.
    pdf = m_root.filePath(QStringLiteral("product.pdf"));
    // The printer is shared by the sink, so the new name takes effect for the next sheet without
    // making a new sink.
    PrtPrinter().setOutputFileName(pdf);
    putFormat(QStringLiteral("format\\Gycpb.rvl"), Gycpxx::kPrintFormat, 2);
    Gycpxx product;
    product.Prepare(Key(3), QStringLiteral("甘肃贸易公司"), QStringLiteral("<产品信息>钢材木材</产品信息>"));
    ASSERT_TRUE(product.PrintProduct(sink.get()));
    text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("钢材木材"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("兰州测试宾馆"))) << text.toStdString();
}

TEST_F(GysPrintTest, AMissingFormatIsToldAndWritesNoFile)
{
    Gysxx card;
    Gyszx credit;
    Gycpxx product;
    struct Case {
        std::function<bool()> print;
        QString format;
    };
    // No format was put into the store, so all three sheets fail at the same step.
    const Case cases[] = {{[&] { return card.PrintSupplier(sink.get()); }, Gysxx::kPrintFormat},
                          {[&] { return credit.PrintCredit(sink.get()); }, Gyszx::kPrintFormat},
                          {[&] { return product.PrintProduct(sink.get()); }, Gycpxx::kPrintFormat}};
    for (const Case& c : cases) {
        seams->sink.calls.clear();
        EXPECT_FALSE(c.print());
        EXPECT_EQ(seams->sink.messageTexts(), QStringList{QStringLiteral("打印格式%1不存在!").arg(c.format)});
        // The format is looked up before printing starts, so a refused sheet leaves no empty file
        // behind.
        EXPECT_FALSE(QFile::exists(pdf));
    }
}
