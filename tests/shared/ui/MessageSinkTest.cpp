// The message seam without a sink installed: nobody can answer, so each box
// takes its default and its text goes to the error output.
#include "shared/ui/MessageSink.h"

#include <QList>

#include <gtest/gtest.h>

using namespace tavo::ui;

namespace {

// Removes whatever sink is installed for the test's lifetime.
class NoSinkInstalled : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old sink has to be read before it is cleared, since SetMessages(nullptr) leaves
        // nothing to read it back from.
        m_previous = InstalledMessages();
        SetMessages(nullptr);
    }
    // GoogleTest runs this even after a failed assertion in the test body, so the previous sink
    // comes back either way. If none was installed, m_previous is null and the slot simply stays
    // empty.
    void TearDown() override { SetMessages(m_previous); }

private:
    // Borrowed pointer: the fixture puts it back but does not delete it.
    MessageSink* m_previous = nullptr;
};

}  // namespace

TEST_F(NoSinkInstalled, EveryBoxTakesItsFirstButton)
{
    // Pairs each button set with its first button, the answer expected when nobody can be asked.
    const struct {
        MsgButtons buttons;
        MsgAnswer answer;
    } cases[] = {
        {MsgButtons::Ok, MsgAnswer::Ok},
        {MsgButtons::OkCancel, MsgAnswer::Ok},
        {MsgButtons::YesNo, MsgAnswer::Yes},
        {MsgButtons::YesNoCancel, MsgAnswer::Yes},
        {MsgButtons::RetryCancel, MsgAnswer::Retry},
        {MsgButtons::AbortRetryIgnore, MsgAnswer::Abort},
    };
    for (const auto& c : cases) {
        // The rule is checked twice: through DefaultAnswer alone, then through showMessage, which
        // must give the same answer with no sink installed.
        EXPECT_EQ(DefaultAnswer(c.buttons), c.answer) << int(c.buttons);
        // GoogleTest allows one stderr capture at a time, so each pass must collect its own before
        // the next one starts. This also keeps text from an earlier pass from satisfying the
        // checks below.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Messages().showMessage(QStringLiteral("真的要结束服务!"), QStringLiteral("注意"), c.buttons,
                                         MsgIcon::Question),
                  c.answer)
            << int(c.buttons);
        // Decoded with the local 8-bit encoding, so the Chinese text matches only if it was
        // written in that encoding.
        const QString written = QString::fromLocal8Bit(testing::internal::GetCapturedStderr());
        EXPECT_TRUE(written.contains(QStringLiteral("注意")));
        EXPECT_TRUE(written.contains(QStringLiteral("真的要结束服务!"))) << written.toStdString();
    }
}

TEST_F(NoSinkInstalled, AQuestionThatTellsAClosedBoxTakesYesLikeAnyOther)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(Messages().askYesNoOrClose(QStringLiteral("保存当前新员工记录吗？"), QStringLiteral("确认")), MsgAnswer::Yes);
    EXPECT_TRUE(QString::fromLocal8Bit(testing::internal::GetCapturedStderr()).contains(QStringLiteral("保存当前新员工记录吗？")));
}

// Unattended, a question whose Yes would store something twice takes its
// default No, and its text is left where someone may read it.
TEST_F(NoSinkInstalled, AQuestionWhoseDefaultIsNoTakesNo)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(Messages().askNoByDefault(QStringLiteral("本次是否另记一笔？"), QStringLiteral("请确认")), MsgAnswer::No);
    EXPECT_TRUE(QString::fromLocal8Bit(testing::internal::GetCapturedStderr()).contains(QStringLiteral("本次是否另记一笔？")));
}

// A sink that does not know the default No shows a plain Yes/No box: only
// its Yes says Yes.
TEST(MessageSink, ASinkWithoutTheDefaultNoAsksAPlainQuestion)
{
    // Leaves askNoByDefault alone, so the inherited version runs and its route through showMessage
    // can be observed.
    class Plain final : public MessageSink {
    public:
        // Records the button set of each showMessage call, in order, for the check at the end.
        QList<MsgButtons> asked;
        MsgAnswer answer = MsgAnswer::Yes;
        MsgAnswer showMessage(const QString&, const QString&, MsgButtons buttons, MsgIcon, QObject*) override
        {
            asked.append(buttons);
            return answer;
        }
        std::optional<QString> inputBox(const QString&, const QString&, const QString&, QObject*) override
        {
            return std::nullopt;
        }
        QString openFileName(const QString&, const QString&, const QString&, QObject*) override { return {}; }
        QString saveFileName(const QString&, const QString&, const QString&, QObject*) override { return {}; }
        void popup(const QString&, const QString&, int, QObject*) override {}
    } plain;
    EXPECT_EQ(plain.askNoByDefault(QStringLiteral("q"), QStringLiteral("t")), MsgAnswer::Yes);
    // Cancel and Closed are not buttons of a Yes/No box, yet they must also come back as No rather
    // than be passed through.
    for (const MsgAnswer other : {MsgAnswer::No, MsgAnswer::Cancel, MsgAnswer::Closed}) {
        plain.answer = other;
        EXPECT_EQ(plain.askNoByDefault(QStringLiteral("q"), QStringLiteral("t")), MsgAnswer::No) << int(other);
    }
    // The parentheses build a list of four equal elements: one call answered Yes plus three from
    // the loop, each shown as YesNo.
    EXPECT_EQ(plain.asked, QList<MsgButtons>(4, MsgButtons::YesNo));
}

