// The check-out window against the in-process server: a folio's rooms and
// beds listed and ticked, the band proposed, the fees computed and typed,
// the totals from the folio's own account, reads that fail, the room-fee
// line, and a busy window that takes no second click and closes only once
// its work has ended.
#include "tests/client/folios/ui/CheckoutTestSupport.h"

#include "client/folios/ui/Register.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"
#include "client/frontdesk/ui/ChargesWindowLauncher.h"
#include "client/shell/WindowRegistry.h"
#include "tests/support/PacedTyping.h"

#include <QIcon>
#include <QImage>
#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::folios;
using namespace hostra::test;

namespace {

using JztfFrmE2E = CheckoutServerTest;

}  // namespace

TEST_F(JztfFrmE2E, AFoliosRoomsAndBedsAreListedTickedAndStampedWithTheClock)
{
    open();
    EXPECT_EQ(window->windowTitle(), "客人结账退房");
    EXPECT_EQ(window->Yhft()->currentText(), "待扫");
    EXPECT_EQ(window->Jzh()->count(), 2);
    window->Jzh()->setEditText(kFolio);
    ASSERT_EQ(grid().Rows(), 4);
    EXPECT_EQ(grid().Cols(), kCheckoutColCount);
    EXPECT_EQ(cell(0, kFeeCol), "结账房费");
    // The normal room gives one row, for this folio's guest in slot 02.
    EXPECT_EQ(cell(1, kRoomCol), "305");
    EXPECT_EQ(cell(1, kGuestCol), "李四");
    EXPECT_EQ(cell(1, kFloorCol), "3");
    EXPECT_EQ(cell(1, kPhoneCol), "8305");
    // The room billed guest by guest gives one row per guest of the folio.
    EXPECT_EQ(Column(grid(), kGuestCol), (QStringList{"李四", "甲", "丙"}));
    EXPECT_EQ(Column(grid(), kRoomCol), (QStringList{"305", "410", "410"}));
    for (int r = 1; r < grid().Rows(); ++r) {
        EXPECT_EQ(cell(r, kTickCol), kTicked) << r;
        EXPECT_EQ(cell(r, kCheckoutDateCol), "2027-03-09") << r;
        EXPECT_EQ(cell(r, kCheckoutTimeCol), "12:30") << r;
    }
    EXPECT_EQ(grid().ColWidth(kSlotCol), 0);
    EXPECT_TRUE(window->ListingComplete());
    // Never audited, arrival 15:00, at 12:30 the clock says half: one band up.
    EXPECT_EQ(window->Band(), FeeBand::Full);
    EXPECT_TRUE(window->Sd(2)->isChecked());
    EXPECT_EQ(window->Krxm()->text(), "李四");
    EXPECT_EQ(window->Yxnum()->text(), "3");

    // A double click unticks the current row, and a second one ticks it again.
    grid().SetRow(1);
    emit grid().DblClick();
    EXPECT_EQ(cell(1, kTickCol), "");
    EXPECT_EQ(window->Yxnum()->text(), "2");
    EXPECT_EQ(window->Krxm()->text(), "甲");
    emit grid().DblClick();
    EXPECT_EQ(cell(1, kTickCol), kTicked);
}

