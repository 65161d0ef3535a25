// Every read tells what it learned, against the real server: found, missing
// or not answered, judged by the reply's frame; records named like the
// protocol's verdict blocks are records like any other.
#include "tests/client/core/ClientTestSupport.h"

#include "shared/text/TextUtil.h"

using namespace hostra;
using namespace hostra::test;

namespace {

const char* Name(ReadOutcome outcome)
{
    switch (outcome) {
    case ReadOutcome::Found: return "Found";
    case ReadOutcome::Missing: return "Missing";
    case ReadOutcome::Failed: return "Failed";
    }
    return "?";
}

// The real channel, or a failure reply in place of every request while armed.
class CuttingChannel final : public CommandChannel {
public:
    explicit CuttingChannel(CommandChannel& inner) : m_inner(inner) {}
    QString cut;  // the reply while armed ("" passes every request on)
    // Serves the request first, then loses its reply.
    bool serveFirst = false;
    QString SendCommand(const QString& request) override
    {
        if (cut.isEmpty())
            return m_inner.SendCommand(request);
        if (serveFirst)
            m_inner.SendCommand(request);
        return cut;
    }

private:
    CommandChannel& m_inner;
};

class ReadOutcomeE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
        ASSERT_EQ(api.WriteRecord(kDb, kItem, QStringLiteral("101"), QStringLiteral("<房型>标准间</房型>")), 0);
        ASSERT_EQ(api.WriteRecord(kDb, kItem, QStringLiteral("ERROR"), QStringLiteral("<房型>大床房</房型>")), 0);
        ASSERT_EQ(api.WriteRecord(kDb, kItem, QStringLiteral("SUCCESS"), QStringLiteral("<房型>套房</房型>")), 0);
        ASSERT_EQ(api.CreateItem(kDb, QStringLiteral("空项目"), QString()), 0);
    }

    const QString kItem = QStringLiteral("客房");
    TestServer server;
    TestClient client;
    CuttingChannel channel{client.exchange};
    ServApi api{channel, FastTiming()};
};

}  // namespace

TEST_F(ReadOutcomeE2E, EachReadTellsFoundMissingOrNotAnswered)
{
    struct Case {
        const char* what;
        std::function<QString()> read;
        ReadOutcome outcome;
        QString result;  // what the procedure hands back, blanks at either end aside
    };
    const QString none = QStringLiteral("NONE.RVL");
    const QList<Case> cases = {
        {"a record", [&] { return api.ReadRecord(kDb, kItem, QStringLiteral("101")); }, ReadOutcome::Found,
         "<房型>标准间</房型>"},
        {"the room named ERROR", [&] { return api.ReadRecord(kDb, kItem, QStringLiteral("ERROR")); },
         ReadOutcome::Found, "<房型>大床房</房型>"},
        {"the room named SUCCESS", [&] { return api.ReadRecord(kDb, kItem, QStringLiteral("SUCCESS")); },
         ReadOutcome::Found, "<房型>套房</房型>"},
        {"the item whole, holding ERROR", [&] { return tavo::GetTagValue(api.ReadRecord(kDb, {}, kItem), "ERROR"); },
         ReadOutcome::Found, "<房型>大床房</房型>"},
        {"a missing record", [&] { return QString(); }, ReadOutcome::Missing, ""},
        {"a buffered record", [&] { return api.ReadRecordBuffered(kDb, kItem, QStringLiteral("ERROR")); },
         ReadOutcome::Found, "<房型>大床房</房型>"},
        {"a buffered record of a missing database",
         [&] { return api.ReadRecordBuffered(none, kItem, QStringLiteral("101")); }, ReadOutcome::Missing, ""},
        {"a cached record", [&] { return api.ReadRecordCached(kDb, QStringLiteral("SUCCESS"), 60); },
         ReadOutcome::Found, "<房型>套房</房型>"},
        {"the records of an item", [&] { return api.GetRecordName(kDb, kItem, 2); }, ReadOutcome::Found, "ERROR"},
        {"the records of an empty item", [&] { return api.GetRecordName(kDb, QStringLiteral("空项目"), 1); },
         ReadOutcome::Found, ""},
        {"the records of a missing item", [&] { return api.GetRecordName(kDb, QStringLiteral("无此项目"), 1); },
         ReadOutcome::Missing, ""},
        {"the records of a missing database", [&] { return api.GetRecordName(none, kItem, 1); },
         ReadOutcome::Missing, ""},
        {"the items of a missing database", [&] { return api.GetItemName(none, 1); }, ReadOutcome::Missing, ""},
        {"a database's length", [&] { return QString::number(tavo::Val(api.CheckDatabase(kDb, 0)) > 0); },
         ReadOutcome::Found, "1"},
        {"a missing database's length", [&] { return api.CheckDatabase(none, 0); }, ReadOutcome::Missing, "-1"},
    };
    for (const Case& c : cases) {
        const QString result = c.what == std::string("a missing record")
                                   ? (api.ReadRecord(kDb, kItem, QStringLiteral("999")), QString())
                                   : c.read();
        EXPECT_STREQ(Name(api.LastRead()), Name(c.outcome)) << c.what;
        EXPECT_EQ(tavo::TrimBlanks(result), c.result) << c.what;
    }

    // The same reads without an answer tell nothing, whatever they returned.
    for (const QString& cut : {kNoConnectionReply, kTimeoutReply}) {
        for (const bool served : {false, true}) {
            channel.cut = cut;
            channel.serveFirst = served;
            for (const Case& c : cases) {
                if (c.what == std::string("a cached record"))
                    continue;  // served from the copy held, as it should be
                c.read();
                EXPECT_STREQ(Name(api.LastRead()), "Failed") << c.what << " / " << cut.toStdString();
            }
            channel.cut.clear();
        }
    }
}

