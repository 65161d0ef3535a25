// The room-price window: its grid, its single instance and its unload rules.
#include "client/frontdesk/ui/Fjxxfrm.h"
#include "client/widgets/FlexGrid.h"
#include "shared/protocol/ProtocolWords.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/GridTestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::test;
namespace cmd = tavo::protocol::cmd;

namespace {

// Drives the room-price window over an in-memory store whose 客房类型 category holds two entries. The
// fixture sets the parameter texts and the category, then each test gets the window from
// Fjxxfrm::Instance, which keeps it loaded until RequestUnload succeeds. That instance outlives a
// single test, so TearDown has to unload it. The tests compare grid cells, count read requests to
// tell a fresh read from a kept table, and act in the middle of a load through the store's onYield
// hook.
const QString kDb = QStringLiteral("Tavo\\Flmcxx.Rvl");

class FjxxfrmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetParaTexts(&paras);
        category({{QStringLiteral("记录01"), QStringLiteral("<内容>大床房</内容>\r\n<快捷键>D</快捷键>\r\n<房价>288</房价>")},
                  {QStringLiteral("记录02"), QStringLiteral("<内容>双床房</内容>\r\n<协议价>220</协议价>")}});
    }
    // The category database with 客房类型 holding these entries only.
    void category(const QList<QPair<QString, QString>>& entries)
    {
        store.setDatabase(kDb);
        store.putItem(kDb, kRoomTypeCategory, entries);
    }
    void TearDown() override
    {
        // A test's hook captures its own locals by reference, so it is dropped before the unload
        // below could run it.
        store.onYield = nullptr;
        if (Fjxxfrm::Loaded()) {
            // RequestUnload only hides a window that is visible and leaves it loaded. Hiding it
            // first lets this one call really unload it.
            Fjxxfrm::Instance().hide();
            Fjxxfrm::RequestUnload();
        }
        SetParaTexts(nullptr);
    }

    ParameterTextMap paras;
    FakeRvlStore store;
};

TEST_F(FjxxfrmTest, TheGridHoldsThePriceTable)
{
    Fjxxfrm& window = Fjxxfrm::Instance(&store);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("最新房价表"));
    const FlexGrid& grid = *window.FjxxQd();
    ASSERT_EQ(grid.Rows(), 3);
    ASSERT_EQ(grid.Cols(), 4);
    EXPECT_EQ(Column(grid, 0, 0), QStringList({"序号", "01", "02"}));
    EXPECT_EQ(Column(grid, 1, 0), QStringList({"客房类型", "大床房", "双床房"}));
    // A tag missing from an entry leaves its cell empty: 双床房 has a 协议价 of 220 but no 房价, and 大床房
    // the reverse.
    EXPECT_EQ(Column(grid, 2, 0), QStringList({"房价", "288", ""}));
    EXPECT_EQ(Column(grid, 3, 0), QStringList({"协议价", "", "220"}));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(FjxxfrmTest, ClosingHidesAndShowingAgainReadsNothing)
{
    Fjxxfrm& window = Fjxxfrm::Instance(&store);
    Fjxxfrm::ShowFor(nullptr);
    EXPECT_TRUE(window.isVisible());
    const int reads = store.requestCount(cmd::kReadRecord);
    // close() returns false because the window refuses the close and hides itself, so the
    // reference stays valid for the checks below.
    EXPECT_FALSE(window.close());
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(Fjxxfrm::Loaded());

    // The category changes; the table stays as it was loaded.
    category({});
    Fjxxfrm::ShowFor(nullptr);
    EXPECT_EQ(store.requestCount(cmd::kReadRecord), reads);
    EXPECT_EQ(window.FjxxQd()->TextMatrix(1, 1), QStringLiteral("大床房"));
}

TEST_F(FjxxfrmTest, AnOwnerUnloadHidesAVisibleWindowAndUnloadsAHiddenOne)
{
    Fjxxfrm::Instance(&store);
    Fjxxfrm::ShowFor(nullptr);
    // The first request finds the window visible and merely hides it; the second, at a hidden
    // window, unloads it.
    EXPECT_FALSE(Fjxxfrm::RequestUnload());
    EXPECT_TRUE(Fjxxfrm::Loaded());
    EXPECT_FALSE(Fjxxfrm::Instance().isVisible());
    EXPECT_TRUE(Fjxxfrm::RequestUnload());
    EXPECT_FALSE(Fjxxfrm::Loaded());
}

TEST_F(FjxxfrmTest, UnloadIsRefusedWhileTheTableIsBuilt)
{
    QList<QPair<QString, QString>> entries;
    for (int n = 1; n <= 100; ++n)
        entries.append({QStringLiteral("记录%1").arg(n, 2, 10, QLatin1Char('0')), QStringLiteral("<内容>T%1</内容>").arg(n)});
    category(entries);
    int refused = 0;
    // The hook runs while Instance is still filling the grid, when an unload would take the window
    // away under its own loading code.
    store.onYield = [&] {
        if (!Fjxxfrm::RequestUnload())
            ++refused;
    };
    Fjxxfrm& window = Fjxxfrm::Instance(&store);
    EXPECT_EQ(refused, 1);
    // The header row plus the 100 entries: the refused unload did not cut the load short.
    EXPECT_EQ(window.FjxxQd()->Rows(), 101);
}

TEST_F(FjxxfrmTest, ALongTableStaysInsideTheScreen)
{
    QList<QPair<QString, QString>> entries;
    for (int n = 1; n <= 300; ++n)
        entries.append({QStringLiteral("记录%1").arg(n, 2, 10, QLatin1Char('0')),
                         QStringLiteral("<内容>房型%1</内容>\r\n<房价>%1</房价>").arg(n)});
    category(entries);
    Fjxxfrm& window = Fjxxfrm::Instance(&store);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(window.height(), area.height());
    EXPECT_LE(window.width(), area.width());
    EXPECT_EQ(window.FjxxQd()->Rows(), 301);
}

TEST_F(FjxxfrmTest, AShortTableGivesASmallWindow)
{
    Fjxxfrm& window = Fjxxfrm::Instance(&store);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LT(window.height(), area.height() / 2);
}

// The table is kept for the session: one whose read got no answer (no room
// type, not an empty category) is read again at the next use, and one that
// was read is not.
TEST_F(FjxxfrmTest, ATableThatCouldNotBeReadIsReadAgainAtTheNextUse)
{
    for (const char* reply : {"<ERROR>无法连接服务器</ERROR>", "<ERROR>命令响应超时</ERROR>"}) {
        store.clearRequests();
        // The scripted error answers one read only, so the second Instance call below reaches the
        // stored category.
        store.scriptReply(cmd::kReadRecord, QString::fromUtf8(reply));
        Fjxxfrm& window = Fjxxfrm::Instance(&store);
        EXPECT_FALSE(window.Table().read()) << reply;
        EXPECT_EQ(window.FjxxQd()->Rows(), 1) << reply;  // no row parsed out of the reply

        Fjxxfrm& again = Fjxxfrm::Instance(&store);
        EXPECT_EQ(&again, &window);
        EXPECT_TRUE(again.Table().read());
        EXPECT_EQ(Column(*again.FjxxQd(), 1, 0), QStringList({"客房类型", "大床房", "双床房"}));
        Fjxxfrm::Instance(&store);
        // The failed read and its repetition make two; the third Instance call adds none because
        // the table is now read.
        EXPECT_EQ(store.requestCount(cmd::kReadRecord), 2) << reply;
        // The window was never shown, so a single call unloads it and the next reply starts with a
        // new one.
        Fjxxfrm::RequestUnload();
    }
}

}  // namespace
