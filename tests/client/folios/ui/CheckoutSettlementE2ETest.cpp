// Check-out settlement against the in-process server: the payment dialog's
// figures and customers, an ordinary and a group settlement with the
// folio's balance left at its credit, a failed payment entry resumed without
// a second dialog or a second write, and a cancelled dialog that leaves
// nothing behind.
#include "tests/client/folios/ui/CheckoutTestSupport.h"

#include "client/common/ui/CmnGrd.h"
#include "client/folios/rules/CheckoutCommit.h"
#include "client/folios/rules/CheckoutListing.h"
#include "client/folios/rules/FolioAccount.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/folios/rules/PaymentRules.h"
#include "client/folios/ui/QrtfFrm.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TextUtil.h"

#include <QPlainTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::folios;
using namespace hostra::test;

namespace {

// Refuses the folio writes of one entry while armed.
class RefusingApi final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    // The database whose writes are watched. A write elsewhere is forwarded even when its value
    // holds the refused text.
    QString database;
    QString refusedText;  // a value holding it is refused

    // A refusal hands back a default-constructed outcome without calling the wrapped api, so the
    // server's data stays as it was and the caller sees only the outcome. While refusedText is
    // empty nothing is refused, which is how a test disarms the wrapper halfway.
    ReplaceOutcome ReplaceRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        if (!refusedText.isEmpty() && d == database && v.contains(refusedText))
            return ReplaceOutcome{};
        return ForwardingProtocolApi::ReplaceRecord(d, i, k, v);
    }
    // An entry is claimed under its number by a conditional replace.
    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        // Same condition as in ReplaceRecord. Both paths need it, because an entry sent through
        // the one left open would reach the server.
        if (!refusedText.isEmpty() && d == database && v.contains(refusedText))
            return CompareWrite{};
        return ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
    }
};

// The tag's value of every record of the item, in the order of the keys.
QStringList Values(ProtocolApi& api, const QString& db, const QString& item, const QString& tag)
{
    // Records are asked for by position from 1 until the name comes back empty or carries the
    // error mark. A listing that fails halfway therefore looks like a shorter list, so the
    // expected lists below name every value instead of testing for one.
    QList<ChargeEntry> entries;
    for (int n = 1;; ++n) {
        const QString key = api.GetRecordName(db, item, n);
        if (key.isEmpty() || key.contains(tavo::protocol::kErrorMark))
            break;
        entries.append({key, api.ReadRecord(db, item, key)});
    }
    // A record without the tag still adds a value, an empty one, so positions stay comparable
    // between tags. The guarantee deposit, for instance, shows as "" in the list of received
    // amounts.
    QStringList values;
    for (const ChargeEntry& entry : OrderedByKey(entries))
        values.append(tavo::GetTagValue(entry.record, tag));
    return values;
}

