/*
 * Exercises the recording sink through Messages(), the way calling code reaches its boxes, so
 * installation is checked along with the scripted answers. A test creates the fake, fills its
 * queues, makes calls and reads the records back from the fake. Answers are taken from the front
 * of a queue, so the order of calls in a test must match the order of its script.
 */
#include "tests/support/RecordingMessageSink.h"

#include <gtest/gtest.h>

using namespace tavo::ui;

TEST(MessageSink, RecordingSinkScriptsAnswersAndRestoresThePreviousSink)
{
    // Only the address is kept, to be compared once the inner block has destroyed the fake.
    MessageSink* before = &Messages();
    {
        RecordingMessageSink fake;
        EXPECT_EQ(&Messages(), &fake);
        fake.answers = {MsgAnswer::No};
        fake.inputs = {QString("x.txt")};
        EXPECT_EQ(Messages().showMessage("真的要结束服务!", "注意", MsgButtons::YesNo), MsgAnswer::No);
        EXPECT_EQ(Messages().showMessage("again", "t", MsgButtons::YesNo), MsgAnswer::Yes);  // queue empty
        EXPECT_EQ(Messages().inputBox("p", "t", "d"), std::optional<QString>("x.txt"));
        EXPECT_EQ(Messages().inputBox("p", "t", "d"), std::nullopt);
        // No file was scripted, so the dialog counts as cancelled and gives an empty name.
        EXPECT_EQ(Messages().saveFileName("c", "a.txt", "*"), "");
        Messages().popup("代理服务器", "msg", 2000);
        // Two message boxes, two input boxes, one file dialog and one pop-up; the ASSERT ends the
        // test before a short list is indexed.
        ASSERT_EQ(fake.calls.size(), 6);
        EXPECT_EQ(fake.messageTexts(), QStringList({"真的要结束服务!", "again"}));
        EXPECT_EQ(fake.calls[0].title, "注意");
        EXPECT_EQ(fake.of(RecordingMessageSink::Kind::Input)[0].extra, "d");
        EXPECT_EQ(fake.of(RecordingMessageSink::Kind::Popup)[0].durationMs, 2000);
    }
    EXPECT_EQ(&Messages(), before);
}

TEST(MessageSink, ARecordingSinkClosesABoxAsTheRealOneDoes)
{
    RecordingMessageSink fake;
    // Five answers serve six calls: the four Closed come back as Closed, No, Cancel and Ok
    // depending on the box, and the last call finds the queue empty.
    fake.answers = {MsgAnswer::Closed, MsgAnswer::Closed, MsgAnswer::Closed, MsgAnswer::Closed, MsgAnswer::No};
    EXPECT_EQ(Messages().askYesNoOrClose("保存当前新员工记录吗？", "确认"), MsgAnswer::Closed);
    EXPECT_EQ(Messages().showMessage("q", "t", MsgButtons::YesNo), MsgAnswer::No);
    EXPECT_EQ(Messages().showMessage("q", "t", MsgButtons::OkCancel), MsgAnswer::Cancel);
    EXPECT_EQ(Messages().showMessage("q", "t", MsgButtons::Ok), MsgAnswer::Ok);
    EXPECT_EQ(Messages().askYesNoOrClose("q", "t"), MsgAnswer::No);
    EXPECT_EQ(Messages().askYesNoOrClose("q", "t"), MsgAnswer::Yes);  // queue empty
    ASSERT_EQ(fake.calls.size(), 6);
    EXPECT_TRUE(fake.calls[0].tellsClosed);
    EXPECT_EQ(fake.calls[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(fake.calls[0].icon, MsgIcon::Question);
    EXPECT_FALSE(fake.calls[1].tellsClosed);
}

// The question whose default is No answers from its own queue, so that
// scripting it never shifts the answers meant for the click's other boxes;
// unscripted (or closed) it takes its default, No.
TEST(MessageSink, ARecordingSinkAnswersAQuestionWhoseDefaultIsNoFromItsOwnQueue)
{
    RecordingMessageSink fake;
    // This Yes must still be queued at the end, which shows that askNoByDefault did not draw on
    // the general queue.
    fake.answers = {MsgAnswer::Yes};
    fake.noByDefaultAnswers = {MsgAnswer::Yes, MsgAnswer::Closed};
    EXPECT_EQ(Messages().askNoByDefault("本次是否另记一笔？", "请确认"), MsgAnswer::Yes);
    // This No comes from the scripted Closed, the next one from an empty queue.
    EXPECT_EQ(Messages().askNoByDefault("again", "请确认"), MsgAnswer::No);
    EXPECT_EQ(Messages().askNoByDefault("unscripted", "请确认"), MsgAnswer::No);
    // The other boxes' answers were left alone.
    EXPECT_EQ(fake.answers, QList<MsgAnswer>{MsgAnswer::Yes});
    ASSERT_EQ(fake.calls.size(), 3);
    EXPECT_TRUE(fake.calls[0].noByDefault);
    EXPECT_EQ(fake.calls[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(fake.noByDefaultTexts(), QStringList({"本次是否另记一笔？", "again", "unscripted"}));
    // These questions are recorded as message boxes too, so both lists agree when nothing else was
    // asked.
    EXPECT_EQ(fake.messageTexts(), fake.noByDefaultTexts());
}