TEST_F(JztfFrmE2E, TheTickIsAPictureAndOnlyADoubleClickChangesIt)
{
    open();
    window->resize(900, 400);
    window->show();
    window->Jzh()->setEditText(kFolio);
    ASSERT_EQ(grid().Rows(), 4);
    const auto picture = [&](int row) {
        return grid().model()->data(grid().Matrix().index(grid().Matrix().ToModelRow(row), kTickCol),
                                    Qt::DecorationRole);
    };
    // The painted 结账 cell, minus its last pixel column (the grid line).
    const auto painted = [&](int row) {
        const QRect cellRect = grid().visualRect(grid().Matrix().index(grid().Matrix().ToModelRow(row), kTickCol));
        return grid().viewport()->grab().toImage().copy(cellRect.adjusted(0, 0, -1, -1));
    };
    for (int r = 1; r < grid().Rows(); ++r)
        EXPECT_FALSE(picture(r).value<QIcon>().isNull()) << r;

    // A click on the 结账 cell makes its row current and leaves the tick.
    grid().SetRow(1);
    ClickCell(grid(), 2, kTickCol);
    EXPECT_EQ(grid().Row(), 2);
    EXPECT_EQ(cell(2, kTickCol), kTicked);
    EXPECT_EQ(window->Yxnum()->text(), "3");

    // A double click there unticks that row: no picture, nothing painted
    // but the cell itself, so it looks unlike a ticked row.
    const QImage ticked = painted(2);
    DoubleClickCell(grid(), 2, kTickCol);
    EXPECT_EQ(cell(2, kTickCol), "");
    EXPECT_FALSE(picture(2).isValid());
    window->Timer1_Timer();
    EXPECT_EQ(window->Yxnum()->text(), "2");
    EXPECT_NE(painted(2), ticked);
    DoubleClickCell(grid(), 2, kTickCol);
    EXPECT_EQ(cell(2, kTickCol), kTicked);
    EXPECT_FALSE(picture(2).value<QIcon>().isNull());
}

TEST_F(JztfFrmE2E, TypingAGuestsNameFindsTheFolioAndEscEmptiesTheField)
{
    open();
    window->Jzh()->setEditText(QStringLiteral("王五"));
    Press(window->Jzh(), Qt::Key_Return);
    EXPECT_EQ(window->Jzh()->currentText(), kSolo);
    EXPECT_EQ(window->Folio(), kSolo);
    EXPECT_EQ(cell(1, kGuestCol), "王五");
    window->Jzh()->setEditText(QStringLiteral("无此人"));
    Press(window->Jzh(), Qt::Key_Return);
    EXPECT_EQ(window->Jzh()->currentText(), "0个相关结账号");
    Press(window->Jzh(), Qt::Key_Escape);
    EXPECT_EQ(window->Jzh()->currentText(), "");
}

TEST_F(JztfFrmE2E, AFolioNumberTypedAtAClerksPaceThenEnterLoadsThatFolio)
{
    // A server slow enough that keys come while the window waits for it.
    SlowReplies slow(client.api, 25);
    open(&slow);
    // Listed before the folio typed, so its first digits would complete to it.
    ASSERT_EQ(window->Jzh()->itemText(0), kSolo);
    ASSERT_EQ(window->Jzh()->itemText(1), kFolio);
    ASSERT_TRUE(FocusOn(window->Jzh()));
    // Eleven digits of a listed folio: the box offers no completion, so
    // nothing is read and nothing loads.
    const int before = slow.waits;
    ASSERT_TRUE(TypePaced(kFolio.left(11), 15));
    EXPECT_EQ(window->Jzh()->currentText(), kFolio.left(11));
    EXPECT_EQ(slow.waits, before);
    EXPECT_EQ(window->Folio(), "");
    // The twelfth digit loads the folio. Enter, come while the load waits
    // for the server, is dropped: it would run a search after the load.
    const int listed = window->Jzh()->count();
    int duringWaits = 0;
    ASSERT_TRUE(TypePaced(kFolio.right(1) + QStringLiteral("\r"), 15, &duringWaits));
    EXPECT_GT(duringWaits, 0);
    ASSERT_TRUE(WaitFor([&] { return !window->Busy() && window->Folio() == kFolio; }));
    EXPECT_EQ(window->Jzh()->currentText(), kFolio);
    EXPECT_EQ(window->Jzh()->count(), listed);  // no search ran
    EXPECT_EQ(Column(grid(), kGuestCol), (QStringList{"李四", "甲", "丙"}));
    // Enter once the folio shows searches the number typed: that one folio.
    ASSERT_TRUE(TypePaced(QStringLiteral("\r"), 15));
    ASSERT_TRUE(WaitFor([&] { return !window->Busy() && window->Jzh()->count() == 1; }));
    EXPECT_EQ(window->Jzh()->currentText(), kFolio);
    EXPECT_EQ(window->Jzh()->itemText(0), kFolio);
    EXPECT_EQ(window->Folio(), kFolio);
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();

    // The number the search put in the box is typed over: another folio's
    // number takes its place and loads that folio.
    EXPECT_EQ(window->Jzh()->lineEdit()->selectedText(), kFolio);
    ASSERT_TRUE(TypePaced(kSolo, 15));
    ASSERT_TRUE(WaitFor([&] { return !window->Busy() && window->Folio() == kSolo; }))
        << window->Jzh()->currentText().toStdString();
    EXPECT_EQ(window->Jzh()->currentText(), kSolo);
    EXPECT_EQ(Column(grid(), kGuestCol), QStringList{"王五"});

    // A guest's name typed the same way and Enter find that guest's folio.
    ASSERT_TRUE(TypePaced(QStringLiteral("\x1b李四\r"), 15));
    ASSERT_TRUE(WaitFor([&] { return !window->Busy() && window->Folio() == kFolio; }))
        << window->Jzh()->currentText().toStdString() << " " << window->Folio().toStdString();
    EXPECT_EQ(window->Jzh()->currentText(), kFolio);
    EXPECT_EQ(Column(grid(), kGuestCol), (QStringList{"李四", "甲", "丙"}));
}