// Seeds one folio whose figures the settlement tests share: charges 200.00, received 100.00 and a
// guarantee of 300.00. The helpers read through client.api and not through the window's api, so
// they see what the server really holds even when a test gives the window an api that fails.
class CheckoutSettlementE2E : public CheckoutServerTest {
protected:
    void SetUp() override
    {
        CheckoutServerTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function. Without this check
        // the seeding would go on with a fixture that is half set up.
        if (HasFatalFailure())
            return;
        // The order matters: the payment dialog starts on the first method, and the tests expect
        // 现金 there.
        entries(QStringLiteral("支付方式"), {"<内容>现金</内容>", "<内容>支票</内容>"});
        const QString customers = GroupCustomerDb();
        client.api.CreateDatabase(customers);
        client.api.CreateItem(customers, kGroupCustomerItem, QString());
        // Two units that differ in what counts here: 00012345 has its signing suspended, 00012346
        // is valid. ASSERT stops the setup when a write fails, since the refusals tested later
        // would otherwise have another cause.
        ASSERT_EQ(client.api.WriteRecord(customers, kGroupCustomerItem, "00012345",
                                         "<单位名称>停签公司</单位名称><状态>暂停签单</状态>"),
                  0);
        ASSERT_EQ(client.api.WriteRecord(customers, kGroupCustomerItem, "00012346",
                                         "<单位名称>华联公司</单位名称><状态>有效</状态>"),
                  0);
        post(kSolo, ChargeKind::Catering, "<费用名称>中餐</费用名称><金额>200.00</金额>");
        post(kSolo, ChargeKind::Deposit, "<信用保证种类>现金</信用保证种类><实收金额>100.00</实收金额>");
        // The guarantee carries 信用金额 and no 实收金额. It does not lower the due, but it stays on the
        // folio as the 300 that the balance checks expect after a settlement.
        post(kSolo, ChargeKind::Deposit, "<信用保证种类>担保</信用保证种类><信用金额>300.00</信用金额>");
    }
    // Loads the account afresh on every call, so the figure comes from the stored records. A
    // failed load is reported, but the balance is still returned.
    tavo::Money balance(const QString& folio)
    {
        FolioAccount account(client.api);
        EXPECT_TRUE(account.load(folio));
        return account.balance();
    }
    // Without an argument this lists the kinds of the deposit entries, which shows which entries a
    // settlement added and in what order. With a tag it lists that field of the same entries,
    // position by position.
    QStringList deposits(const char* tag = "信用保证种类")
    {
        return Values(client.api, FolioChargeDb(kSolo), ChargeItemName(ChargeKind::Deposit), QString::fromUtf8(tag));
    }
    bool registered(const QString& folio)
    {
        return folios::FolioRegister(client.api, login, clock).LoadJzhQd().contains(folio);
    }
    // Opens the window on the seeded folio with a room fee of 45.50 typed into the first row. The
    // due becomes 200.00 - 100.00 + 45.50 = 145.50. The timer's handler is called directly, so the
    // test need not wait for the timer. Passing an api puts a wrapper between the window and the
    // server.
    void openSolo(ProtocolApi* api = nullptr)
    {
        open(api);
        window->Jzh()->setEditText(kSolo);
        grid().SetTextMatrix(1, kFeeCol, QStringLiteral("45.50"));
        window->Timer1_Timer();
    }
};

}  // namespace

// The figures hang together as received plus discount less due. The discount proposed is the part
// of the due below one yuan, here 0.30 of 512.30, so 600 received gives 600 + 0.30 - 512.30 =
// 88.00 change.
TEST_F(CheckoutSettlementE2E, ThePaymentDialogsChangeAndConfirmFollowBothAmounts)
{
    QrtfFrm dialog(client.api);
    EXPECT_EQ(dialog.Zffs()->currentText(), "现金");
    dialog.Prepare(QStringLiteral("270307100000 结账退房"), QStringLiteral("512.30"));
    EXPECT_EQ(dialog.Zkje()->text(), "0.30");
    EXPECT_FALSE(dialog.QrCmd()->isEnabled());
    dialog.Ssje()->setText(QStringLiteral("600"));
    EXPECT_EQ(dialog.Zsje()->text(), "88.00");
    EXPECT_TRUE(dialog.QrCmd()->isEnabled());
    // Changing the discount alone recomputes the change.
    dialog.Zkje()->setText(QStringLiteral("0"));
    // With the discount at 0 the change is 600 - 512.30 = 87.70, although the received amount was
    // not touched again.
    EXPECT_EQ(dialog.Zsje()->text(), "87.70");
    dialog.Ssje()->setText(QStringLiteral("500"));
    // 500 does not cover 512.30, so the change is left blank instead of going negative, and
    // confirming is disabled.
    EXPECT_EQ(dialog.Zsje()->text(), "");
    EXPECT_FALSE(dialog.QrCmd()->isEnabled());
    // Confirming an underpayment is refused all the same.
    dialog.QrCmd_Click();
    EXPECT_FALSE(dialog.Payment().has_value());
    // The handler was called directly, past the disabled button. Its own check has to refuse the
    // payment and tell the user once.
    EXPECT_EQ(sink.calls.size(), 1);
    // An expression in the discount is replaced by its value on Enter.
    dialog.Zkje()->setText(QStringLiteral("512.3*0.1"));
    dialog.Zkje_Enter();
    EXPECT_EQ(dialog.Zkje()->text(), "51.23");

    // A fresh dialog for a negative due, where the proposed discount must come out as a plain
    // 0.00.
    QrtfFrm refund(client.api);
    refund.Prepare(QStringLiteral("退款"), QStringLiteral("-20.00"));
    EXPECT_EQ(refund.Zkje()->text(), "0.00");
}

