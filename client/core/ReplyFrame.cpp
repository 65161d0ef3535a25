/*
 * Judges raw reply text by where its elements stand, so that tags echoed inside a record's value
 * are not taken for the reply's own. VerdictOf reads the block that closes the reply and
 * LeadingElement the element that opens it, both ignoring surrounding blanks. The two outcome
 * functions first rule out the client's own failure texts, then weigh start and end into Found,
 * Missing or Failed. Nothing is kept between calls.
 */
#include "client/core/ReplyFrame.h"

#include "client/core/CommandExchange.h"
#include "client/core/RequestBuilder.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {

namespace protocol = tavo::protocol;

// Blanks and line breaks the server puts around elements.
bool IsFrameSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t');
}

qsizetype FirstNonSpace(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && IsFrameSpace(text.at(i)))
        ++i;
    return i;
}

qsizetype EndWithoutSpace(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && IsFrameSpace(text.at(end - 1)))
        --end;
    return end;
}

// The block of that name ending the reply at `end`, holding a plain message.
bool BlockAtEnd(const QString& reply, qsizetype end, const QString& name, ReplyVerdict& verdict)
{
    const QString close = tavo::CloseTag(name);
    // The length test comes first because a shorter reply would give mid a negative position.
    if (end < close.size() || QStringView(reply).mid(end - close.size(), close.size()) != close)
        return false;
    const QString open = tavo::OpenTag(name);
    // Searching backwards from the closing tag finds the nearest opening one. For
    // "<ERROR>ab</ERROR>" end is 17, at is 0, from is 7 and the message is 17 - 8 - 7 = 2
    // characters.
    const qsizetype at = reply.lastIndexOf(open, end - close.size());
    if (at < 0)
        return false;
    const qsizetype from = at + open.size();
    const QStringView message = QStringView(reply).mid(from, end - close.size() - from);
    // Nested markup means an element rather than a plain message. The verdict is written only
    // after this test, so a failed try leaves it untouched for the next name.
    if (message.contains(QLatin1Char('<')))
        return false;
    verdict.at = at;
    verdict.message = tavo::TrimBlanks(message.toString());
    return true;
}

}  // namespace

ReplyVerdict VerdictOf(const QString& reply)
{
    ReplyVerdict verdict;
    const qsizetype end = EndWithoutSpace(reply);
    if (BlockAtEnd(reply, end, protocol::kSuccess, verdict))
        verdict.kind = ReplyVerdict::Kind::Success;
    else if (BlockAtEnd(reply, end, protocol::kError, verdict))
        verdict.kind = ReplyVerdict::Kind::Error;
    return verdict;
}

bool IsClientFailureReply(const QString& reply)
{
    // Whole texts are compared: a record that merely contains one of them is still judged by its
    // frame.
    return reply == kNoConnectionReply || reply == kTimeoutReply || reply == kRefusedRequestReply;
}

bool IsNotThereMessage(const QString& message)
{
    // 查找记录 names the database: "数据库<name>不存在".
    return message == QStringLiteral("没有找到记录或记录空") || message == QStringLiteral("没有找到记录") ||
           message == QStringLiteral("数据库不存在") || message == QStringLiteral("指定的项目不存在") ||
           (message.startsWith(QStringLiteral("数据库")) && message.endsWith(QStringLiteral("不存在")));
}

bool LeadingElement(const QString& text, const QString& key, QString* value)
{
    const qsizetype start = FirstNonSpace(text);
    const auto elementOf = [&](const QString& name) {
        const QString open = tavo::OpenTag(name);
        if (name.isEmpty() || QStringView(text).mid(start, open.size()) != open)
            return false;
        const qsizetype from = start + open.size();
        // The first closing tag after the opening one ends the value; without one, the caller's
        // value is left as it was.
        const qsizetype close = text.indexOf(tavo::CloseTag(name), from);
        if (close < 0)
            return false;
        if (value)
            *value = text.mid(from, close - from);
        return true;
    };
    const QString trimmed = tavo::TrimSpaces(key);
    // The key is tried as given first, then trimmed if that differs.
    return elementOf(key) || (trimmed != key && elementOf(trimmed));
}

ReadOutcome RecordReplyOutcome(const QString& reply, const QString& key, QString* value)
{
    if (value)
        value->clear();
    if (IsClientFailureReply(reply))
        return ReadOutcome::Failed;
    const qsizetype start = FirstNonSpace(reply);
    const QString trimmed = tavo::TrimSpaces(key);
    // The error block has the frame of an element named ERROR: it is the
    // error block when what it holds is a plain message, as the server's are.
    const bool keyLikeError = trimmed == protocol::kError;
    const ReplyVerdict verdict = VerdictOf(reply);
    // Starting at the first non-blank and ending the reply, the block is the whole reply. An empty
    // one does not count, so for the key ERROR "<ERROR></ERROR>" is Found with an empty value.
    const bool errorBlock = verdict.error() && verdict.at == start && !verdict.message.isEmpty();
    if (!(keyLikeError && errorBlock) && LeadingElement(reply, key, value))
        return ReadOutcome::Found;
    if (value)
        value->clear();
    if (errorBlock && IsNotThereMessage(verdict.message))
        return ReadOutcome::Missing;
    return ReadOutcome::Failed;
}

ReadOutcome ListReplyOutcome(const QString& reply, const QString& listTag)
{
    if (IsClientFailureReply(reply))
        return ReadOutcome::Failed;
    const QString open = tavo::OpenTag(listTag);
    // The opening tag must lead the reply, while the closing tag may stand anywhere in it.
    const bool listed = QStringView(reply).mid(FirstNonSpace(reply), open.size()) == open &&
                        reply.indexOf(tavo::CloseTag(listTag)) >= 0;
    const ReplyVerdict verdict = VerdictOf(reply);
    // Tested before listed is used, so a not-there error ending the reply outweighs a list in
    // front of it.
    if (verdict.error() && IsNotThereMessage(verdict.message))
        return ReadOutcome::Missing;
    // Nothing matching a database list is answered with this error alone.
    if (listTag == protocol::reply::kFileList && verdict.error() && verdict.message == QStringLiteral("操作错误"))
        return ReadOutcome::Missing;
    return listed ? ReadOutcome::Found : ReadOutcome::Failed;
}

}  // namespace hostra