TEST_F(JztfFrmE2E, TheAmountDueComesFromTheFoliosAccountWithinOneTick)
{
    post(kSolo, ChargeKind::Catering, "<费用名称>中餐</费用名称><金额>200.00</金额>");
    post(kSolo, ChargeKind::Deposit, "<信用保证种类>现金</信用保证种类><实收金额>100.00</实收金额>");
    post(kSolo, ChargeKind::Deposit, "<信用保证种类>担保</信用保证种类><信用金额>500.00</信用金额>");
    open();
    window->Jzh()->setEditText(kSolo);
    grid().SetTextMatrix(1, kFeeCol, QStringLiteral("45.50"));
    EXPECT_TRUE(WaitFor([&] { return window->Zysje()->text() == "145.50"; }, 600));
    EXPECT_EQ(window->Jzff()->text(), "45.50");
    EXPECT_EQ(window->Zhxfe()->text(), "200.00");
    EXPECT_EQ(window->Zssje()->text(), "100.00");

    // One charge item that cannot be read: no amount due is shown.
    TroubledApi troubled(client.api);
    troubled.failDatabase = FolioChargeDb(kSolo);
    troubled.failKey = QStringLiteral("餐饮娱乐费用");
    window.reset();
    open(&troubled);
    window->Jzh()->setEditText(kSolo);
    EXPECT_FALSE(window->Account().complete());
    EXPECT_EQ(window->Zysje()->text(), JztfFrm::kIncompleteDue);
    EXPECT_EQ(window->Zysje()->text(), "费用数据读取不完整，请刷新后再结账");
}

TEST_F(JztfFrmE2E, OpenFoliosThatCouldNotBeListedAreToldAndATypedFolioStillLoads)
{
    TroubledApi troubled(client.api);
    troubled.failDatabase = FolioRegisterDb();
    troubled.failKey = kRegisterItem;
    open(&troubled);
    EXPECT_EQ(window->Jzh()->count(), 0);
    ASSERT_EQ(sink.messageTexts(), QStringList{"结账号清单读取失败，请重新打开！"});
    EXPECT_EQ(sink.calls.at(0).title, "错误");

    // Opened again with the register answering, both folios are offered.
    troubled.failDatabase.clear();
    window.reset();
    sink.calls.clear();
    open(&troubled);
    EXPECT_EQ(window->Jzh()->count(), 2);
    EXPECT_TRUE(sink.calls.isEmpty());
    window->Jzh()->setEditText(kFolio);
    EXPECT_EQ(window->Folio(), kFolio);
}