TEST_F(CheckoutSettlementE2E, ACustomerThatMayNotSignIsRefusedOnTheStoredRecord)
{
    QrtfFrm dialog(client.api);
    dialog.Prepare(QStringLiteral("结账"), QStringLiteral("100.00"));
    // Letters typed into the number are upper case.
    Press(dialog.khh(), Qt::Key_T, QStringLiteral("t"));
    EXPECT_EQ(dialog.khh()->text(), "T");
    // Setting the text does not move the focus, so the handler for leaving the field is called by
    // hand after each number in this test.
    dialog.khh()->setText(QStringLiteral("00012345"));
    dialog.khh_LostFocus();
    EXPECT_EQ(dialog.khh()->text(), "");
    ASSERT_EQ(sink.messageTexts(), QStringList{"该单位的状态不是空白或：可用，处于：暂停签单请检查！"});
    EXPECT_EQ(sink.calls.at(0).title, "不能签单");

    // A valid customer's name replaces a remark that lacks it.
    dialog.Skbz()->setPlainText(QStringLiteral("支票001"));
    dialog.khh()->setText(QStringLiteral("00012346"));
    dialog.khh_LostFocus();
    EXPECT_EQ(dialog.khh()->text(), "00012346");
    EXPECT_EQ(dialog.Skbz()->toPlainText(), "华联公司");
    // A number that does not exist is emptied.
    dialog.khh()->setText(QStringLiteral("00099999"));
    dialog.khh_LostFocus();
    EXPECT_EQ(dialog.khh()->text(), "");
    EXPECT_EQ(sink.calls.last().text, kNoSuchCustomer);

    // Confirming checks the status again, also for a number put in without
    // leaving the field.
    sink.calls.clear();
    // khh_LostFocus is deliberately not called here. The 100 received covers the due of 100.00, so
    // the unit's status is the only thing left that can stop the confirmation.
    dialog.khh()->setText(QStringLiteral("00012345"));
    dialog.Ssje()->setText(QStringLiteral("100"));
    dialog.QrCmd_Click();
    EXPECT_FALSE(dialog.Payment().has_value());
    EXPECT_EQ(dialog.khh()->text(), "");
    EXPECT_EQ(sink.messageTexts(), QStringList{"该单位的状态不是空白或：可用，处于：暂停签单请检查！"});
}

// A unit's record or the search for units that got no answer (refused, or
// its reply lost) is told as such, never as a unit that does not exist: the
// number typed stays, nobody signs on it, and once the record is read the
// unit signs.
TEST_F(CheckoutSettlementE2E, ACustomerThatCouldNotBeReadIsToldAndSignsNothing)
{
    // Both kinds of missing answer must lead to the same messages and leave the same state, so the
    // whole sequence runs once for each with a new api and dialog.
    for (const QString& reply : {kNoConnectionReply, kTimeoutReply}) {
        SCOPED_TRACE(reply.toStdString());
        TroubledApi api(client.api);
        api.failReply = reply;
        QrtfFrm dialog(api);
        dialog.Prepare(QStringLiteral("结账"), QStringLiteral("100.00"));
        sink.calls.clear();
        // Armed only after the dialog has been built and prepared, so the failure hits the unit's
        // record and nothing the dialog read before.
        api.failDatabase = GroupCustomerDb();
        api.failKey = QStringLiteral("00012346");
        dialog.khh()->setText(QStringLiteral("00012346"));
        dialog.khh_LostFocus();
        EXPECT_EQ(dialog.khh()->text(), "00012346");
        // The unit signs for the bill: its record decides.
        dialog.Skbz()->setPlainText(QStringLiteral("华联公司"));
        dialog.Ssje()->setText(QStringLiteral("100"));
        dialog.QrCmd_Click();
        EXPECT_FALSE(dialog.Payment().has_value());
        EXPECT_EQ(dialog.khh()->text(), "00012346");
        // One message comes from leaving the field and one from confirming. Confirming reads the
        // record again and does not rely on the earlier failed attempt.
        ASSERT_EQ(sink.messageTexts(), (QStringList{"单位资料读取失败，请重试！", "单位资料读取失败，请重试！"}));
        EXPECT_EQ(sink.calls.at(0).title, "错误");

        // The search for units.
        sink.calls.clear();
        api.failFinds = true;
        dialog.khh()->setText(QStringLiteral("华联"));
        dialog.khh_Lookup();
        ASSERT_EQ(sink.messageTexts(), QStringList{"单位查找失败，请重试！"});
        EXPECT_EQ(dialog.khh()->text(), "华联");
        // No list of units may be open after a failed search. Loaded() is asked first, so
        // Instance() is not called while the grid is not loaded.
        EXPECT_TRUE(!CmnGrd::Loaded() || !CmnGrd::Instance().isVisible());

        sink.calls.clear();
        api.failFinds = false;
        // Clearing the database ends the failure. The remark and the 100 received are still in the
        // dialog, so only the number has to be set again before confirming.
        api.failDatabase.clear();
        dialog.khh()->setText(QStringLiteral("00012346"));
        dialog.QrCmd_Click();
        ASSERT_TRUE(dialog.Payment().has_value());
        EXPECT_EQ(dialog.Payment()->groupNumber, "00012346");
        EXPECT_TRUE(sink.calls.isEmpty());
    }
}

