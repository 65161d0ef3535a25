// The reply bodies of the protocol, built from its words: the success and
// error blocks, the one-line error, a tagged result and the lines of a list.
#pragma once

#include <QString>

namespace tavo {

// "<SUCCESS>" or "<ERROR>", CR LF, the message, CR LF, the closing tag, CR LF.
QString SuccessBlock(const QString& message);
QString ErrorBlock(const QString& message);

// "<ERROR>" + message + "</ERROR>" and CR LF, on one line.
QString ErrorLine(const QString& message);

// "<tag>" + value + "</tag>" and CR LF.
QString TaggedResult(const QString& tag, const QString& value);

// A list is its opening line, one entry per line, and its closing line.
QString ListOpening(const QString& tag);
QString ListClosing(const QString& tag);

}  // namespace tavo