TEST_F(JztfFrmE2E, ARoomThatCannotBeReadIsNamedAndTheListingIsIncomplete)
{
    TroubledApi troubled(client.api);
    troubled.failDatabase = RoomStayDatabase(QStringLiteral("410"));
    open(&troubled);
    window->Jzh()->setEditText(kFolio);
    EXPECT_EQ(sink.messageTexts(), QStringList{"房间410数据读取失败"});
    EXPECT_FALSE(window->ListingComplete());
    EXPECT_EQ(Column(grid(), kGuestCol), QStringList{"李四"});
    EXPECT_EQ(window->Zysje()->text(), JztfFrm::kIncompleteDue);

    // A folio the register does not hold is named while the window is shown.
    sink.calls.clear();
    window->show();
    window->Jzh()->setEditText(QStringLiteral("270101010101"));
    ASSERT_EQ(sink.messageTexts(), QStringList{"结账号：270101010101"});
    EXPECT_EQ(sink.calls.at(0).title, "注意");
    EXPECT_EQ(grid().Rows(), 2);
    EXPECT_EQ(cell(1, kGuestCol), "");
}

// A read that got no answer, refused before it left or its reply lost: the
// two ways a read learns nothing.
const QString kUnansweredReplies[] = {kNoConnectionReply, kTimeoutReply};

// The folio's register record could not be read: told as such, never as a
// folio the register does not hold; nothing is listed to settle, and the
// folio loads once the register answers.
TEST_F(JztfFrmE2E, AFolioWhoseRegisterRecordGotNoAnswerIsToldUnreadNotUnregistered)
{
    for (const QString& reply : kUnansweredReplies) {
        SCOPED_TRACE(reply.toStdString());
        TroubledApi troubled(client.api);
        troubled.failReply = reply;
        open(&troubled);
        window->show();
        sink.calls.clear();
        troubled.failDatabase = FolioRegisterDb();
        troubled.failKey = kFolio;
        window->Jzh()->setEditText(kFolio);
        ASSERT_EQ(sink.messageTexts(), QStringList{"结账号270309081500信息读取失败，请重新输入结账号！"});
        EXPECT_EQ(sink.calls.at(0).title, "错误");
        EXPECT_FALSE(window->ListingComplete());
        EXPECT_EQ(grid().Rows(), 2);
        EXPECT_EQ(cell(1, kGuestCol), "");

        sink.calls.clear();
        troubled.failDatabase.clear();
        window->Jzh()->setEditText(QString());
        window->Jzh()->setEditText(kFolio);
        EXPECT_TRUE(sink.calls.isEmpty());
        EXPECT_TRUE(window->ListingComplete());
        EXPECT_EQ(Column(grid(), kGuestCol), (QStringList{"李四", "甲", "丙"}));
        window.reset();
    }
}

// A search of the register that got no answer is told; the text typed stays
// for another Enter, which finds the folio once the server answers.
TEST_F(JztfFrmE2E, ASearchThatGotNoAnswerIsToldAndKeepsTheTextTyped)
{
    for (const QString& reply : kUnansweredReplies) {
        SCOPED_TRACE(reply.toStdString());
        TroubledApi troubled(client.api);
        troubled.failReply = reply;
        open(&troubled);
        sink.calls.clear();
        troubled.failFinds = true;
        window->Jzh()->setEditText(QStringLiteral("王五"));
        Press(window->Jzh(), Qt::Key_Return);
        ASSERT_EQ(sink.messageTexts(), QStringList{"结账号查找失败，请重试！"});
        EXPECT_EQ(sink.calls.at(0).title, "错误");
        EXPECT_EQ(window->Jzh()->currentText(), "王五");

        sink.calls.clear();
        troubled.failFinds = false;
        Press(window->Jzh(), Qt::Key_Return);
        EXPECT_TRUE(sink.calls.isEmpty());
        EXPECT_EQ(window->Folio(), kSolo);
        window.reset();
    }
}