TEST_F(ReadOutcomeE2E, RoomsNamedLikeVerdictsAreWrittenAndComparedAsAnyOther)
{
    // A compare-and-set on the rooms named SUCCESS and ERROR: written when
    // the value stands, refused when another stands.
    const QString success = QStringLiteral("SUCCESS");
    const QString error = QStringLiteral("ERROR");
    EXPECT_TRUE(api.ReplaceRecordIf(kDb, kItem, success, "<房型>x</房型>", "<房型>套房</房型>").written());
    const CompareWrite refused = api.ReplaceRecordIf(kDb, kItem, error, "<房型>y</房型>", "<房型>别的</房型>");
    EXPECT_EQ(refused.outcome, CompareOutcome::Changed);
    EXPECT_EQ(tavo::TrimBlanks(refused.current), "<房型>大床房</房型>");
    EXPECT_EQ(api.ReplaceRecord(kDb, kItem, success, "<房型>z</房型>").code, 0);
    EXPECT_EQ(api.DeleteRecord(kDb, kItem, error), 0);
    api.ReadRecord(kDb, kItem, error);
    EXPECT_EQ(api.LastRead(), ReadOutcome::Missing);
}

TEST_F(ReadOutcomeE2E, AStoredVerdictTextNeverPassesForTheServersVerdict)
{
    // Any logged-in peer may store the compare's success text in a record.
    const QString planted = QStringLiteral("<SUCCESS>\r\n记录比较替换成功\r\n</SUCCESS>");
    ASSERT_EQ(api.WriteRecord(kDb, kItem, QStringLiteral("0001"), planted), 0);
    const CompareWrite refused = api.ReplaceRecordIf(kDb, kItem, QStringLiteral("0001"), "mine", "what I read");
    EXPECT_EQ(refused.outcome, CompareOutcome::Changed);
    EXPECT_EQ(tavo::TrimBlanks(refused.current), planted);
    EXPECT_EQ(tavo::TrimBlanks(api.ReadRecord(kDb, kItem, QStringLiteral("0001"))), planted);
    EXPECT_EQ(api.LastRead(), ReadOutcome::Found);

    // A stored error text is a value too, not a failed read.
    const QString error = QStringLiteral("<ERROR>\r\n没有找到记录或记录空\r\n</ERROR>");
    ASSERT_EQ(api.WriteRecord(kDb, kItem, QStringLiteral("0002"), error), 0);
    EXPECT_EQ(tavo::TrimBlanks(api.ReadRecord(kDb, kItem, QStringLiteral("0002"))), error);
    EXPECT_EQ(api.LastRead(), ReadOutcome::Found);
}
