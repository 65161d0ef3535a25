// The demo folder's rooms and room types, written by tavo_make_demo and read
// through the front desk's own procedures.
#include "tests/client/core/ClientTestSupport.h"

#include "client/frontdesk/rules/PriceTable.h"
#include "client/frontdesk/rules/RoomRecordService.h"

#include <QProcess>

using namespace hostra;
using namespace hostra::test;

namespace {

TEST(DemoRooms, TheDemoFolderHoldsRoomsOfPricedTypes)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(TAVO_BINARY_DIR "/server/tavo_make_demo"), {home.path()});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAll().toStdString();

    tavo::ServerRuntime runtime(QDir(home.path()).filePath(QStringLiteral("server")));
    runtime.start();
    runtime.config().localport = QStringLiteral("0");
    ASSERT_TRUE(runtime.startListening());
    TestClient client;
    ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), runtime.serverPort()), 0);
    ASSERT_EQ(Login(client.exchange, QStringLiteral("USER"), QString()), 0);
    ParameterTextMap paras;  // the parameter window's defaults
    SetParaTexts(&paras);

    const PriceTable prices = PriceTable::Read(client.api);
    const QList<RoomRow> rooms = LoadRoomRows(client.api);
    SetParaTexts(nullptr);

    EXPECT_EQ(prices.Headers(), QStringList({"序号", "客房类型", "房价", "钟点价"}));
    ASSERT_EQ(prices.Rows().size(), 3);
    ASSERT_EQ(rooms.size(), 3);
    for (const RoomRow& room : rooms) {
        const QString type = RoomGridCell(QStringLiteral("客房类型"), room.record);
        EXPECT_GT(prices.RowOfType(type), 0) << room.room.toStdString();
        EXPECT_FALSE(prices.Price(type, QStringLiteral("房价")).trimmed().isEmpty());
    }
}

}  // namespace