TEST_F(JztfFrmE2E, DjCmdComputesTheTickedRowsFeesInTheSelectedBand)
{
    open();
    window->Jzh()->setEditText(kFolio);
    grid().SetTextMatrix(3, kTickCol, QString());
    grid().SetTextMatrix(3, kFeeCol, QStringLiteral("9.99"));
    grid().SetTextMatrix(2, kPriceCol, QStringLiteral("77.77"));
    // An hourly room, arrived yesterday at 22:10: at 01:15 four hours.
    grid().SetTextMatrix(1, kStatusCol, kHourlyRoomStatus);
    grid().SetTextMatrix(1, kRoomTypeCol, QStringLiteral("钟点房"));
    grid().SetTextMatrix(1, kArrivalTimeCol, QStringLiteral("22:10"));
    clock.set(QDateTime(QDate(2027, 3, 10), QTime(1, 15)));
    grid().SetTextMatrix(1, kArrivalDateCol, QStringLiteral("2027-03-09"));
    window->SetBand(FeeBand::Half);
    window->DjCmd()->click();
    EXPECT_EQ(cell(1, kFeeCol), "70.00");
    EXPECT_EQ(cell(2, kFeeCol), "38.89");
    EXPECT_EQ(cell(3, kFeeCol), "9.99");
    EXPECT_EQ(window->Jzff()->text(), "108.89");

    // A price that does not evaluate keeps the fee; so does an hourly type
    // the price table does not hold.
    grid().SetTextMatrix(2, kPriceCol, QStringLiteral("1.2.3"));
    grid().SetTextMatrix(1, kRoomTypeCol, QStringLiteral("套房"));
    window->SetBand(FeeBand::Full);
    window->DjCmd_Click();
    EXPECT_EQ(cell(1, kFeeCol), "70.00");
    EXPECT_EQ(cell(2, kFeeCol), "38.89");
    EXPECT_TRUE(sink.calls.isEmpty());
}

// An hourly room's fee is never computed from a price table that could not
// be read: the click is told and computes no row; the next click, with the
// table read, computes them all.
TEST_F(JztfFrmE2E, APriceTableThatGotNoAnswerComputesNoFee)
{
    for (const QString& reply : kUnansweredReplies) {
        SCOPED_TRACE(reply.toStdString());
        TroubledApi troubled(client.api);
        troubled.failReply = reply;
        open(&troubled);
        window->Jzh()->setEditText(kFolio);
        grid().SetTextMatrix(1, kStatusCol, kHourlyRoomStatus);
        grid().SetTextMatrix(1, kRoomTypeCol, QStringLiteral("钟点房"));
        grid().SetTextMatrix(1, kArrivalTimeCol, QStringLiteral("22:10"));
        grid().SetTextMatrix(1, kArrivalDateCol, QStringLiteral("2027-03-08"));
        clock.set(QDateTime(QDate(2027, 3, 9), QTime(1, 15)));
        window->SetBand(FeeBand::Half);
        sink.calls.clear();
        troubled.failDatabase = kCategories;
        troubled.failKey = QStringLiteral("客房类型");
        window->DjCmd()->click();
        ASSERT_EQ(sink.messageTexts(), QStringList{"房价表读取失败，钟点房房费没有计算，请重试！"});
        EXPECT_EQ(sink.calls.at(0).title, "错误");
        EXPECT_EQ(cell(1, kFeeCol), "");
        EXPECT_EQ(cell(2, kFeeCol), "");
        EXPECT_FALSE(window->Busy());

        sink.calls.clear();
        troubled.failDatabase.clear();
        window->DjCmd()->click();
        EXPECT_TRUE(sink.calls.isEmpty());
        EXPECT_EQ(cell(1, kFeeCol), "70.00");
        EXPECT_EQ(cell(2, kFeeCol), "90.00");
        window.reset();
        clock.set(QDateTime(QDate(2027, 3, 9), QTime(12, 30)));
    }
}

