// A register entry whose add the server did not confirm (its write's reply
// lost, the reads that would settle it refused: the clerk told "保存未确认"),
// against the real server, as the clerk goes on later in the day: the
// register opened again, or the program started again, tells at once what
// it found, and an entry equal to the one found standing (the same fields,
// its number and time of day aside) asks before it is stored; 是 stores it as
// an entry of its own, 否 stores nothing and says so. Nothing is taken for
// the clerk's retry in silence, and no second entry of the day is lost.
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/SettledWrite.h"
#include "client/core/AppPaths.h"
#include "client/core/LoginSession.h"
#include "client/devices/ui/AutoCam.h"
#include "client/devices/ui/PicForm.h"
#include "client/registers/rules/RegisterMember.h"
#include "client/registers/ui/RegisterTemplate.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeCaptureBackend.h"
#include "tests/support/FaultPlan.h"
#include "tests/support/GridTestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace hostra::test::faults {

namespace {

namespace cmd = tavo::protocol::cmd;
using tavo::ui::MsgAnswer;

const QString kOperator = QStringLiteral("管理员");

// How the clerk comes back to the register after the unconfirmed save.
enum class Back { Reopened, Restarted };

class RegistersRetry : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.ready());
        run.clock().set(QDateTime(QDate(2027, 1, 30), QTime(10, 0, 0)));
        session.userName = kOperator;
        session.dept = QStringLiteral("前厅部");
        run.login().setUserName(kOperator);
    }
    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetCam(nullptr);
        SetPicPopup(nullptr);
    }
    // The program's camera and picture pop-up, for the lost items' photos.
    void camera()
    {
        cam = std::make_unique<AutoCam>(std::make_unique<FakeCaptureBackend>(1));
        SetCam(cam.get());
        popup = std::make_unique<PicForm>();
        SetPicPopup(popup.get());
    }
    // Opens the register: the texts it told as it opened.
    QStringList open(const RegisterMember& member)
    {
        const int mark = run.mark();
        window = std::make_unique<RegisterTemplate>(member, run.api(), run.clock(), session);
        window->SetDelay([this](int ms) { run.clock().advanceMs(ms); });
        window->show();
        return run.messagesSince(mark);
    }
    QStringList back(Back how, const RegisterMember& member)
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (how == Back::Restarted)
            run.restartKeeper();
        return open(member);
    }
    template <typename T>
    T* control(const char* name) const
    {
        return qobject_cast<T*>(window->Control(QString::fromLatin1(name)));
    }
    // The clerk prepares an entry (a new number and time of day), types it
    // and adds it: the texts told.
    QStringList addReceivable(const QString& amount, const QString& reason)
    {
        window->Button(ButtonRole::Add)->click();
        control<QLineEdit>("Je")->setText(amount);
        control<QComboBox>("Mqzt")->setEditText(QStringLiteral("未收"));
        control<QComboBox>("Yskyy")->setEditText(reason);
        const int mark = run.mark();
        window->Button(ButtonRole::Add)->click();
        return run.messagesSince(mark);
    }
    QStringList addLostItem(const QString& item)
    {
        window->Button(ButtonRole::Add)->click();
        control<QLineEdit>("Swms")->setText(item);
        control<QComboBox>("Sddd")->setEditText(QStringLiteral("大堂"));
        const int mark = run.mark();
        window->Button(ButtonRole::Add)->click();
        return run.messagesSince(mark);
    }
    // The next add's write stored (or refused) with its reply lost, and the
    // reads that would settle it refused.
    void leaveNextWriteUnknown(Fault fault = Fault::Lost)
    {
        run.channel().leaveUnknown(cmd::kSetRecord, WriteSettleTiming().reads, fault);
    }
    // The entries stored, by number: the value of `tag`.
    QMap<QString, QString> stored(const RegisterMember& member, const QString& tag)
    {
        QMap<QString, QString> entries;
        const StoreSnapshot state = run.snapshot();
        const QString prefix = window->Database().toUpper() + QLatin1Char('|') + member.item + QLatin1Char('|');
        for (auto it = state.cbegin(); it != state.cend(); ++it) {
            if (it.key().startsWith(prefix))
                entries.insert(it.key().mid(prefix.size()), tavo::GetTagValue(it.value(), tag));
        }
        return entries;
    }
    double receivablesTotal()
    {
        double total = 0;
        for (const QString& amount : stored(ReceivablesMember(), QStringLiteral("金额")))
            total += amount.toDouble();
        return total;
    }
    int listed(const QString& number) const
    {
        int rows = 0;
        for (int r = 1; r < window->Grid()->Rows(); ++r)
            rows += window->Grid()->TextMatrix(r, 0) == number;
        return rows;
    }
    QStringList asked() { return run.sink().noByDefaultTexts(); }
    // A lost item typed in with its photo taken: the photo's name.
    QString typeLostItemWithPhoto(const QString& item)
    {
        window->Button(ButtonRole::Add)->click();
        control<QLineEdit>("Swms")->setText(item);
        control<QComboBox>("Sddd")->setEditText(QStringLiteral("大堂"));
        window->Button(ButtonRole::ItemPhoto)->click();
        return control<QLineEdit>("Swzp")->text();
    }
    // The photo as the server's photo folder holds it (empty when not there).
    QByteArray serverPhoto(const QString& name) const
    {
        QFile file(QDir(run.workDir()).filePath(QStringLiteral("swzp/") + name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QByteArray LocalBytes(const QString& name)
    {
        QFile file(AppPaths::localFileFor(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    int rowOf(const QString& number) const
    {
        return int(Column(*window->Grid(), 0).indexOf(number)) + 1;
    }
    // A laundry charge added, then settled 已收 with the settling's write
    // left unknown (it stands): its number.
    QString settlingLeftUnknown()
    {
        EXPECT_TRUE(addReceivable(QStringLiteral("100"), QStringLiteral("洗衣费")).isEmpty());
        const QString number = window->NumberBox()->text();
        control<QComboBox>("Skjg")->setEditText(QStringLiteral("已收"));
        // The settling revises the entry as it stands, by a compare-and-set.
        run.channel().leaveUnknown(cmd::kReplaceRecord, WriteSettleTiming().reads);
        const int mark = run.mark();
        window->Button(ButtonRole::Settle)->click();
        EXPECT_EQ(run.messagesSince(mark), QStringList{kSaveUnconfirmedNoted});
        EXPECT_EQ(stored(ReceivablesMember(), QStringLiteral("收款结果")).value(number), QStringLiteral("已收"));
        return number;
    }

    PlanRun run;
    LoginSession session;
    std::unique_ptr<RegisterTemplate> window;
    std::unique_ptr<AutoCam> cam;
    std::unique_ptr<PicForm> popup;
};

// The steps: a laundry charge of 100.00 left unconfirmed at 10:00
// (it stands); the register opened again or the program restarted tells it
// at once; a second laundry charge of 100 at 10:30, on a new number, asks
// before it is stored, and 是 stores it: the receivables total 200.
TEST_F(RegistersRetry, ASecondReceivableOfTheDayEqualToAKeptOneIsAskedForAndStored)
{
    for (const Back how : {Back::Reopened, Back::Restarted}) {
        SCOPED_TRACE(how == Back::Reopened ? "window reopened" : "program restarted");
        // Each way on a day of its own, at 10:00.
        run.clock().set(QDateTime(QDate(2027, 1, how == Back::Reopened ? 30 : 31), QTime(10, 0, 0)));
        const QString today = run.clock().now().toString(QStringLiteral("yyMMdd")) + QStringLiteral("100000");
        open(ReceivablesMember());
        const double before = receivablesTotal();
        leaveNextWriteUnknown();
        ASSERT_EQ(addReceivable(QStringLiteral("100"), QStringLiteral("洗衣费")), QStringList{kSaveUnconfirmedNoted});
        ASSERT_EQ(stored(ReceivablesMember(), QStringLiteral("金额")).value(today), QStringLiteral("100.00"));

        run.clock().set(run.clock().now().addSecs(30 * 60));
        EXPECT_EQ(back(how, ReceivablesMember()), QStringList{KeptSaveFoundText(QStringLiteral("应收款单号") + today)});
        if (how == Back::Reopened)
            EXPECT_EQ(today, QStringLiteral("270130100000"));
        EXPECT_EQ(listed(today), 1);

        const int mark = int(run.sink().calls.size());
        run.sink().noByDefaultAnswers = {MsgAnswer::Yes};
        const QString question =
            QStringLiteral("上次未确认的应收款单号%1已经保存（操作员：管理员）。本次是否另记一笔？").arg(today);
        EXPECT_EQ(addReceivable(QStringLiteral("100"), QStringLiteral("洗衣费")), QStringList{question});
        EXPECT_EQ(asked().mid(asked().size() - 1), QStringList{question});
        EXPECT_TRUE(run.sink().calls.at(mark).noByDefault);
        EXPECT_DOUBLE_EQ(receivablesTotal(), before + 200);
        const QString second = window->NumberBox()->text();
        EXPECT_NE(second, today);
        EXPECT_EQ(listed(second), 1);
        EXPECT_EQ(listed(today), 1);
    }
}

// 否 (and Enter or Esc, which take it) stores nothing and says so; the
// kept entry stands once. A charge of another reason or amount is no
// question: stored at once.
TEST_F(RegistersRetry, NoStoresNothingAndAnotherChargeIsNotAsked)
{
    open(ReceivablesMember());
    leaveNextWriteUnknown();
    ASSERT_EQ(addReceivable(QStringLiteral("100"), QStringLiteral("洗衣费")), QStringList{kSaveUnconfirmedNoted});
    const QString kept = window->NumberBox()->text();
    run.clock().set(run.clock().now().addSecs(600));
    back(Back::Restarted, ReceivablesMember());

    const QString question =
        QStringLiteral("上次未确认的应收款单号%1已经保存（操作员：管理员）。本次是否另记一笔？").arg(kept);
    run.sink().noByDefaultAnswers = {MsgAnswer::No};
    EXPECT_EQ(addReceivable(QStringLiteral("100.00"), QStringLiteral("洗衣费")),
              (QStringList{question, kNotSavedThisTime}));
    EXPECT_EQ(stored(ReceivablesMember(), QStringLiteral("金额")).keys(), QStringList{kept});

    // The number box still holds the number not stored: the clerk changes
    // the reason and adds.
    const int questions = int(asked().size());
    control<QComboBox>("Yskyy")->setEditText(QStringLiteral("房费"));
    const int mark = run.mark();
    window->Button(ButtonRole::Add)->click();
    EXPECT_TRUE(run.messagesSince(mark).isEmpty());
    run.clock().advanceMs(60000);
    EXPECT_TRUE(addReceivable(QStringLiteral("80"), QStringLiteral("洗衣费")).isEmpty());
    EXPECT_EQ(asked().size(), questions);
    EXPECT_DOUBLE_EQ(receivablesTotal(), 280);
}

// The same entry retried in the same window, as "保存未确认" asks: the
// kept add is found at the click, told, and the clerk is asked; 否 leaves
// it stored once.
TEST_F(RegistersRetry, TheSameAddRetriedInTheSameWindowIsToldAndAsked)
{
    open(LostFoundMember());
    leaveNextWriteUnknown();
    ASSERT_EQ(addLostItem(QStringLiteral("黑色钱包")), QStringList{kSaveUnconfirmedNoted});
    const QString number = window->NumberBox()->text();

    run.sink().noByDefaultAnswers = {MsgAnswer::No};
    const int mark = run.mark();
    window->Button(ButtonRole::Add)->click();
    const QString question =
        QStringLiteral("上次未确认的失物编号%1已经保存（操作员：管理员）。本次是否另记一笔？").arg(number);
    EXPECT_EQ(run.messagesSince(mark),
              (QStringList{KeptSaveFoundText(QStringLiteral("失物编号") + number), question, kNotSavedThisTime}));
    EXPECT_EQ(stored(LostFoundMember(), QStringLiteral("失物描述")).keys(), QStringList{number});
    EXPECT_EQ(listed(number), 1);
}

// Lost and found, the same: a second umbrella found the same day, after a
// restart, is asked for and stored as an item of its own.
TEST_F(RegistersRetry, ASecondUmbrellaIsAskedForAndStored)
{
    open(LostFoundMember());
    leaveNextWriteUnknown();
    ASSERT_EQ(addLostItem(QStringLiteral("雨伞")), QStringList{kSaveUnconfirmedNoted});
    const QString first = window->NumberBox()->text();
    run.clock().set(run.clock().now().addSecs(90 * 60));
    EXPECT_EQ(back(Back::Restarted, LostFoundMember()), QStringList{KeptSaveFoundText(QStringLiteral("失物编号") + first)});

    run.sink().noByDefaultAnswers = {MsgAnswer::Yes};
    EXPECT_EQ(addLostItem(QStringLiteral("雨伞")),
              QStringList{QStringLiteral("上次未确认的失物编号%1已经保存（操作员：管理员）。本次是否另记一笔？").arg(first)});
    const QMap<QString, QString> items = stored(LostFoundMember(), QStringLiteral("失物描述"));
    EXPECT_EQ(items.values(), (QStringList{QStringLiteral("雨伞"), QStringLiteral("雨伞")}));
}

// Another item added first: the kept one was told as the window opened;
// the other item is no equal of it, stored without a question.
TEST_F(RegistersRetry, AnotherItemAddedFirstIsStoredWithoutAQuestion)
{
    open(LostFoundMember());
    leaveNextWriteUnknown();
    addLostItem(QStringLiteral("黑色钱包"));
    const QString number = window->NumberBox()->text();
    run.clock().advanceMs(90000);
    EXPECT_EQ(back(Back::Reopened, LostFoundMember()),
              QStringList{KeptSaveFoundText(QStringLiteral("失物编号") + number)});
    EXPECT_TRUE(addLostItem(QStringLiteral("雨伞")).isEmpty());
    EXPECT_TRUE(asked().isEmpty());
    EXPECT_EQ(stored(LostFoundMember(), QStringLiteral("失物描述")).values(),
              (QStringList{QStringLiteral("黑色钱包"), QStringLiteral("雨伞")}));
}

// A kept add the server never got: the window opened again says so; the
// clerk adds it again and it is stored, nothing asked (nothing of it
// stands).
TEST_F(RegistersRetry, AKeptAddTheServerNeverGotIsToldNotSavedAndStoredByTheNextAdd)
{
    open(LostFoundMember());
    leaveNextWriteUnknown(Fault::Refused);
    ASSERT_EQ(addLostItem(QStringLiteral("手机")), QStringList{kSaveUnconfirmedNoted});
    const QString number = window->NumberBox()->text();
    ASSERT_TRUE(stored(LostFoundMember(), QStringLiteral("失物描述")).isEmpty());
    run.clock().advanceMs(90000);
    EXPECT_EQ(back(Back::Restarted, LostFoundMember()),
              QStringList{KeptSaveNotFoundText(QStringLiteral("失物编号") + number)});
    EXPECT_TRUE(addLostItem(QStringLiteral("手机")).isEmpty());
    EXPECT_TRUE(asked().isEmpty());
    EXPECT_EQ(stored(LostFoundMember(), QStringLiteral("失物描述")).values(), QStringList{QStringLiteral("手机")});

    // Refused again and retried in the same window with the same fields:
    // made by the retry, nothing told of it.
    run.clock().advanceMs(60000);
    leaveNextWriteUnknown(Fault::Refused);
    ASSERT_EQ(addLostItem(QStringLiteral("钥匙")), QStringList{kSaveUnconfirmedNoted});
    const int mark = run.mark();
    window->Button(ButtonRole::Add)->click();
    EXPECT_TRUE(run.messagesSince(mark).isEmpty());
    EXPECT_EQ(stored(LostFoundMember(), QStringLiteral("失物描述")).values(),
              (QStringList{QStringLiteral("手机"), QStringLiteral("钥匙")}));
}

// A told write is remembered until the end of the workstation's day: the
// program started the next morning forgets it, and the same charge is an
// entry of its own.
TEST_F(RegistersRetry, TheNextDayTheSameChargeIsNotAsked)
{
    open(ReceivablesMember());
    leaveNextWriteUnknown();
    addReceivable(QStringLiteral("100"), QStringLiteral("洗衣费"));
    run.clock().set(QDateTime(QDate(2027, 1, 30), QTime(23, 50, 0)));
    ASSERT_EQ(back(Back::Reopened, ReceivablesMember()).size(), 1);
    run.clock().set(QDateTime(QDate(2027, 1, 31), QTime(8, 0, 0)));
    back(Back::Restarted, ReceivablesMember());
    EXPECT_TRUE(addReceivable(QStringLiteral("100"), QStringLiteral("洗衣费")).isEmpty());
    EXPECT_TRUE(asked().isEmpty());
}

// A settling whose answer was lost, found standing when the register is
// opened again: settling the same entry once more is a revision of it and
// asks first.
TEST_F(RegistersRetry, ASettlingFoundStandingAsksBeforeTheEntryIsSettledAgain)
{
    open(ReceivablesMember());
    const QString number = settlingLeftUnknown();
    EXPECT_EQ(back(Back::Restarted, ReceivablesMember()),
              QStringList{KeptSaveFoundText(QStringLiteral("应收款单号") + number)});
    EXPECT_EQ(window->Grid()->TextMatrix(1, 7), QStringLiteral("已收"));
    window->NumberBox()->setText(number);
    control<QComboBox>("Skjg")->setEditText(QStringLiteral("挂账"));
    run.sink().noByDefaultAnswers = {MsgAnswer::No};
    int mark = run.mark();
    window->Button(ButtonRole::Settle)->click();
    const QString question =
        QStringLiteral("上次未确认的应收款单号%1的收款结果已经保存（操作员：管理员）。本次是否再修改一次？").arg(number);
    EXPECT_EQ(run.messagesSince(mark), (QStringList{question, kNotSavedThisTime}));
    EXPECT_EQ(stored(ReceivablesMember(), QStringLiteral("收款结果")).value(number), QStringLiteral("已收"));

    run.sink().noByDefaultAnswers = {MsgAnswer::Yes};
    mark = run.mark();
    window->Button(ButtonRole::Settle)->click();
    EXPECT_EQ(run.messagesSince(mark), QStringList{question});
    EXPECT_EQ(stored(ReceivablesMember(), QStringLiteral("收款结果")).value(number), QStringLiteral("挂账"));
}

// A settling whose answer was lost; before the register is opened again
// another desk changes the entry's state (目前状态), a field the settling left
// as it was. The settling is judged by the columns it changed: found
// standing and told so, and settling the entry once more asks first.
TEST_F(RegistersRetry, ASettlingFoundStandingBesideAnotherDesksChangeIsToldSavedAndAskedFirst)
{
    open(ReceivablesMember());
    const QString number = settlingLeftUnknown();
    const QString database = window->Database();
    const QString item = ReceivablesMember().item;
    const QString settled = run.inspector().ReadRecord(database, item, number);
    ASSERT_EQ(run.inspector().WriteRecord(database, item, number,
                                          tavo::ClientTag::SetTagValue(settled, QStringLiteral("目前状态"),
                                                                       QStringLiteral("催收中"))),
              0);
    EXPECT_EQ(back(Back::Reopened, ReceivablesMember()),
              QStringList{KeptSaveFoundText(QStringLiteral("应收款单号") + number)});
    EXPECT_EQ(window->Grid()->TextMatrix(rowOf(number), 2), QStringLiteral("催收中"));
    EXPECT_EQ(window->Grid()->TextMatrix(rowOf(number), 7), QStringLiteral("已收"));

    window->NumberBox()->setText(number);
    control<QComboBox>("Skjg")->setEditText(QStringLiteral("挂账"));
    run.sink().noByDefaultAnswers = {MsgAnswer::No};
    const int mark = run.mark();
    window->Button(ButtonRole::Settle)->click();
    EXPECT_EQ(run.messagesSince(mark),
              (QStringList{QStringLiteral("上次未确认的应收款单号%1的收款结果已经保存（操作员：管理员）。本次是否再修改一次？")
                               .arg(number),
                           kNotSavedThisTime}));
    EXPECT_EQ(stored(ReceivablesMember(), QStringLiteral("收款结果")).value(number), QStringLiteral("已收"));
    EXPECT_EQ(stored(ReceivablesMember(), QStringLiteral("目前状态")).value(number), QStringLiteral("催收中"));
}

// An archive whose deletion from the register got no answer (the entry
// moved all the same): the clerk archives again and is told nothing; the
// row leaves the list and the entry stands once, in its month's archive.
TEST_F(RegistersRetry, AnArchiveRunAgainAfterItsDeletionWasLostIsDoneNotFailed)
{
    open(ReceivablesMember());
    ASSERT_TRUE(addReceivable(QStringLiteral("100"), QStringLiteral("洗衣费")).isEmpty());
    const QString number = window->NumberBox()->text();
    control<QComboBox>("Skjg")->setEditText(QStringLiteral("已收"));
    window->Button(ButtonRole::Settle)->click();
    run.channel().leaveUnknown(cmd::kDeleteRecord, WriteSettleTiming().reads);
    int mark = run.mark();
    window->Button(ButtonRole::Range)->click();
    ASSERT_EQ(run.messagesSince(mark), QStringList{kSaveUnconfirmedNoted});
    ASSERT_TRUE(stored(ReceivablesMember(), QStringLiteral("金额")).isEmpty());
    EXPECT_EQ(listed(number), 1);

    mark = run.mark();
    window->Button(ButtonRole::Range)->click();
    EXPECT_TRUE(run.messagesSince(mark).isEmpty());
    EXPECT_EQ(listed(number), 0);
    const StoreSnapshot state = run.snapshot();
    EXPECT_EQ(state.count(SnapshotKey(QStringLiteral("YSKZL\\27\\2701.RVL"), ReceivablesMember().item, number)), 1);
}

// The told entry deleted since (the clerk corrects an entry of today by
// deleting and adding it): the register holds no equal entry, so the same
// charge added again is stored without a question, and only once.
TEST_F(RegistersRetry, AToldEntryDeletedSinceIsAddedAgainWithoutAQuestion)
{
    open(ReceivablesMember());
    leaveNextWriteUnknown();
    ASSERT_EQ(addReceivable(QStringLiteral("100"), QStringLiteral("洗衣费")), QStringList{kSaveUnconfirmedNoted});
    const QString kept = window->NumberBox()->text();
    run.clock().advanceMs(60000);
    ASSERT_EQ(back(Back::Reopened, ReceivablesMember()), QStringList{KeptSaveFoundText(QStringLiteral("应收款单号") + kept)});

    ClickCell(*window->Grid(), rowOf(kept), 0);
    int mark = run.mark();
    window->Button(ButtonRole::Delete)->click();
    ASSERT_TRUE(run.messagesSince(mark).isEmpty());
    ASSERT_TRUE(stored(ReceivablesMember(), QStringLiteral("金额")).isEmpty());

    run.clock().advanceMs(60000);
    window->NumberBox()->clear();
    EXPECT_TRUE(addReceivable(QStringLiteral("100"), QStringLiteral("洗衣费")).isEmpty());
    EXPECT_TRUE(asked().isEmpty());
    const QMap<QString, QString> amounts = stored(ReceivablesMember(), QStringLiteral("金额"));
    EXPECT_EQ(amounts.values(), QStringList{QStringLiteral("100.00")});
    EXPECT_EQ(listed(amounts.firstKey()), 1);
    // The told write whose entry is gone is forgotten.
    EXPECT_TRUE(run.keeper().told().isEmpty());
}

// The told settling's row changed since (another desk recorded another
// result): the row no longer holds what that settling wrote, so settling
// the entry again revises it without a question.
TEST_F(RegistersRetry, ASettlingWhoseRowChangedSinceIsMadeAgainWithoutAQuestion)
{
    open(ReceivablesMember());
    const QString number = settlingLeftUnknown();
    ASSERT_EQ(back(Back::Restarted, ReceivablesMember()),
              QStringList{KeptSaveFoundText(QStringLiteral("应收款单号") + number)});

    const QString database = window->Database();
    const QString item = ReceivablesMember().item;
    const QString before = run.inspector().ReadRecord(database, item, number);
    ASSERT_EQ(tavo::GetTagValue(before, QStringLiteral("收款结果")), QStringLiteral("已收"));
    ASSERT_EQ(run.inspector().WriteRecord(database, item, number,
                                          tavo::ClientTag::SetTagValue(before, QStringLiteral("收款结果"),
                                                                       QStringLiteral("挂账"))),
              0);

    window->NumberBox()->setText(number);
    control<QComboBox>("Skjg")->setEditText(QStringLiteral("已收"));
    const int mark = run.mark();
    window->Button(ButtonRole::Settle)->click();
    EXPECT_TRUE(run.messagesSince(mark).isEmpty());
    EXPECT_TRUE(asked().isEmpty());
    EXPECT_EQ(stored(ReceivablesMember(), QStringLiteral("收款结果")).value(number), QStringLiteral("已收"));
}

// A lost item's photo goes with its entry: the entry's write left
// unconfirmed, the picture waits in the work folder and its name is kept
// with the entry in the keeper's file. The register opened again, or the
// program started again, finds the entry standing and sends the photo byte
// for byte; the photo cell then shows it.
TEST_F(RegistersRetry, ALostItemsPhotoIsSentWhereverItsKeptEntryIsFoundStanding)
{
    camera();
    for (const Back how : {Back::Reopened, Back::Restarted}) {
        SCOPED_TRACE(how == Back::Reopened ? "window reopened" : "program restarted");
        run.clock().set(QDateTime(QDate(2027, 1, how == Back::Reopened ? 30 : 31), QTime(10, 0, 0)));
        open(LostFoundMember());
        const QString photo = typeLostItemWithPhoto(QStringLiteral("黑色钱包"));
        ASSERT_FALSE(photo.isEmpty());
        const QByteArray bytes = LocalBytes(photo);
        ASSERT_FALSE(bytes.isEmpty());
        leaveNextWriteUnknown();
        int mark = run.mark();
        window->Button(ButtonRole::Add)->click();
        ASSERT_EQ(run.messagesSince(mark), QStringList{kSaveUnconfirmedNoted});
        const QString number = window->NumberBox()->text();
        ASSERT_EQ(stored(LostFoundMember(), QStringLiteral("失物照片")).value(number), photo);
        ASSERT_TRUE(serverPhoto(photo).isEmpty());

        run.clock().advanceMs(60000);
        EXPECT_EQ(back(how, LostFoundMember()), QStringList{KeptSaveFoundText(QStringLiteral("失物编号") + number)});
        EXPECT_EQ(serverPhoto(photo), bytes);
        EXPECT_FALSE(QFileInfo::exists(AppPaths::localFileFor(photo)));
        EXPECT_TRUE(run.keeper().entries().isEmpty());

        mark = run.mark();
        ClickCell(*window->Grid(), rowOf(number), 5);
        EXPECT_TRUE(run.messagesSince(mark).isEmpty());
    }
}

// The photo's upload stored the file but its answer was lost, and the
// request after it refused (a cut of a second): the file is looked for on
// the server before anything is told or sent again, found, and the local
// copy goes; "照片上传失败" is not told.
TEST_F(RegistersRetry, AnUploadWhoseAnswerWasLostIsFoundOnTheServerAndNotToldFailed)
{
    camera();
    open(LostFoundMember());
    const QString photo = typeLostItemWithPhoto(QStringLiteral("雨伞"));
    const QByteArray bytes = LocalBytes(photo);
    ASSERT_FALSE(bytes.isEmpty());
    run.channel().leaveUnknown(cmd::kUpload, 1);
    const int mark = run.mark();
    window->Button(ButtonRole::Add)->click();
    ASSERT_TRUE(run.channel().leftUnknown());
    EXPECT_TRUE(run.messagesSince(mark).isEmpty());
    EXPECT_EQ(serverPhoto(photo), bytes);
    EXPECT_FALSE(QFileInfo::exists(AppPaths::localFileFor(photo)));
}

}  // namespace

}  // namespace hostra::test::faults