// Follows one settlement through every place it writes: deposits, room fee, settlement record,
// register, closed folios, room, departures and log. With 150 tendered on 145.50 and a discount of
// 0.50, 145.00 is booked as received.
TEST_F(CheckoutSettlementE2E, AnOrdinaryFullSettlementPaysClosesAndReleases)
{
    openSolo();
    EXPECT_EQ(window->Zysje()->text(), "145.50");
    // Loaded before the settlement, so the credit compared at the end is the one the folio held
    // beforehand and not one that includes the discount entry.
    FolioAccount before(client.api);
    ASSERT_TRUE(before.load(kSolo));
    QString shownDue, proposed;
    // The callback has to be in place before the click, because the dialog is shown and answered
    // while the click is still being handled. The values it captures are compared only after the
    // click returns.
    WhenPaymentDialog(window.get(), [&](QrtfFrm& dialog) {
        shownDue = dialog.Ysje()->text();
        proposed = dialog.Zkje()->text();
        dialog.Ssje()->setText(QStringLiteral("150"));
        dialog.QrCmd()->click();
    });
    window->QrCmd()->click();
    EXPECT_EQ(shownDue, "145.50");
    EXPECT_EQ(proposed, "0.50");

    EXPECT_EQ(deposits(), (QStringList{"现金", "担保", "结账实收", "结账折扣"}));
    // The deposit entry takes what the folio owed after the discount, 145.50 - 0.50 = 145.00. The
    // settlement record checked below keeps the 150.00 handed over, so the two amounts differ on
    // purpose.
    EXPECT_EQ(deposits("实收金额"), (QStringList{"100.00", "", "145.00", ""}));
    EXPECT_EQ(deposits("信用金额"), (QStringList{"", "300.00", "", "0.50"}));
    const QString roomFees = FolioChargeDb(kSolo);
    EXPECT_EQ(Values(client.api, roomFees, ChargeItemName(ChargeKind::RoomFee), "费用名称"), QStringList{"结账房费"});
    EXPECT_EQ(Values(client.api, roomFees, ChargeItemName(ChargeKind::RoomFee), "金额"), QStringList{"45.50"});
    EXPECT_EQ(Values(client.api, roomFees, ChargeItemName(ChargeKind::RoomFee), "备注"), QStringList{"最终结算"});
    EXPECT_EQ(Values(client.api, roomFees, kSettlementItem, "实收金额"), QStringList{"150.00"});
    // Closed, listed among today's closed folios, the room empty, the
    // departure listed.
    EXPECT_FALSE(registered(kSolo));
    EXPECT_EQ(Values(client.api, ClosedFolioDb(QDate(2027, 3, 9)), kRegisterItem, QString()).size(), 1);
    EXPECT_EQ(client.api.ReadRecord(ClosedFolioDb(QDate(2027, 3, 9)), kRegisterItem, "1").trimmed(), kSolo);
    EXPECT_FALSE(StayHasGuest(RoomStayService(client.api, login).GetRmRec("306")));
    EXPECT_EQ(Values(client.api, DeparturesDayDb(QDate(2027, 3, 9)), kDeparturesItem, "客人姓名"),
              QStringList{"王五"});
    EXPECT_EQ(tavo::GetTagValue(GetKfjbxx(client.api, "306"), "房态"), "待扫");
    // The balance is the credit the folio held.
    EXPECT_EQ(balance(kSolo), *tavo::Money::Parse("300"));
    // Worked through: received 100 + 145 and credit 300 + 0.50 make 545.50, less charges of 200 +
    // 45.50 leaves 300. The discount is booked as credit, so it cancels out against the charges.
    EXPECT_EQ(balance(kSolo), before.credit());
    EXPECT_EQ(window->Jzh()->currentText(), "");
    // The closed folio must also be gone from the list of choices, and the grid is back to its
    // heading and one blank row.
    EXPECT_EQ(window->Jzh()->findText(kSolo), -1);
    EXPECT_EQ(grid().Rows(), 2);
    EXPECT_EQ(cell(1, kGuestCol), "");
    ASSERT_FALSE(login.log().isEmpty());
    EXPECT_EQ(login.log().last().content, kSolo + " 结账退房");
    EXPECT_EQ(login.log().last().remark, "费用:200.00,100.00,45.50, 实收:");
}