TEST(MessageSink, AClosedBoxAnswersItsCancelElseItsNoElseItsFirstButton)
{
    // YesNoCancel has both a No and a Cancel, and Cancel wins. AbortRetryIgnore has neither, so it
    // falls back to its first button, Abort.
    const struct {
        MsgButtons buttons;
        MsgAnswer answer;
    } cases[] = {
        {MsgButtons::Ok, MsgAnswer::Ok},
        {MsgButtons::OkCancel, MsgAnswer::Cancel},
        {MsgButtons::YesNo, MsgAnswer::No},
        {MsgButtons::YesNoCancel, MsgAnswer::Cancel},
        {MsgButtons::RetryCancel, MsgAnswer::Cancel},
        {MsgButtons::AbortRetryIgnore, MsgAnswer::Abort},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClosedAnswer(c.buttons), c.answer) << int(c.buttons);
}

TEST_F(NoSinkInstalled, InputTakesItsDefaultTextDialogsChooseNothingAndPopupsAreWritten)
{
    testing::internal::CaptureStderr();
    // The result holds the default text; an empty optional would not compare equal to it.
    EXPECT_EQ(Messages().inputBox(QStringLiteral("文件名"), QStringLiteral("输入"), QStringLiteral("a.txt")),
              std::optional<QString>(QStringLiteral("a.txt")));
    EXPECT_EQ(Messages().openFileName(QStringLiteral("打开"), QStringLiteral("/tmp"), QStringLiteral("*")), QString());
    // The suggested path /tmp/b.txt is not taken as the choice; the result is empty, as for
    // opening a file.
    EXPECT_EQ(Messages().saveFileName(QStringLiteral("保存"), QStringLiteral("/tmp/b.txt"), QStringLiteral("*")),
              QString());
    Messages().popup(QStringLiteral("代理服务器"), QStringLiteral("不是SOCK5代理"), 2000);
    // One capture spans all four calls, so the loop looks for text from each of them in the same
    // output.
    const QString written = QString::fromLocal8Bit(testing::internal::GetCapturedStderr());
    for (const char* text : {"文件名", "打开", "保存", "代理服务器", "不是SOCK5代理"})
        EXPECT_TRUE(written.contains(QString::fromUtf8(text))) << text;
}

TEST(MessageSink, AnInstalledSinkAnswersUntilItIsRemoved)
{
    // Answers No, whereas the default for YesNo is Yes, so the answer shows whether the sink or
    // the fallback replied.
    struct Refusing final : MessageSink {
        MsgAnswer showMessage(const QString&, const QString&, MsgButtons, MsgIcon, QObject*) override
        {
            return MsgAnswer::No;
        }
        std::optional<QString> inputBox(const QString&, const QString&, const QString&, QObject*) override
        {
            return std::nullopt;
        }
        QString openFileName(const QString&, const QString&, const QString&, QObject*) override { return {}; }
        QString saveFileName(const QString&, const QString&, const QString&, QObject*) override { return {}; }
        void popup(const QString&, const QString&, int, QObject*) override {}
    } refusing;
    // This test has no fixture to restore the sink, and refusing is a local object, so it must be
    // uninstalled before the scope ends. The EXPECT checks carry on after a failure and still
    // reach the final SetMessages.
    MessageSink* previous = InstalledMessages();
    SetMessages(&refusing);
    EXPECT_EQ(InstalledMessages(), &refusing);
    EXPECT_EQ(Messages().showMessage(QStringLiteral("q"), QStringLiteral("t"), MsgButtons::YesNo), MsgAnswer::No);
    SetMessages(nullptr);
    EXPECT_EQ(InstalledMessages(), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Messages().showMessage(QStringLiteral("q"), QStringLiteral("t"), MsgButtons::YesNo), MsgAnswer::Yes);
    // The text is discarded, but the call is needed to end the capture and give stderr back.
    testing::internal::GetCapturedStderr();
    SetMessages(previous);
}
