// Replies judged by their frame: a record read found only as the key's own
// element, a write judged by the verdict block that ends the reply, never by
// a verdict mark inside the value it carries.
#include "client/core/CommandExchange.h"
#include "client/core/ProtocolApi.h"
#include "client/core/ReplyFrame.h"
#include "client/core/RequestBuilder.h"

#include <gtest/gtest.h>

using namespace hostra;

namespace {

// Gives EXPECT_STREQ a word to print on a mismatch. A new outcome needs its own case here: two
// outcomes without one would both read "?" and compare equal.
const char* Name(ReadOutcome outcome)
{
    switch (outcome) {
    case ReadOutcome::Found: return "Found";
    case ReadOutcome::Missing: return "Missing";
    case ReadOutcome::Failed: return "Failed";
    }
    return "?";
}

}  // namespace

// Missing and Failed are kept apart on purpose: Missing means the server answered that there is no
// such record or database, Failed that the reply settles nothing about the record, as when it is
// lost, refused, cut short or carries another key's element.
TEST(ReplyFrame, ARecordReadIsFoundOnlyAsTheKeysOwnElement)
{
    struct Case {
        const char* what;
        QString reply, key;
        ReadOutcome outcome;
        // The expected value is the text between the key's tags exactly as sent, line breaks
        // included, and empty for every outcome but Found.
        QString value;
    };
    // Read under two keys below. With the key "ERROR" the outer element bears the key's own name,
    // yet the outcome must still be Missing, because the body is the plain not-found message; the
    // room really named ERROR holds tags or nothing at all.
    const QString notFound = QStringLiteral("<ERROR>\r\n没有找到记录或记录空\r\n</ERROR>\r\n");
    // The key " 101 " must find the element <101>, so blanks around a key do not count. An error
    // block inside the key's element belongs to the value: "<101><ERROR>...</ERROR></101>" is
    // Found, and the whole inner block comes back.
    const QList<Case> cases = {
        {"a record", "<101>\r\n<房型>标准间</房型>\r\n</101>\r\n", "101", ReadOutcome::Found,
         "\r\n<房型>标准间</房型>\r\n"},
        {"an empty record", "<101></101>\r\n", "101", ReadOutcome::Found, ""},
        {"a key sent with blanks", "<101>x</101>\r\n", " 101 ", ReadOutcome::Found, "x"},
        {"a value holding an error block", "<结账号清单>\r\n<0001><ERROR>\r\n<床位01>x</床位01></ERROR></0001>\r\n</结账号清单>\r\n",
         "结账号清单", ReadOutcome::Found, "\r\n<0001><ERROR>\r\n<床位01>x</床位01></ERROR></0001>\r\n"},
        {"a value that is only an error block", "<101><ERROR>\r\n没有找到记录或记录空\r\n</ERROR></101>\r\n", "101",
         ReadOutcome::Found, "<ERROR>\r\n没有找到记录或记录空\r\n</ERROR>"},
        {"a room named ERROR", "<ERROR>\r\n<房型>标准间</房型>\r\n</ERROR>\r\n", "ERROR", ReadOutcome::Found,
         "\r\n<房型>标准间</房型>\r\n"},
        {"an empty room named ERROR", "<ERROR></ERROR>\r\n", "ERROR", ReadOutcome::Found, ""},
        {"a room named SUCCESS", "<SUCCESS>\r\n<房型>标准间</房型>\r\n</SUCCESS>\r\n", "SUCCESS", ReadOutcome::Found,
         "\r\n<房型>标准间</房型>\r\n"},
        {"the record not there", notFound, "101", ReadOutcome::Missing, ""},
        {"the record named ERROR not there", notFound, "ERROR", ReadOutcome::Missing, ""},
        {"no database", "<ERROR>\r\n数据库不存在\r\n</ERROR>\r\n", "101", ReadOutcome::Missing, ""},
        {"a damaged file", "<ERROR>\r\n数据库操作错误\r\n</ERROR>\r\n", "101", ReadOutcome::Failed, ""},
        {"no connection", kNoConnectionReply, "101", ReadOutcome::Failed, ""},
        {"no connection for ERROR", kNoConnectionReply, "ERROR", ReadOutcome::Failed, ""},
        {"reply lost", kTimeoutReply, "101", ReadOutcome::Failed, ""},
        {"request refused", kRefusedRequestReply, "101", ReadOutcome::Failed, ""},
        {"logged out", kReloginRefusal, "101", ReadOutcome::Failed, ""},
        {"another key's element", "<102>x</102>\r\n", "101", ReadOutcome::Failed, ""},
        {"an element cut short", "<101>x", "101", ReadOutcome::Failed, ""},
    };
    for (const Case& c : cases) {
        // Starting from a text that no row expects shows that the call empties the value on
        // Missing and Failed instead of leaving an earlier one in place.
        QString value = QStringLiteral("stale");
        EXPECT_STREQ(Name(RecordReplyOutcome(c.reply, c.key, &value)), Name(c.outcome)) << c.what;
        EXPECT_EQ(value, c.value) << c.what;
    }
}