// Runs CheckoutCommit directly with a payment filled in by hand, so neither window nor dialog
// takes part. It shows that a group settlement books both amounts as credit and none as received.
TEST_F(CheckoutSettlementE2E, AGroupSettlementCreditsTheDueLessTheDiscount)
{
    post(kSolo, ChargeKind::Catering, "<费用名称>宴会</费用名称><金额>700.00</金额>");
    CheckoutListing listing = LoadCheckoutListing(client.api, login, kSolo);
    QList<QStringList> rows = TickedForCheckout(listing.rows, clock.now());
    // With the room fee at 0.00 no fee entry is written, which the empty list further down
    // confirms. The due then rests on the posted charges alone: 200 + 700 - 100 = 800.
    rows[0][kFeeCol] = QStringLiteral("0.00");
    // Charges 900, received 100: the due is 800.00.
    CheckoutProgress progress;
    CheckoutPayment payment;
    payment.method = QStringLiteral("挂账");
    // The amounts are given both as text and as Money. Nothing here derives one from the other, so
    // a change to a figure has to be made in both forms.
    payment.dueText = QStringLiteral("800.00");
    payment.discountText = QStringLiteral("20");
    payment.remark = QStringLiteral("华联公司");
    payment.groupNumber = QStringLiteral("00012346");
    payment.due = *tavo::Money::Parse("800");
    payment.discount = *tavo::Money::Parse("20");
    progress.payment = payment;
    CheckoutInput input{kSolo, rows, true, QStringLiteral("王五"), QStringLiteral("待扫"), {}, {}, {}};
    const CheckoutOutcome outcome = CheckoutCommit(client.api, login, clock).Run(input, progress, "前台", "收银员");
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(deposits(), (QStringList{"现金", "担保", "团队结算", "团队折扣"}));
    // 800.00 less the discount of 20 gives 780.00. Together the two entries cover the whole due,
    // so the balance is 100 + 300 + 780 + 20 - 900 = 300.
    EXPECT_EQ(deposits("信用金额"), (QStringList{"", "300.00", "780.00", "20.00"}));
    const QString db = FolioChargeDb(kSolo);
    EXPECT_EQ(Values(client.api, db, ChargeItemName(ChargeKind::Group), "金额"), QStringList{"780.00"});
    EXPECT_EQ(Values(client.api, db, ChargeItemName(ChargeKind::Group), "团队编号"), QStringList{"00012346"});
    EXPECT_EQ(Values(client.api, db, ChargeItemName(ChargeKind::RoomFee), "金额"), QStringList{});
    EXPECT_EQ(balance(kSolo), *tavo::Money::Parse("300"));
    EXPECT_EQ(sink.messageTexts(), (QStringList{"账务已经结清", "团队账务已经保存"}));
}

// The remark is free text placed inside tagged records, so a tag typed into it must not be read as
// a field of the record.
TEST_F(CheckoutSettlementE2E, ATypedRemarkStaysTextInEveryMoneyRecord)
{
    // A remark that forges the discount entry's received amount: the
    // folio's received total must still count the settlement.
    openSolo();
    WhenPaymentDialog(window.get(), [&](QrtfFrm& dialog) {
        dialog.Skbz()->setPlainText(QStringLiteral("支票号123<实收金额>-145.00</实收金额>"));
        dialog.Ssje()->setText(QStringLiteral("150"));
        dialog.QrCmd()->click();
    });
    window->QrCmd()->click();
    EXPECT_FALSE(registered(kSolo));
    FolioAccount account(client.api);
    ASSERT_TRUE(account.load(kSolo));
    // 100 from the deposit and 145 from the settlement. Had the forged -145.00 been counted, the
    // total would be 100.
    EXPECT_EQ(account.received(), *tavo::Money::Parse("245"));
    EXPECT_EQ(balance(kSolo), *tavo::Money::Parse("300"));
    // The angle brackets are stored as their full-width forms. The remark stays readable but no
    // longer holds a tag, and the same text appears in both deposit entries and the settlement
    // record.
    const QString shown = QStringLiteral("支票号123＜实收金额＞-145.00＜/实收金额＞");
    EXPECT_EQ(deposits("备注"), (QStringList{"", "", shown, shown}));
    EXPECT_EQ(Values(client.api, FolioChargeDb(kSolo), kSettlementItem, "备注"), QStringList{shown});
    EXPECT_EQ(Values(client.api, FolioChargeDb(kSolo), kSettlementItem, "实收金额"), QStringList{"150.00"});
}

