// The card check over the in-memory store: the two-row search as the server
// takes it, the first holder in department order, and a code that is not
// all digits, which is never searched.
#include "client/core/ParameterSet.h"
#include "client/personnel/rules/CardCheck.h"
#include "shared/protocol/ProtocolWords.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

using namespace hostra;
namespace cmd = tavo::protocol::cmd;

namespace {

const QString kSummary = QStringLiteral("Ygxx\\YgJmxx.RVL");

class CardCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetParaTexts(&paras);
        store.setDatabase(kSummary);
        store.putItem(kSummary, "前台", {{"0004", "<编号>0004</编号>\r\n<姓名>李某</姓名>\r\n<所在部门>前台</所在部门>"}});
        store.putItem(kSummary, "保安部",
                      {{"0040", "<编号>0040</编号>\r\n<姓名>赵六</姓名>\r\n<所在部门>保安部</所在部门>\r\n"
                                "<识别卡号>7788</识别卡号>"}});
    }
    void TearDown() override { SetParaTexts(nullptr); }

    ParameterTextMap paras;
    FakeRvlStore store;
};

}  // namespace

TEST_F(CardCheckTest, TheConditionLineForLine)
{
    EXPECT_EQ(CardCheckCondition("7788"),
              "<记录查询条件>\r\n<00>\r\n<关系>或者</关系>\r\n<对象>编号</对象>\r\n<条件>等于</条件>\r\n<目标>7788</目标>\r\n"
              "</00>\r\n<01>\r\n<关系>或者</关系>\r\n<对象>识别卡号</对象>\r\n<条件>等于</条件>\r\n<目标>7788</目标>\r\n"
              "</01>\r\n</记录查询条件>\r\n");
}

TEST_F(CardCheckTest, ACodeEqualToAnyNumberOrCardIsInUse)
{
    struct Case {
        QString code;
        bool inUse;
        QString name;
    };
    for (const Case& c : QList<Case>{{"7788", true, "赵六"}, {"0004", true, "李某"}, {"7789", false, ""}}) {
        const CardUse use = CheckCardInUse(store, c.code);
        EXPECT_EQ(use.inUse, c.inUse) << c.code.toStdString();
        EXPECT_EQ(use.name, c.name) << c.code.toStdString();
    }
    EXPECT_EQ(CardInUseMessage(CheckCardInUse(store, "7788")), "部门:保安部 的员工:赵六 已经包含或使用了这一张卡或标志!");
    store.clearRequests();
    EXPECT_FALSE(CheckCardInUse(store, "77<88").inUse);
    EXPECT_EQ(store.requestCount(cmd::kFieldQuery), 0);
}

// A card is never taken for free on a read that got no answer: the department
// list, a department's search or the holder's record unanswered leave the
// use unknown.
TEST_F(CardCheckTest, AReadThatGetsNoAnswerLeavesTheUseUnknown)
{
    const struct {
        QString command;
        QString code;  // 7788 is held in the second department, 7789 by nobody
    } cases[] = {
        {cmd::kListItems, "7789"},
        {cmd::kFieldQuery, "7789"},
        {cmd::kBufferedRead, "7788"},
    };
    for (const QString& reply : {QStringLiteral("<ERROR>命令响应超时</ERROR>"), QStringLiteral("<ERROR>无法连接服务器</ERROR>")}) {
        for (const auto& c : cases) {
            // Another item held by the buffered read: the holder's record is asked for.
            store.ReadRecordBuffered(kSummary, "前台", "0004");
            store.scriptReply(c.command, reply);
            const CardUse use = CheckCardInUse(store, c.code);
            EXPECT_TRUE(use.unread) << c.command.toStdString() << " " << reply.toStdString();
            EXPECT_FALSE(use.inUse) << c.command.toStdString();
            // Answered again: the use as it stands.
            const CardUse again = CheckCardInUse(store, c.code);
            EXPECT_FALSE(again.unread);
            EXPECT_EQ(again.inUse, c.code == QStringLiteral("7788"));
        }
    }
}
