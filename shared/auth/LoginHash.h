// The login digest: the client sends MD5 of the LoginHashInput instead of the
// password; the server rebuilds the same text from the stored password and its
// own date and compares the digests.
#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <optional>

namespace tavo {

// Product identifier mixed into every login digest. The server's setting
// 特许标识 and the client's ProdID both default to it; a client and a server
// whose identifiers differ can never agree on a digest. Never log or show it.
inline constexpr QStringView kDefaultProductId = u"TAVOP";

// Longest password the position terms cover: 128 × 255 still fits the signed
// 16-bit product that every peer computes.
inline constexpr qsizetype kMaxPasswordLength = 128;

// MD5 (RFC 1321) over one byte per UTF-16 unit, its low 8 bits, written as 32
// upper-case hexadecimal digits. Non-ASCII characters lose their high byte on
// purpose: both programs hash that way, so it is part of the protocol.
QString GetMd5Hex(QStringView text);

// product identifier + login name + password + date "yyyy-MM-dd" + one
// upper-case hexadecimal term i × b for each position i = 1 .. 2 × length of
// the password, b being the low byte of the i-th password character (0 past
// its end). Nothing is trimmed. Empty when the password is longer than
// kMaxPasswordLength: such a login must be refused, not computed.
std::optional<QString> LoginHashInput(QStringView productId, QStringView userName,
                                      QStringView password, QDate date);

// GetMd5Hex of the LoginHashInput, or empty when the password is refused.
std::optional<QString> LoginDigest(QStringView productId, QStringView userName,
                                   QStringView password, QDate date);

}  // namespace tavo