TEST_F(CheckoutSettlementE2E, ARemarkWithAngleBracketsStillChecksOut)
{
    openSolo();
    WhenPaymentDialog(window.get(), [&](QrtfFrm& dialog) {
        dialog.Skbz()->setPlainText(QStringLiteral("预付<500元>"));
        dialog.Ssje()->setText(QStringLiteral("150"));
        dialog.QrCmd()->click();
    });
    window->QrCmd()->click();
    EXPECT_FALSE(registered(kSolo));
    EXPECT_FALSE(StayHasGuest(RoomStayService(client.api, login).GetRmRec("306")));
    EXPECT_EQ(deposits(), (QStringList{"现金", "担保", "结账实收", "结账折扣"}));
    EXPECT_EQ(Values(client.api, FolioChargeDb(kSolo), kSettlementItem, "备注"), QStringList{"预付＜500元＞"});

    // A group settlement's remark is also the unit's name of its entry.
    const QString closer = QStringLiteral("见</备注>附件");
    CheckoutPayment payment;
    payment.method = QStringLiteral("挂账");
    payment.dueText = QStringLiteral("0.00");
    payment.discountText = QStringLiteral("0");
    payment.remark = closer;
    payment.groupNumber = QStringLiteral("00012346");
    // The entries are only built here, not written, so their text can be checked without touching
    // the folio that was just closed.
    const QList<CheckoutCommit::Entry> entries =
        CheckoutCommit::PaymentEntries(payment, "王五", "2027-03-09", "12:30:00", "前台", "收银员");
    // ASSERT and not EXPECT, because the third entry is accessed by index below.
    ASSERT_EQ(entries.size(), 3);
    for (const CheckoutCommit::Entry& entry : entries) {
        EXPECT_TRUE(tavo::IsWritableRecord(QStringLiteral("x"), QStringLiteral("1"), entry.text)) << entry.name.toStdString();
        EXPECT_EQ(tavo::GetTagValue(entry.text, "备注"), "见＜/备注＞附件") << entry.name.toStdString();
    }
    EXPECT_EQ(tavo::GetTagValue(entries[2].text, "单位名称"), "见＜/备注＞附件");
}

// Entries are saved before any guest is checked out. A failure in between leaves the folio open
// with part of its payment stored, and the next confirm must complete it without repeating what is
// there.
TEST_F(CheckoutSettlementE2E, AFailedEntryStopsBeforeAnyGuestLeavesAndIsResumedOnce)
{
    RefusingApi refusing(client.api);
    refusing.database = FolioChargeDb(kSolo);
    // Chosen to hit a single step: the settlement record and the received amount go through, then
    // the discount entry, whose value holds this text, is refused.
    refusing.refusedText = QStringLiteral("结账折扣");
    openSolo(&refusing);
    int dialogs = 0;
    WhenPaymentDialog(window.get(), [&](QrtfFrm& dialog) {
        ++dialogs;
        dialog.Ssje()->setText(QStringLiteral("150"));
        dialog.QrCmd()->click();
    });
    window->QrCmd()->click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(registered(kSolo));
    EXPECT_TRUE(StayHasGuest(RoomStayService(client.api, login).GetRmRec("306")));
    ASSERT_FALSE(sink.calls.isEmpty());
    EXPECT_EQ(sink.calls.last().text,
              "结账没有完成：结账折扣保存失败，客人没有退房。已经保存：结账信息、结账实收。再按确认时只补存其余项目。");
    // The folio stays selected, so a second click on confirm takes up the same settlement.
    EXPECT_EQ(window->Jzh()->currentText(), kSolo);

    // The next confirm shows no dialog and posts only what is missing.
    refusing.refusedText.clear();
    // This callback is expected never to run. If a dialog did appear it would be counted and
    // cancelled, and both the count and the closed folio checked below would give it away.
    WhenPaymentDialog(window.get(), [&](QrtfFrm& dialog) {
        ++dialogs;
        dialog.Qxcmd()->click();
    });
    window->QrCmd()->click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(registered(kSolo));
    EXPECT_EQ(deposits(), (QStringList{"现金", "担保", "结账实收", "结账折扣"}));
    const QString db = FolioChargeDb(kSolo);
    // Exactly one settlement record and one room fee: the steps saved at the first attempt were
    // not written again.
    EXPECT_EQ(Values(client.api, db, kSettlementItem, "实收金额").size(), 1);
    EXPECT_EQ(Values(client.api, db, ChargeItemName(ChargeKind::RoomFee), "金额"), QStringList{"45.50"});
    EXPECT_FALSE(StayHasGuest(RoomStayService(client.api, login).GetRmRec("306")));
    EXPECT_EQ(balance(kSolo), *tavo::Money::Parse("300"));
}