// VerdictOf takes the kind and message from the last block alone. In "<K><ERROR>x</ERROR></K>"
// followed by a success block, the inner error is part of the echoed value and the result is
// Success.
TEST(ReplyFrame, AWriteIsJudgedByTheBlockThatEndsItsReply)
{
    using Kind = ReplyVerdict::Kind;
    struct Case {
        const char* what;
        QString reply;
        Kind kind;
        // The message comes without the line breaks that frame it: "\r\n记录设定成功\r\n" is expected as
        // "记录设定成功".
        QString message;
    };
    // Standing last is not enough to be a verdict: "<SUCCESS><a>1</a></SUCCESS>" ends its reply
    // but holds tags, so it counts as a record and gives None, with an empty message.
    const QList<Case> cases = {
        {"success", "<SUCCESS>\r\n记录设定成功\r\n</SUCCESS>\r\n", Kind::Success, "记录设定成功"},
        {"error", "<ERROR>\r\n记录保存错误！\r\n</ERROR>\r\n", Kind::Error, "记录保存错误！"},
        {"an echoed value holding a success block, then an error",
         "<K><SUCCESS>记录比较替换成功</SUCCESS></K>\r\n<ERROR>\r\n原记录值不符\r\n</ERROR>\r\n", Kind::Error,
         "原记录值不符"},
        {"an echoed value holding an error block, then success",
         "<K><ERROR>x</ERROR></K>\r\n<SUCCESS>\r\n记录设定成功\r\n</SUCCESS>\r\n", Kind::Success, "记录设定成功"},
        {"a record named SUCCESS echoed before an error",
         "<SUCCESS>\r\n<房型>x</房型>\r\n</SUCCESS>\r\n<ERROR>\r\n原记录值不符\r\n</ERROR>\r\n", Kind::Error,
         "原记录值不符"},
        {"a record named ERROR echoed before success",
         "<ERROR>\r\n<房型>x</房型>\r\n</ERROR>\r\n<SUCCESS>\r\n记录比较替换成功\r\n</SUCCESS>\r\n", Kind::Success,
         "记录比较替换成功"},
        {"a read reply", "<101>\r\n<SUCCESS>x</SUCCESS>\r\n</101>\r\n", Kind::None, ""},
        {"a block holding tags is data", "<SUCCESS><a>1</a></SUCCESS>", Kind::None, ""},
        {"nothing", "", Kind::None, ""},
    };
    for (const Case& c : cases) {
        const ReplyVerdict verdict = VerdictOf(c.reply);
        EXPECT_EQ(int(verdict.kind), int(c.kind)) << c.what;
        EXPECT_EQ(verdict.message, c.message) << c.what;
    }
}

