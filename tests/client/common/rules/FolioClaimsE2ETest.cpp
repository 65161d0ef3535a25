// Folio claims against the real server, after a request that skips the
// client's request builder has tried to store a reply's frame marks in a
// folio's claim record: the server refuses every such write, so no stored
// frame can make a refused compare-and-set read as written, and of two desks
// taking the folio's claim exactly one holds it.
#include "tests/client/common/rules/LoggedInClient.h"

#include "client/common/rules/FolioClaims.h"
#include "client/common/rules/ReadChecked.h"
#include "client/core/LoginState.h"
#include "client/core/ReplyAssembler.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "shared/text/TaggedText.h"

#include <utility>

using namespace hostra;
using namespace hostra::test;

namespace {

using Args = QList<std::pair<QString, QString>>;

const QString kF1 = QStringLiteral("270309101000");

// A claim's value carrying, for every serial a desk may send under, a whole
// reply frame whose verdict is a written compare-and-set.
QString FramedVerdicts()
{
    QString text = QStringLiteral("<序号>X</序号>");
    for (int s = 0; s < ReplyAssembler::kSlotCount; ++s) {
        const QString serial = QStringLiteral("CmdID:%1").arg(s, 3, 10, QLatin1Char('0'));
        text += tavo::OpenTag(serial) + tavo::SuccessBlock(tavo::protocol::compare::kWritten) + tavo::CloseTag(serial);
    }
    return text;
}

// The request as sent by a client that checks nothing.
QString RawRequest(const QString& word, const Args& args)
{
    QString text = tavo::OpenTag(tavo::protocol::kCommandTag) + word + tavo::CloseTag(tavo::protocol::kCommandTag) +
                   QStringLiteral("\r\n");
    for (const auto& [tag, value] : args)
        text += tavo::OpenTag(tag) + value + tavo::CloseTag(tag) + QStringLiteral("\r\n");
    return text;
}

class FolioClaimsE2E : public LoggedInClient {
protected:
    void SetUp() override
    {
        LoggedInClient::SetUp();
        if (HasFatalFailure())
            return;
        for (TestClient* desk : {&deskA, &deskB}) {
            ASSERT_EQ(desk->exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
            ASSERT_EQ(Login(desk->exchange, kUser, kPassword), 0);
        }
        loginA.setUserName(QStringLiteral("甲"));
        loginB.setUserName(QStringLiteral("乙"));
    }

    TestClient deskA;
    TestClient deskB;
    MemoryLoginState loginA;
    MemoryLoginState loginB;
};

}  // namespace

TEST_F(FolioClaimsE2E, NoFrameMarkReachesAClaimSoOneDeskHoldsIt)
{
    const QString db = FolioClaimDb();
    ASSERT_EQ(api.CreateDatabase(db), 0);
    ASSERT_EQ(api.CreateItem(db, kFolioClaimItem, QString()), 0);

    const QString planted = FramedVerdicts();
    const Args claim = {{QStringLiteral("库文件名"), db},
                        {QStringLiteral("项目名"), kFolioClaimItem},
                        {QStringLiteral("记录"), kF1},
                        {QStringLiteral("记录值"), planted}};
    const struct {
        const char* what;
        QString word;
        Args args;
        QString answer;
    } attempts[] = {
        {"written", QStringLiteral("修改记录"), claim, QStringLiteral("记录保存错误！")},
        {"replaced", QStringLiteral("替换记录"), claim, QStringLiteral("记录保存错误！")},
        {"set over the absent record", QStringLiteral("替换记录"), claim + Args{{QStringLiteral("原记录值"), QString()}},
         QStringLiteral("记录保存错误！")},
        {"created", QStringLiteral("创建记录"), claim, QStringLiteral("记录增加错误！")},
    };
    for (const auto& attempt : attempts)
        EXPECT_EQ(client.exchange.SendCommand(RawRequest(attempt.word, attempt.args)), tavo::ErrorBlock(attempt.answer))
            << attempt.what;
    ASSERT_EQ(ReadChecked(api, db, kFolioClaimItem, kF1).outcome, ReadOutcome::Missing);

    FolioClaims a(deskA.api, loginA);
    FolioClaims b(deskB.api, loginB);
    EXPECT_EQ(a.take({kF1}), ClaimTake::Taken);
    EXPECT_EQ(b.take({kF1}), ClaimTake::Busy);
    EXPECT_EQ(a.held(), QStringList{kF1});
    EXPECT_TRUE(b.held().isEmpty());
    EXPECT_EQ(b.busyFolio(), kF1);
    const CheckedRead standing = ReadChecked(api, db, kFolioClaimItem, kF1);
    ASSERT_EQ(standing.outcome, ReadOutcome::Found);
    EXPECT_TRUE(standing.value.contains(QStringLiteral("<操作员>甲</操作员>"))) << standing.value.toStdString();

    // Given back, the folio is desk B's to take.
    a.release();
    EXPECT_EQ(b.take({kF1}), ClaimTake::Taken);
    EXPECT_TRUE(ReadChecked(api, db, kFolioClaimItem, kF1).value.contains(QStringLiteral("<操作员>乙</操作员>")));
}
