// The shop-unit window and another desk on one unit, against the real
// server over two connections: a change writes only the boxes the clerk
// typed in, each judged against the text it started from (what it was
// loaded with, then what it held at his last save of the unit), never
// against the list row, which follows the store after every save while the
// boxes do not. A second change from the same boxes leaves the field another
// desk changed meanwhile as that desk left it.
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/SettledWrite.h"
#include "client/registers/rules/ShopUnit.h"
#include "client/registers/ui/ShopSet.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FaultPlan.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/KeyboardInput.h"

#include <QCoreApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace hostra::test::faults {

namespace {

namespace cmd = tavo::protocol::cmd;
using tavo::ui::MsgAnswer;

const QString kShopDb = QStringLiteral("pmxx\\Pmjbxx.Rvl");
const QString kShopItem = QStringLiteral("铺面房基本信息");
const QString kUnit = QStringLiteral("A铺");

class ShopSetTwoDesks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.ready());
        ServApi& setup = run.inspector();
        ASSERT_EQ(setup.CreateDatabase(kShopDb), 0);
        ASSERT_EQ(setup.CreateItem(kShopDb, kShopItem, QString()), 0);
        for (const QString& unit : {kUnit, QStringLiteral("B铺")})
            ASSERT_EQ(setup.WriteRecord(kShopDb, kShopItem, unit,
                                        QStringLiteral("<铺面名>%1</铺面名>\r\n<楼层号>1</楼层号>\r\n<面积>20.0</面积>")
                                            .arg(unit)),
                      0);
        other = run.connectDesk();
        ASSERT_TRUE(other);
    }
    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The window opened and the unit loaded from its row, as the clerk picks
    // it: a click selects the row, a double click loads it into the boxes.
    void openAndLoad()
    {
        window = std::make_unique<ShopSet>(run.api(), run.login());
        window->resize(1200, 800);
        ASSERT_TRUE(ShowActive(window.get()));
        const int row = int(Column(*window->PmxxQd(), 1).indexOf(kUnit)) + 1;
        ASSERT_GT(row, 0);
        ClickCell(*window->PmxxQd(), row, 1);
        DoubleClickCell(*window->PmxxQd(), row, 1);
        ASSERT_EQ(window->Pm()->text(), kUnit);
        ASSERT_EQ(window->Lch()->text(), QStringLiteral("1"));
        ASSERT_EQ(window->Mj()->text(), QStringLiteral("20.0"));
    }
    // The clerk clicks into the box, selects what it holds and types.
    void typeOver(QLineEdit* box, const QString& text)
    {
        WindowClick(box);
        WindowKey(Qt::Key_A, QString(), Qt::ControlModifier);
        WindowType(text);
        ASSERT_EQ(box->text(), text);
    }
    // The clerk clicks 更改设定: the texts told.
    QStringList modify()
    {
        const int mark = run.mark();
        WindowClick(window->CmdModify());
        return run.messagesSince(mark);
    }
    // Another desk changes one field of the unit as it stands.
    void otherDeskSets(const QString& tag, const QString& value)
    {
        const QString stored = other->api().ReadRecord(kShopDb, kShopItem, kUnit);
        ASSERT_FALSE(stored.contains(QStringLiteral("<ERROR>")));
        ASSERT_EQ(other->api().WriteRecord(kShopDb, kShopItem, kUnit, tavo::ClientTag::SetTagValue(stored, tag, value)),
                  0);
    }
    QString stored(const QString& tag)
    {
        return tavo::GetTagValue(run.inspector().ReadRecord(kShopDb, kShopItem, kUnit), tag);
    }
    QString listed(const QString& caption) const
    {
        const FlexGrid& grid = *window->PmxxQd();
        const int row = int(Column(grid, 1).indexOf(kUnit)) + 1;
        for (int c = 0; c < grid.Cols(); ++c)
            if (grid.TextMatrix(0, c) == caption)
                return grid.TextMatrix(row, c);
        return QStringLiteral("<no column>");
    }

    PlanRun run;
    std::unique_ptr<DeskConnection> other;
    std::unique_ptr<ShopSet> window;
};

}  // namespace