// A compare reply can carry two things, the value now stored under the key and then the verdict,
// and ReadCompareReply has to return both without mixing them up.
TEST(ReplyFrame, ACompareIsJudgedByItsVerdictNotByTheValueItEchoes)
{
    // Word for word the verdict of a successful compare, used as a stored value. The reply that
    // echoes it ends in an error, so the outcome must be Changed and the whole block must come
    // back as the current value.
    const QString planted = QStringLiteral("<SUCCESS>\r\n记录比较替换成功\r\n</SUCCESS>");
    struct Case {
        const char* what;
        QString reply, key;
        CompareOutcome outcome;
        // The value echoed under the key; empty when the reply has no such element, as for an
        // absent record, a missing database or a lost reply.
        QString current;
    };
    // The kind of block does not settle the outcome, its message does: 记录比较替换成功 means Written,
    // while 记录设定成功 is a success too but means that the server stored without comparing. With a key
    // named SUCCESS the reply opens with two elements of one name, of which the first is the echo
    // "old" and the second the verdict.
    const QList<Case> cases = {
        {"written", "<K>old</K>\r\n<SUCCESS>\r\n记录比较替换成功\r\n</SUCCESS>\r\n", "K", CompareOutcome::Written, "old"},
        {"refused over a value holding the success text",
         "<K>" + planted + "</K>\r\n<ERROR>\r\n原记录值不符\r\n</ERROR>\r\n", "K", CompareOutcome::Changed, planted},
        {"a server that does not compare", "<K>old</K>\r\n<SUCCESS>\r\n记录设定成功\r\n</SUCCESS>\r\n", "K",
         CompareOutcome::NotCompared, "old"},
        {"a key named SUCCESS written",
         "<SUCCESS>old</SUCCESS>\r\n<SUCCESS>\r\n记录比较替换成功\r\n</SUCCESS>\r\n", "SUCCESS", CompareOutcome::Written,
         "old"},
        {"a key named SUCCESS refused", "<SUCCESS>old</SUCCESS>\r\n<ERROR>\r\n原记录值不符\r\n</ERROR>\r\n", "SUCCESS",
         CompareOutcome::Changed, "old"},
        {"a key named ERROR refused", "<ERROR>old</ERROR>\r\n<ERROR>\r\n原记录值不符\r\n</ERROR>\r\n", "ERROR",
         CompareOutcome::Changed, "old"},
        {"absent and refused", "<ERROR>\r\n原记录值不符\r\n</ERROR>\r\n", "K", CompareOutcome::Changed, ""},
        {"no database", "<ERROR>\r\n库不存在错误！\r\n</ERROR>\r\n", "K", CompareOutcome::NoDatabase, ""},
        {"reply lost", kTimeoutReply, "K", CompareOutcome::Failed, ""},
    };
    for (const Case& c : cases) {
        const CompareWrite write = ReadCompareReply(c.reply, c.key);
        EXPECT_EQ(int(write.outcome), int(c.outcome)) << c.what;
        EXPECT_EQ(write.current, c.current) << c.what;
    }
}

// An empty list element followed by an error can mean either of two things, so the message
// decides: 项目没有记录 is an item with nothing in it and counts as Found, 指定的项目不存在 is Missing.
TEST(ReplyFrame, AListIsAnsweredWhenItsElementCameBack)
{
    struct Case {
        const char* what;
        QString reply;
        QString tag;
        ReadOutcome outcome;
    };
    // The text 操作错误 is also the tail of 数据库操作错误, yet the first is expected as Missing and the
    // second as Failed. Looking for the shorter text alone would match both.
    const QList<Case> cases = {
        {"a list", "<记录清单>\r\n101\r\nERROR\r\n</记录清单>\r\n", "记录清单", ReadOutcome::Found},
        {"an item without records", "<记录清单>\r\n</记录清单>\r\n<ERROR>\r\n项目没有记录\r\n</ERROR>\r\n", "记录清单",
         ReadOutcome::Found},
        {"no such item", "<记录清单>\r\n</记录清单>\r\n<ERROR>\r\n指定的项目不存在\r\n</ERROR>\r\n", "记录清单",
         ReadOutcome::Missing},
        {"a search of a missing database", "<ERROR>\r\n数据库没有.rvl不存在\r\n</ERROR>\r\n", "记录清单",
         ReadOutcome::Missing},
        {"a search's success", "<记录清单>\r\nG01\r\n</记录清单>\r\n<SUCCESS>\r\n找到 1个记录\r\n</SUCCESS>\r\n", "记录清单",
         ReadOutcome::Found},
        {"nothing matching a database list", "<ERROR>\r\n操作错误\r\n</ERROR>\r\n", "文件清单", ReadOutcome::Missing},
        {"a damaged or missing database", "<ERROR>\r\n数据库操作错误\r\n</ERROR>\r\n", "项目清单", ReadOutcome::Failed},
        {"reply lost", kTimeoutReply, "记录清单", ReadOutcome::Failed},
        {"refused", kNoConnectionReply, "文件清单", ReadOutcome::Failed},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Name(ListReplyOutcome(c.reply, c.tag)), Name(c.outcome)) << c.what;
}