// The dialog is filled in completely before it is cancelled, so anything carried over, to the
// server or into the next folio's dialog, would show.
TEST_F(CheckoutSettlementE2E, ACancelledDialogWritesNothingAndLeavesNothingForTheNextFolio)
{
    openSolo();
    WhenPaymentDialog(window.get(), [&](QrtfFrm& dialog) {
        dialog.khh()->setText(QStringLiteral("00012346"));
        dialog.Skbz()->setPlainText(QStringLiteral("华联公司"));
        dialog.Ssje()->setText(QStringLiteral("150"));
        dialog.Qxcmd()->click();
    });
    window->QrCmd()->click();
    EXPECT_EQ(deposits(), (QStringList{"现金", "担保"}));
    EXPECT_TRUE(Values(client.api, FolioChargeDb(kSolo), kSettlementItem, "实收金额").isEmpty());
    EXPECT_TRUE(registered(kSolo));

    window->Jzh()->setEditText(kFolio);
    // Row 0 holds the headings, so the fees start at row 1.
    for (int r = 1; r < grid().Rows(); ++r)
        grid().SetTextMatrix(r, kFeeCol, QStringLiteral("0.00"));
    // The strings start as "-" so that an empty result proves the dialog was shown and read.
    // Starting them empty would let the test pass without any dialog.
    QString number = QStringLiteral("-"), remark = QStringLiteral("-");
    WhenPaymentDialog(window.get(), [&](QrtfFrm& dialog) {
        number = dialog.khh()->text();
        remark = dialog.Skbz()->toPlainText();
        dialog.Qxcmd()->click();
    });
    window->QrCmd()->click();
    EXPECT_EQ(number, "");
    EXPECT_EQ(remark, "");
}

// Separates a category that could not be read from one that is really empty. The first blocks the
// confirmation; the second allows it, with an empty method.
TEST_F(CheckoutSettlementE2E, ThePaymentDialogConfirmsNoPaymentWhoseMethodsCouldNotBeRead)
{
    struct Case {
        const char* name;
        bool readLost;       // the read of 支付方式 answers a time-out
        bool emptyCategory;  // the category holds no entry (read fine)
        bool confirmed;
        QString method;
    };
    // The empty category last: it changes the server's data.
    const QList<Case> cases = {
        {"listed", false, false, true, "现金"},
        {"read lost", true, false, false, ""},
        {"empty category", false, true, true, ""},
    };
    for (const Case& c : cases) {
        if (c.emptyCategory) {
            // Deleting the item and creating it again leaves the category in place but without
            // entries, so reading it succeeds and yields nothing.
            ASSERT_EQ(client.api.DeleteItem(CategoryDatabase(), QStringLiteral("支付方式")), 0);
            ASSERT_EQ(client.api.CreateItem(CategoryDatabase(), QStringLiteral("支付方式"), QString()), 0);
        }
        TroubledApi api(client.api);
        // The failure must be armed before the dialog is built, since the methods are already read
        // by the time its constructor returns.
        if (c.readLost) {
            api.failDatabase = CategoryDatabase();
            api.failKey = QStringLiteral("支付方式");
        }
        sink.calls.clear();
        QrtfFrm dialog(api);
        dialog.Prepare(kSolo + QStringLiteral(" 结账退房"), QStringLiteral("145.50"));
        // The amount is typed as key presses, which need an active window and the focus in the
        // field.
        ASSERT_TRUE(ShowActive(&dialog)) << c.name;
        ASSERT_TRUE(FocusOn(dialog.Ssje())) << c.name;
        TypeText(QStringLiteral("150"));
        ASSERT_TRUE(dialog.QrCmd()->isEnabled()) << c.name;
        dialog.QrCmd()->click();
        EXPECT_EQ(dialog.Payment().has_value(), c.confirmed) << c.name;
        // A confirmed payment closes the dialog; a refused one leaves it open for the user.
        EXPECT_EQ(dialog.isVisible(), !c.confirmed) << c.name;
        if (c.confirmed) {
            EXPECT_EQ(dialog.Payment()->method, c.method) << c.name;
            EXPECT_TRUE(sink.calls.isEmpty()) << c.name;
        } else {
            EXPECT_EQ(sink.messageTexts(), QStringList{kMethodsUnread}) << c.name;
        }
        dialog.hide();
    }
}