TEST_F(ShopSetTwoDesks, ASecondChangeFromTheSameBoxesKeepsTheFloorAnotherDeskSet)
{
    openAndLoad();
    otherDeskSets(QStringLiteral("楼层号"), QStringLiteral("3"));

    typeOver(window->Mj(), QStringLiteral("44"));
    EXPECT_EQ(modify(), QStringList());
    EXPECT_EQ(stored(QStringLiteral("楼层号")), QStringLiteral("3"));
    EXPECT_EQ(stored(QStringLiteral("面积")), QStringLiteral("44"));
    // The list follows the store; the floor box still shows 1, as loaded.
    EXPECT_EQ(listed(QStringLiteral("楼层号")), QStringLiteral("3"));
    ASSERT_EQ(window->Lch()->text(), QStringLiteral("1"));

    // Without loading the row again, the clerk types the telephone.
    typeOver(window->Dhhm(), QStringLiteral("8001"));
    EXPECT_EQ(modify(), QStringList());
    EXPECT_EQ(stored(QStringLiteral("楼层号")), QStringLiteral("3"));
    EXPECT_EQ(stored(QStringLiteral("电话号码")), QStringLiteral("8001"));
    EXPECT_EQ(stored(QStringLiteral("面积")), QStringLiteral("44"));
    EXPECT_EQ(listed(QStringLiteral("楼层号")), QStringLiteral("3"));
    EXPECT_EQ(listed(QStringLiteral("电话号码")), QStringLiteral("8001"));

    // The area box now starts from the 44 saved: another desk's later area
    // stands through the clerk's next change, of the note.
    otherDeskSets(QStringLiteral("面积"), QStringLiteral("50.0"));
    typeOver(window->Sm(), QStringLiteral("临街"));
    EXPECT_EQ(modify(), QStringList());
    EXPECT_EQ(stored(QStringLiteral("面积")), QStringLiteral("50.0"));
    EXPECT_EQ(stored(QStringLiteral("楼层号")), QStringLiteral("3"));
    EXPECT_EQ(stored(QStringLiteral("说明")), QStringLiteral("临街"));
}

// A change whose reply was lost: the next click, from the same boxes with
// the telephone typed too, finds it standing and shows the unit as stored
// (楼层号 3 from the other desk), and the clerk says 否 to changing it once
// more. The boxes now start from what they held at the save found standing:
// after another desk's 面积 50.0, the clerk's next click writes the
// telephone alone, never the floor or the area box he left.
TEST_F(ShopSetTwoDesks, AChangeFoundStandingIsTheBoxesStartAndAnotherDesksLaterFieldsStand)
{
    openAndLoad();
    otherDeskSets(QStringLiteral("楼层号"), QStringLiteral("3"));
    typeOver(window->Mj(), QStringLiteral("44"));
    run.channel().leaveUnknown(cmd::kSetRecord, WriteSettleTiming().reads);
    ASSERT_EQ(modify(), QStringList{kSaveUnconfirmedNoted});
    ASSERT_TRUE(run.channel().leftUnknown());
    ASSERT_EQ(stored(QStringLiteral("面积")), QStringLiteral("44"));

    typeOver(window->Dhhm(), QStringLiteral("8001"));
    run.sink().noByDefaultAnswers = {MsgAnswer::No};
    const QStringList told = modify();
    ASSERT_EQ(told.size(), 3) << told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(told.at(0), KeptSaveFoundText(QStringLiteral("铺面") + kUnit));
    EXPECT_EQ(run.sink().noByDefaultTexts(), QStringList{told.at(1)});
    EXPECT_EQ(told.at(2), kNotSavedThisTime);
    EXPECT_EQ(stored(QStringLiteral("电话号码")), QString());
    EXPECT_EQ(listed(QStringLiteral("楼层号")), QStringLiteral("3"));

    // The area changed since: the told change no longer stands, nothing is
    // asked.
    otherDeskSets(QStringLiteral("面积"), QStringLiteral("50.0"));
    EXPECT_EQ(modify(), QStringList());
    EXPECT_EQ(stored(QStringLiteral("楼层号")), QStringLiteral("3"));
    EXPECT_EQ(stored(QStringLiteral("面积")), QStringLiteral("50.0"));
    EXPECT_EQ(stored(QStringLiteral("电话号码")), QStringLiteral("8001"));
}

}  // namespace hostra::test::faults
