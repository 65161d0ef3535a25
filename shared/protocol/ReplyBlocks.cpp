/*
 * Assembles reply texts from tags, values and CR LF line ends. Each function returns a piece that
 * ends in CR LF, so pieces can be concatenated without separators.
 */
#include "shared/protocol/ReplyBlocks.h"

#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"

namespace tavo {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString Block(const QString& mark, const QString& message)
{
    // The message stands on a line of its own; ErrorLine goes through TaggedResult instead, which
    // keeps tag and message on one line.
    return OpenTag(mark) + kCrLf + message + kCrLf + CloseTag(mark) + kCrLf;
}

}  // namespace

QString SuccessBlock(const QString& message)
{
    return Block(protocol::kSuccess, message);
}

QString ErrorBlock(const QString& message)
{
    return Block(protocol::kError, message);
}

QString ErrorLine(const QString& message)
{
    return TaggedResult(protocol::kError, message);
}

QString TaggedResult(const QString& tag, const QString& value)
{
    return OpenTag(tag) + value + CloseTag(tag) + kCrLf;
}

QString ListOpening(const QString& tag)
{
    return OpenTag(tag) + kCrLf;
}

QString ListClosing(const QString& tag)
{
    return CloseTag(tag) + kCrLf;
}

}  // namespace tavo