TEST_F(CheckoutSettlementE2E, ACheckOutWhosePaymentMethodsCouldNotBeReadSettlesNothing)
{
    TroubledApi api(client.api);
    api.failDatabase = CategoryDatabase();
    api.failKey = QStringLiteral("支付方式");
    openSolo(&api);
    // Starts as false and is set only inside the callback, so the test also fails when no dialog
    // appears. The state has to be taken there, because the dialog is cancelled before the click
    // returns.
    bool refusedWhileOpen = false;
    WhenPaymentDialog(window.get(), [&](QrtfFrm& dialog) {
        ASSERT_TRUE(FocusOn(dialog.Ssje()));
        TypeText(QStringLiteral("150"));
        dialog.QrCmd()->click();
        refusedWhileOpen = dialog.isVisible() && !dialog.Payment();
        dialog.Qxcmd()->click();
    });
    window->QrCmd()->click();
    EXPECT_TRUE(refusedWhileOpen);
    EXPECT_EQ(sink.messageTexts(), QStringList{kMethodsUnread});
    // Nothing paid, nothing closed: the folio stands as it did.
    EXPECT_TRUE(registered(kSolo));
    EXPECT_EQ(deposits(), (QStringList{"现金", "担保"}));
    EXPECT_TRUE(StayHasGuest(RoomStayService(client.api, login).GetRmRec("306")));
}

// The failed read blocks the check-out before the payment dialog opens, so no money is taken for a
// room whose next status is unknown.
TEST_F(CheckoutSettlementE2E, ACheckOutWaitsForTheStatusesAfterUseAndReadsThemAgain)
{
    // The room's status once empty is never guessed from a list that could
    // not be read; a later click reads it again.
    TroubledApi api(client.api);
    api.failDatabase = CategoryDatabase();
    api.failKey = QStringLiteral("使用后房态");
    openSolo(&api);
    EXPECT_EQ(window->Yhft()->count(), 0);
    // A dialog shown meanwhile would be cancelled; none is.
    bool firstClick = true;
    bool shownAtFirst = false;
    WhenPaymentDialog(window.get(), [&](QrtfFrm& dialog) {
        // This callback may still be waiting when the second click opens a dialog, as none
        // appeared for the first. Without the guard it would cancel the dialog that the later
        // callback is meant to confirm.
        if (!firstClick)
            return;
        shownAtFirst = true;
        dialog.Qxcmd()->click();
    });
    window->QrCmd()->click();
    firstClick = false;
    EXPECT_FALSE(shownAtFirst);
    EXPECT_EQ(sink.messageTexts(), QStringList{kAfterUseUnread});
    EXPECT_TRUE(registered(kSolo));

    // From here the category can be read again. The window stays open with its typed fee, so the
    // second click itself has to fetch the list.
    api.failDatabase.clear();
    sink.calls.clear();
    bool dialogShown = false;
    WhenPaymentDialog(window.get(), [&](QrtfFrm& dialog) {
        dialogShown = true;
        ASSERT_TRUE(FocusOn(dialog.Ssje()));
        TypeText(QStringLiteral("150"));
        dialog.QrCmd()->click();
    });
    window->QrCmd()->click();
    EXPECT_TRUE(dialogShown);
    // The status selected from the list read at the second click is also the one stored for the
    // room.
    EXPECT_EQ(window->Yhft()->currentText(), "待扫");
    EXPECT_FALSE(registered(kSolo));
    EXPECT_EQ(tavo::GetTagValue(GetKfjbxx(client.api, "306"), "房态"), "待扫");
}
