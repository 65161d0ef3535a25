// Filing received text into the ring and assembling replies, fed with text.
#include "client/core/ReplyAssembler.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace hostra;

namespace {

QString Reply(int serial, const QString& body)
{
    const QString head = QStringLiteral("CmdID:%1").arg(serial, 3, 10, QLatin1Char('0'));
    return QLatin1Char('<') + head + QLatin1Char('>') + body + QStringLiteral("</") + head + QLatin1Char('>');
}

// Feeds the arrivals one by one, assembling after each, as the transport does.
void Feed(ReplyAssembler& a, const QStringList& arrivals)
{
    for (const QString& arrival : arrivals) {
        a.file(arrival);
        a.Process_buff();
    }
}

int FilledCount(const ReplyAssembler& a)
{
    int n = 0;
    for (int s = 0; s < ReplyAssembler::kSlotCount; ++s)
        n += a.hasReply(s) ? 1 : 0;
    return n;
}

}  // namespace

TEST(ReplyAssembler, RepliesDividedAnywhereBetweenArrivalsAreFiledOnce)
{
    const QString whole = Reply(12, QStringLiteral("中文<记录>值</记录>\r\n"));
    // Every way of cutting the reply into two or three arrivals, including
    // cuts inside the head "<CmdID:012>" and inside the closing mark.
    for (qsizetype i = 1; i < whole.size(); ++i) {
        for (qsizetype j = i; j < whole.size(); ++j) {
            ReplyAssembler a;
            Feed(a, {whole.left(i), whole.mid(i, j - i), whole.mid(j)});
            ASSERT_TRUE(a.hasReply(12)) << i << "," << j;
            EXPECT_EQ(a.reply(12), QStringLiteral("中文<记录>值</记录>\r\n"));
            EXPECT_EQ(FilledCount(a), 1);
            EXPECT_TRUE(a.ringSlot(a.writeIndex()).isEmpty());
        }
    }
}

TEST(ReplyAssembler, HeadSplitAfterTheFirstCharactersIsFiledUnderItsSerial)
{
    ReplyAssembler a;
    Feed(a, {QStringLiteral("<Cm")});
    EXPECT_FALSE(a.hasReply(12));
    Feed(a, {QStringLiteral("dID:012>abc</CmdID:012>")});
    ASSERT_TRUE(a.hasReply(12));
    EXPECT_EQ(a.reply(12), QStringLiteral("abc"));
}

TEST(ReplyAssembler, ThreeRepliesAndTheStartOfAFourthInOneArrival)
{
    ReplyAssembler a;
    Feed(a, {Reply(1, QStringLiteral("a")) + Reply(2, QStringLiteral("b")) + Reply(3, QStringLiteral("c")) +
             QStringLiteral("<CmdID:004>d")});
    EXPECT_EQ(a.reply(1), QStringLiteral("a"));
    EXPECT_EQ(a.reply(2), QStringLiteral("b"));
    EXPECT_EQ(a.reply(3), QStringLiteral("c"));
    EXPECT_FALSE(a.hasReply(4));
    EXPECT_EQ(a.ringSlot(a.writeIndex()), QStringLiteral("<CmdID:004>d"));
    Feed(a, {QStringLiteral("e</CmdID:004>")});
    EXPECT_EQ(a.reply(4), QStringLiteral("de"));
}

TEST(ReplyAssembler, TextOutsideAnyReplyIsNeverFiled)
{
    ReplyAssembler a;
    Feed(a, {QStringLiteral("端口全忙，没有可用连接！")});
    EXPECT_EQ(FilledCount(a), 0);
    // Stray text before and after a reply goes with no reply.
    Feed(a, {QStringLiteral("xyz") + Reply(5, QStringLiteral("q")) + QStringLiteral("tail</CmdID:006>")});
    EXPECT_EQ(FilledCount(a), 1);
    EXPECT_EQ(a.reply(5), QStringLiteral("q"));
    // A closing mark without its head files nothing either.
    Feed(a, {QStringLiteral("</CmdID:007>")});
    EXPECT_FALSE(a.hasReply(7));
}

