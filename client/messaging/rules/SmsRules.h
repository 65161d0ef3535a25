// The SMS list file an outside sender picks up: one line per message, the
// mobile number, one blank and the text. Numbers are kept as their digits;
// the sender takes every line as one message, so a written text holds no
// line break.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace hostra {

// Fewer digits than this are no mobile number.
inline constexpr int kMinSmsDigits = 7;
// The longest text one message may carry, in UTF-16 code units.
inline constexpr int kMaxSmsLength = 70;

// The digits of a number cell ("138-0013 8000" gives "13800138000"), or
// nothing when fewer than kMinSmsDigits remain.
std::optional<QString> SmsNumber(const QString& cell);

// The message as it is written to the file: every CR LF, lone CR and lone LF
// becomes one blank, so one message stays one line.
QString SmsFileText(const QString& message);

// The file line of one message (without its line end).
QString SmsFileLine(const QString& number, const QString& message);

// The length of the longest written text (0 for none).
int LongestSmsLength(const QStringList& messages);

}  // namespace hostra
