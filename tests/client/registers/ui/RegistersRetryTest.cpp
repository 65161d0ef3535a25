// A lost item whose add the server did not confirm (its write's reply lost,
// the reads that would settle it refused: the clerk told "保存未确认"),
// against the real server: typed again after the program started again (a
// new number and time of day prepared), it is found stored, told and not
// stored a second time; another item added first tells the kept one and is
// stored itself; a kept add the server never got is told not saved.
#include "client/common/rules/SettledWrite.h"
#include "client/core/LoginSession.h"
#include "client/registers/rules/RegisterMember.h"
#include "client/registers/ui/RegisterTemplate.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FaultPlan.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace hostra::test::faults {

namespace {

namespace cmd = tavo::protocol::cmd;

class RegistersRetry : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.ready());
        run.clock().set(QDateTime(QDate(2027, 1, 30), QTime(9, 30, 0)));
        session.userName = QStringLiteral("管理员");
        session.dept = QStringLiteral("前厅部");
        open();
    }
    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void open()
    {
        window = std::make_unique<RegisterTemplate>(LostFoundMember(), run.api(), run.clock(), session);
        window->SetDelay([this](int ms) { run.clock().advanceMs(ms); });
        window->show();
    }
    void restart()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        run.restartKeeper();
        open();
    }
    // The clerk prepares an entry, types the item and adds it: the texts told.
    QStringList add(const QString& item)
    {
        window->Button(ButtonRole::Add)->click();
        qobject_cast<QLineEdit*>(window->Control(QStringLiteral("Swms")))->setText(item);
        qobject_cast<QComboBox*>(window->Control(QStringLiteral("Sddd")))->setEditText(QStringLiteral("大堂"));
        const int mark = run.mark();
        window->Button(ButtonRole::Add)->click();
        return run.messagesSince(mark);
    }
    // The items stored, by number.
    QMap<QString, QString> stored()
    {
        QMap<QString, QString> items;
        const StoreSnapshot state = run.snapshot();
        const QString prefix =
            window->Database().toUpper() + QLatin1Char('|') + LostFoundMember().item + QLatin1Char('|');
        for (auto it = state.cbegin(); it != state.cend(); ++it) {
            if (it.key().startsWith(prefix))
                items.insert(it.key().mid(prefix.size()), tavo::GetTagValue(it.value(), QStringLiteral("失物描述")));
        }
        return items;
    }
    QString told(const QString& number, bool saved) const
    {
        return (saved ? KeptSaveFoundText : KeptSaveNotFoundText)(QStringLiteral("失物编号") + number);
    }
    QString unconfirmedAdd(const QString& item, Fault fault = Fault::Lost)
    {
        run.channel().leaveUnknown(cmd::kSetRecord, WriteSettleTiming().reads, fault);
        EXPECT_EQ(add(item), QStringList{kSaveUnconfirmedNoted});
        return window->NumberBox()->text();
    }
    int listed(const QString& number) const
    {
        int rows = 0;
        for (int r = 1; r < window->Grid()->Rows(); ++r)
            rows += window->Grid()->TextMatrix(r, 0) == number;
        return rows;
    }

    PlanRun run;
    LoginSession session;
    std::unique_ptr<RegisterTemplate> window;
};

TEST_F(RegistersRetry, AnAddRetriedAfterARestartIsFoundStoredAndTold)
{
    const QString number = unconfirmedAdd(QStringLiteral("黑色钱包"));
    ASSERT_EQ(stored().keys(), QStringList{number});
    restart();
    run.clock().advanceMs(90000);
    // The clerk's retry of that add: told so, nothing stored again.
    EXPECT_EQ(add(QStringLiteral("黑色钱包")), QStringList{KeptRetryFoundText(QStringLiteral("失物编号") + number)});
    EXPECT_EQ(stored().keys(), QStringList{number});
    EXPECT_EQ(window->NumberBox()->text(), number);
    EXPECT_EQ(listed(number), 1);
}

TEST_F(RegistersRetry, AnotherItemAddedFirstTellsTheKeptOneAndIsStoredItself)
{
    const QString number = unconfirmedAdd(QStringLiteral("黑色钱包"));
    restart();
    run.clock().advanceMs(90000);
    EXPECT_EQ(add(QStringLiteral("雨伞")), QStringList{told(number, true)});
    const QMap<QString, QString> items = stored();
    EXPECT_EQ(items.values(), (QStringList{QStringLiteral("黑色钱包"), QStringLiteral("雨伞")}));
    EXPECT_EQ(listed(number), 1);
}

TEST_F(RegistersRetry, AKeptAddTheServerNeverGotIsToldNotSavedByAnotherAndMadeByItsRetry)
{
    const QString first = unconfirmedAdd(QStringLiteral("黑色钱包"), Fault::Refused);
    ASSERT_TRUE(stored().isEmpty());
    restart();
    run.clock().advanceMs(90000);
    EXPECT_EQ(add(QStringLiteral("雨伞")), QStringList{told(first, false)});
    EXPECT_EQ(stored().values(), QStringList{QStringLiteral("雨伞")});

    // Left unconfirmed again, then retried with the same fields: made by
    // the retry, nothing told of it.
    run.clock().advanceMs(60000);
    unconfirmedAdd(QStringLiteral("手机"), Fault::Refused);
    restart();
    run.clock().advanceMs(90000);
    EXPECT_TRUE(add(QStringLiteral("手机")).isEmpty());
    EXPECT_EQ(stored().values(), (QStringList{QStringLiteral("雨伞"), QStringLiteral("手机")}));
}

}  // namespace

}  // namespace hostra::test::faults