TEST(ReplyAssembler, ALongReplyWhoseClosingMarkStraddlesTheSlotChangeIsFiledWhole)
{
    QString body(30000, Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = QChar(char16_t(u'A' + i % 26));
    const QString whole = Reply(9, body);
    // The first arrival fills the slot past 20000 characters, so the second
    // starts a new slot; cut at every place within the closing mark.
    for (int cut = 1; cut <= 12; ++cut) {
        ReplyAssembler a;
        Feed(a, {whole.left(whole.size() - cut), whole.right(cut)});
        ASSERT_TRUE(a.hasReply(9)) << cut;
        EXPECT_EQ(a.reply(9), body) << cut;
        for (int s = 0; s < ReplyAssembler::kSlotCount; ++s)
            EXPECT_TRUE(a.ringSlot(s).isEmpty()) << cut << " slot " << s;
    }
}

TEST(ReplyAssembler, AReplyArrivingInManyPiecesSpansSlotsAndIsJoinedOnce)
{
    QString body(50000, QLatin1Char('x'));
    body[25000] = QLatin1Char('<');  // a lone "<" inside the body
    const QString whole = Reply(200, body) + Reply(201, QStringLiteral("next"));
    ReplyAssembler a;
    for (qsizetype at = 0; at < whole.size(); at += 8192) {
        Feed(a, {whole.mid(at, 8192)});
        if (at + 8192 < whole.size() - 30)
            EXPECT_FALSE(a.hasReply(200));
    }
    ASSERT_TRUE(a.hasReply(200));
    EXPECT_EQ(a.reply(200), body);
    EXPECT_EQ(a.reply(201), QStringLiteral("next"));
    EXPECT_EQ(FilledCount(a), 2);
}

TEST(ReplyAssembler, SerialsWrapAtTheSlotCount)
{
    ReplyAssembler a;
    Feed(a, {QStringLiteral("<CmdID:300>late</CmdID:300>")});
    EXPECT_EQ(a.reply(44), QStringLiteral("late"));
    // Hundreds of replies in turn reuse the ring and the reply slots.
    for (int i = 0; i < 600; ++i) {
        a.clearReply(i % 256);
        Feed(a, {Reply(i % 256, QString::number(i))});
        ASSERT_EQ(a.reply(i % 256), QString::number(i));
    }
}

TEST(ReplyAssembler, AnEmptyBodyCountsAsFiled)
{
    ReplyAssembler a;
    EXPECT_FALSE(a.hasReply(2));
    Feed(a, {QStringLiteral("<CmdID:002></CmdID:002>")});
    EXPECT_TRUE(a.hasReply(2));
    EXPECT_TRUE(a.reply(2).isEmpty());
    a.clearReply(2);
    EXPECT_FALSE(a.hasReply(2));
}

// A reply of more arrivals than the ring has slots (a large item read whole)
// keeps its start: its last slot grows instead of wrapping onto it.
TEST(ReplyAssembler, AReplyLongerThanTheRingIsFiledWhole)
{
    QString body;
    for (int i = 0; i < 2 * ReplyAssembler::kSlotCount; ++i)
        body += QString(int(ReplyAssembler::kSlotLimit) + 1, QChar(char16_t(u'a' + i % 26)));
    const QString whole = Reply(77, body) + Reply(78, QStringLiteral("next"));
    ReplyAssembler a;
    const qsizetype arrival = ReplyAssembler::kSlotLimit + 1;
    for (qsizetype at = 0; at < whole.size(); at += arrival)
        Feed(a, {whole.mid(at, arrival)});
    ASSERT_TRUE(a.hasReply(77));
    EXPECT_EQ(a.reply(77), body);
    EXPECT_EQ(a.reply(78), QStringLiteral("next"));
    // The ring serves short replies as before.
    a.clearReply(79);
    Feed(a, {Reply(79, QStringLiteral("short"))});
    EXPECT_EQ(a.reply(79), QStringLiteral("short"));
}
