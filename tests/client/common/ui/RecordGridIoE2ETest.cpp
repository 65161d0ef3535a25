// Record grids against the real server, through the client core's procedures.
#include "tests/client/core/ClientTestSupport.h"

#include "tests/support/GridTestSupport.h"

#include "client/common/ui/RecordGridIo.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

using namespace hostra;
using namespace hostra::test;

namespace {

// Fills grids from a running server and saves edited rows back to it, then compares cells and
// stored records. The fixture starts the server, connects and logs in, in that order, before a
// test writes its records. Captions in row 0 must be set before a fill or a save, because they
// name the record elements that belong to the columns.
const QString kItem = QStringLiteral("客房");

class RecordGridIoE2E : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs against a server that
    // did not start or refused the login.
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
    }

    // Reads the record back through the client and trims it, so blanks around the stored text do
    // not affect a comparison.
    QString read(const QString& db, const QString& key)
    {
        return tavo::TrimBlanks(client.api.ReadRecord(db, kItem, key));
    }

    // Declared before the client, so it is destroyed after it and is still there while the client
    // shuts down.
    TestServer server;
    TestClient client;
    // Bound to a part of the client, so it must be declared after it.
    ProtocolApi& api{client.api};
};

}  // namespace

TEST_F(RecordGridIoE2E, FillGridFromListPutsEachRecordUnderItsCaptions)
{
    // A new record goes first in its item: written 103, 102, 101 they are
    // stored 101, 102, 103.
    ASSERT_EQ(client.api.WriteRecord(kDb, kItem, "103", "<房型>套房</房型>\r\n<房价>800</房价>"), 0);
    // No 房价 here: the cell under that caption has to come out empty, not with a neighbour's price.
    ASSERT_EQ(client.api.WriteRecord(kDb, kItem, "102", "<房型>双床</房型>"), 0);
    ASSERT_EQ(client.api.WriteRecord(kDb, kItem, "101", "<房型>大床</房型>\r\n<房价>300</房价>"), 0);

    FlexGrid grid;  // two rows, row 1 empty
    grid.SetCols(3);
    grid.SetTextMatrix(0, 0, QStringLiteral("房号"));
    grid.SetTextMatrix(0, 1, QStringLiteral("房型"));
    grid.SetTextMatrix(0, 2, QStringLiteral("房价"));
    ASSERT_EQ(grid.Rows(), 2);

    FillGridFromList(api, kDb, kItem, &grid, 0);
    // One caption row and three records: the empty row 1 is filled first, then two rows are added.
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_EQ(Column(grid, 0), QStringList({"101", "102", "103"}));
    EXPECT_EQ(Column(grid, 1), QStringList({"大床", "双床", "套房"}));
    EXPECT_EQ(Column(grid, 2), QStringList({"300", "", "800"}));

    // An item that does not exist leaves the rows already shown in place.
    FillGridFromList(api, kDb, QStringLiteral("无此项目"), &grid, 0);
    EXPECT_EQ(grid.Rows(), 4);
}

TEST_F(RecordGridIoE2E, SaveGridRowWritesTheEditedRowAndKeepsElementsWithoutAColumn)
{
    ASSERT_EQ(client.api.WriteRecord(kDb, kItem, "101", "<房型>大床</房型>\r\n<房价>300</房价>\r\n<备注>靠窗</备注>"), 0);
    FlexGrid grid;
    grid.SetCols(3);
    grid.SetTextMatrix(0, 0, QStringLiteral("房号"));
    grid.SetTextMatrix(0, 1, QStringLiteral("房型"));
    grid.SetTextMatrix(0, 2, QStringLiteral("房价"));
    FillGridFromList(api, kDb, kItem, &grid, 0);
    ASSERT_EQ(grid.TextMatrix(1, 2), QStringLiteral("300"));

    grid.SetTextMatrix(1, 1, QStringLiteral("双床"));
    // An emptied cell removes its element from the record. 备注 has no column in this grid, so it
    // must survive the save.
    grid.SetTextMatrix(1, 2, QString());
    EXPECT_EQ(SaveGridRow(api, kDb, kItem, QString(), 0, grid, 1), 0);
    const QString stored = read(kDb, "101");
    EXPECT_EQ(tavo::GetTagValue(stored, QStringLiteral("房型")), QStringLiteral("双床"));
    EXPECT_FALSE(stored.contains(QStringLiteral("房价")));
    EXPECT_EQ(tavo::GetTagValue(stored, QStringLiteral("备注")), QStringLiteral("靠窗"));
    // Column 0 holds the record's key, which names the record and is not repeated inside it.
    EXPECT_FALSE(stored.contains(QStringLiteral("房号")));
}

TEST_F(RecordGridIoE2E, SaveGridRowCreatesAMissingDatabaseAndItem)
{
    // Neither this database nor the item exists yet; the save has to create both and still return
    // 0.
    const QString db = QStringLiteral("新库.rvl");
    FlexGrid grid;
    grid.SetCols(3);
    grid.SetTextMatrix(0, 0, QStringLiteral("房号"));
    grid.SetTextMatrix(0, 1, QStringLiteral("房型"));
    grid.SetTextMatrix(0, 2, QStringLiteral("备注"));
    grid.SetTextMatrix(1, 0, QStringLiteral("201"));
    grid.SetTextMatrix(1, 1, QStringLiteral("套房"));
    grid.SetTextMatrix(1, 2, QStringLiteral("a<b>"));
    EXPECT_EQ(SaveGridRow(api, db, kItem, QString(), 0, grid, 1), 0);
    // Angle brackets in a cell are stored in full width, a<b> as a＜b＞, so that they cannot be read
    // as tags.
    EXPECT_EQ(read(db, "201"), QStringLiteral("<房型>套房</房型>\r\n<备注>a＜b＞</备注>"));
    EXPECT_EQ(client.api.GetItemName(db, 2), kItem);
}
