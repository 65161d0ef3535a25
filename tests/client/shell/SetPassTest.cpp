// The password window against the in-process server when the write of the
// new password gets no answer: a change that landed is told changed, and one
// that could not be read back is told unconfirmed and settled by the next
// click, which never proves the old password against the new one.
#include "tests/client/core/ClientTestSupport.h"

#include "client/common/rules/SettledWrite.h"
#include "client/shell/SetPass.h"
#include "shared/auth/LoginHash.h"
#include "shared/text/TaggedText.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestWriteKeeper.h"

#include <QFile>

#include <QLineEdit>
#include <QToolButton>

using namespace hostra;
using namespace hostra::test;

namespace {

const QString kOperator = QStringLiteral("CLERK");
const QString kOld = QStringLiteral("old-1");
const QString kNew = QStringLiteral("new-1");
const QString kTimeout = QStringLiteral("<ERROR>命令响应超时</ERROR>");

// Serves the first 修改记录 and loses its answer, then refuses the `refused`
// requests after it.
class LosingChannel final : public CommandChannel {
public:
    LosingChannel(CommandChannel& real, int refused) : m_real(real), m_refused(refused) {}
    QString SendCommand(const QString& request) override
    {
        if (m_lost && m_refused > 0) {
            --m_refused;
            return kTimeout;
        }
        const QString reply = m_real.SendCommand(request);
        if (!m_lost && request.contains(QStringLiteral("<命令>修改记录</命令>"))) {
            m_lost = true;
            return kTimeout;
        }
        return reply;
    }

private:
    CommandChannel& m_real;
    int m_refused;
    bool m_lost = false;
};

class SetPassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        timing = WriteSettleTiming();
        WriteSettleTiming().pauseMs = 0;
        WriteGbkFile(server.path(QStringLiteral("USER.RVL")),
                     QStringLiteral("<库说明>\r\n</库说明>\r\n<操作员定义>\r\n<CLERK>\r\n<姓名>张三</姓名>\r\n"
                                    "<密码>old-1</密码>\r\n<岗位码>密码设定\r\n</岗位码>\r\n</CLERK>\r\n</操作员定义>\r\n"));
        ASSERT_TRUE(server.start());
        client.transport.fields().ProdID = tavo::kDefaultProductId.toString();
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kOperator, kOld), 0);
    }
    void TearDown() override { WriteSettleTiming() = timing; }
    int loginWith(const QString& password)
    {
        TestClient other;
        other.transport.fields().ProdID = tavo::kDefaultProductId.toString();
        if (other.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()) != 0)
            return -99;
        return Login(other.exchange, kOperator, password);
    }
    // The window over a connection that loses the write's answer and refuses
    // what follows; the operator types the passwords and presses the key.
    void change(SetPass& window)
    {
        window.findChild<QLineEdit*>(QStringLiteral("OldPass"))->setText(kOld);
        window.findChild<QLineEdit*>(QStringLiteral("NewPass"))->setText(kNew);
        window.findChild<QLineEdit*>(QStringLiteral("ReTypePass"))->setText(kNew);
        window.findChild<QToolButton*>(QStringLiteral("Image1"))->click();
    }

    SettleTiming timing;
    TestServer server;
    TestClient client;
    tavo::ui::RecordingMessageSink sink;
    QStringList logged;
};

}  // namespace

TEST_F(SetPassTest, AChangeWhoseAnswerIsLostAndWhoseCheckIsRefusedIsToldChanged)
{
    LosingChannel channel(client.exchange, 1);
    ServApi api(channel, FastTiming());
    SetPass window(client.exchange, api, kOperator, QStringLiteral("张三"),
                   {[this](const QString&, const QString& remark) { logged << remark; }, {}});
    window.show();
    change(window);
    EXPECT_EQ(sink.messageTexts(), QStringList({SetPass::kChanged}));
    EXPECT_EQ(logged, QStringList({QStringLiteral("成功")}));
    EXPECT_EQ(loginWith(kNew), 0);
}

TEST_F(SetPassTest, AChangeThatCouldNotBeConfirmedIsSettledByTheNextClick)
{
    LosingChannel channel(client.exchange, WriteSettleTiming().reads);
    ServApi api(channel, FastTiming());
    SetPass window(client.exchange, api, kOperator, QStringLiteral("张三"),
                   {[this](const QString&, const QString& remark) { logged << remark; }, {}});
    window.show();
    change(window);
    EXPECT_EQ(sink.messageTexts(), QStringList({kSaveUnconfirmedNoted}));
    EXPECT_EQ(loginWith(kNew), 0);
    // An operator's record never goes into the workstation's keeper: the
    // kept change is the window's own.
    EXPECT_TRUE(test::TestKeeper().entries().isEmpty());
    EXPECT_FALSE(QFile::exists(test::TestKeeperPath()));

    // The old password no longer proves anything: the kept change is read
    // first, found stored, and told as the change it is.
    sink.calls.clear();
    change(window);
    EXPECT_EQ(sink.messageTexts(), QStringList({SetPass::kChanged}));
    EXPECT_EQ(logged, QStringList({kSaveUnconfirmedTitle, QStringLiteral("成功")}));
    EXPECT_EQ(loginWith(kNew), 0);
}

// The kept change is taken only for the clerk's retry of it: a click that
// asks for another new password is told that the earlier change stands and
// is made on it (the old password typed no longer proves anything), never
// told changed to a password that is not stored.
TEST_F(SetPassTest, AKeptChangeIsNeverTakenForAnotherNewPassword)
{
    LosingChannel channel(client.exchange, WriteSettleTiming().reads);
    ServApi api(channel, FastTiming());
    SetPass window(client.exchange, api, kOperator, QStringLiteral("张三"),
                   {[this](const QString&, const QString& remark) { logged << remark; }, {}});
    window.show();
    change(window);
    ASSERT_EQ(sink.messageTexts(), QStringList({kSaveUnconfirmedNoted}));

    sink.calls.clear();
    const QString other = QStringLiteral("new-2");
    window.findChild<QLineEdit*>(QStringLiteral("OldPass"))->setText(kOld);
    window.findChild<QLineEdit*>(QStringLiteral("NewPass"))->setText(other);
    window.findChild<QLineEdit*>(QStringLiteral("ReTypePass"))->setText(other);
    window.findChild<QToolButton*>(QStringLiteral("Image1"))->click();
    EXPECT_EQ(sink.messageTexts(), QStringList({KeptSaveFoundText(QStringLiteral("修改密码")), SetPass::kVerifyFailed}));
    EXPECT_EQ(loginWith(kNew), 0);
    EXPECT_NE(loginWith(other), 0);
}