TEST_F(JztfFrmE2E, TheFeeColumnTakesDigitsAndIsFormattedWhenLeft)
{
    open();
    window->Jzh()->setEditText(kFolio);
    grid().SetRow(1);
    grid().SetCol(3);
    // The current cell always lies in the fee column.
    EXPECT_EQ(grid().Col(), kFeeCol);
    for (const QChar c : QStringLiteral("12.5"))
        Press(&grid(), c.unicode(), QString(c));
    Press(&grid(), Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(cell(1, kFeeCol), "12.5");
    grid().SetRow(2);
    EXPECT_EQ(cell(1, kFeeCol), "12.50");

    // Enter on the last row goes to row 1; a key on an unticked row below
    // another goes to the first row of that run.
    grid().SetRow(3);
    Press(&grid(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(grid().Row(), 1);
    grid().SetTextMatrix(2, kTickCol, QString());
    grid().SetTextMatrix(3, kTickCol, QString());
    grid().SetRow(3);
    Press(&grid(), Qt::Key_7, QStringLiteral("7"));
    EXPECT_EQ(grid().Row(), 2);
    // Leaving the cell formatted it.
    EXPECT_EQ(cell(3, kFeeCol), "7.00");
}

TEST_F(JztfFrmE2E, TheRoomFeeLineIsHandledByWhoeverIsLoggedInNow)
{
    open();
    window->Jzh()->setEditText(kSolo);
    grid().SetTextMatrix(1, kFeeCol, QStringLiteral("45.5"));
    CurrentSession().userName = QStringLiteral("夜班");
    const PostingResult posted = window->SaveRoomFeeLine(1);
    ASSERT_EQ(posted.code(), 0);
    const QString entry = client.api.ReadRecord(FolioChargeDb(kSolo), QStringLiteral("房费明细信息"), posted.key);
    EXPECT_EQ(tavo::GetTagValue(entry, "金额"), "45.50");
    EXPECT_EQ(tavo::GetTagValue(entry, "经办人"), "夜班");
    EXPECT_EQ(window->Jsr()->text(), "夜班");
    // Outside the rows: nothing is posted.
    EXPECT_FALSE(window->SaveRoomFeeLine(2).folioWritten);
    EXPECT_TRUE(client.api.ReadRecord(FolioChargeDb(kSolo), QStringLiteral("房费明细信息"), "2")
                    .contains(tavo::protocol::kErrorMark));
}

TEST_F(JztfFrmE2E, ABusyWindowTakesNoSecondClickAndClosesOnlyOnceTheWorkHasEnded)
{
    TroubledApi troubled(client.api);
    open(&troubled);
    window->show();
    window->Jzh()->setEditText(kFolio);
    grid().SetTextMatrix(1, kStatusCol, kHourlyRoomStatus);
    troubled.watchDatabase = kCategories;
    troubled.watchedReads = 0;
    bool closeTaken = true;
    troubled.meanwhile = [&] {
        window->DjCmd_Click();
        closeTaken = window->close();
    };
    window->DjCmd_Click();
    EXPECT_EQ(troubled.watchedReads, 1);
    EXPECT_FALSE(closeTaken);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->Busy());
    // The close asked for meanwhile is made once the computation has ended.
    EXPECT_TRUE(WaitFor([&] { return !window->isVisible(); }));
}

// The folio typed, loaded or told of as unknown, is typed over: the next
// folio's number typed stands alone and loads.
TEST_F(JztfFrmE2E, TheNextFolioNumberTypedTakesThePlaceOfTheOneLoadedOrToldOf)
{
    open();
    ASSERT_TRUE(FocusOn(window->Jzh()));
    const QString unknown = QStringLiteral("270101000000");
    for (const QString& folio : {kFolio, unknown, kSolo}) {
        SCOPED_TRACE(folio.toStdString());
        sink.calls.clear();
        ASSERT_TRUE(TypePaced(folio, 5));
        ASSERT_TRUE(WaitFor([&] { return !window->Busy() && window->Folio() == folio; }));
        EXPECT_EQ(window->Jzh()->currentText(), folio);
        EXPECT_EQ(sink.messageTexts(), folio == unknown ? QStringList{"结账号：" + unknown} : QStringList{});
        ASSERT_TRUE(FocusOn(window->Jzh()));
    }
    EXPECT_EQ(Column(grid(), kGuestCol), QStringList{"王五"});
}

TEST_F(JztfFrmE2E, TheMenuOpensTheCheckoutWindow)
{
    WindowRegistry windows;
    RegisterFolios(windows, tree);
    EXPECT_TRUE(windows.has(QStringLiteral("JztfFrm")));
    SetFolioRegister(nullptr);
    SetChargesLauncher(nullptr);
    JzhxxFrm::SetFolioTreeStore(nullptr);
}
