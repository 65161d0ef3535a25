/*
 * Computes the login digest by laying identifier, name, password, date and position terms end to
 * end and hashing the low byte of each character.
 */
#include "shared/auth/LoginHash.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace tavo {

QString GetMd5Hex(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    // The high byte is dropped: "中" (U+4E2D) is hashed as 0x2D.
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = static_cast<char>(text[i].unicode() & 0xFF);
    return QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

std::optional<QString> LoginHashInput(QStringView productId, QStringView userName,
                                      QStringView password, QDate date)
{
    const qsizetype length = password.size();
    if (length > kMaxPasswordLength)
        return std::nullopt;

    QString input;
    // The password, L terms of at most four digits and L zeros.
    input.reserve(productId.size() + userName.size() + 10 + 6 * length);
    input += productId;
    input += userName;
    input += password;
    input += date.toString(QStringLiteral("yyyy-MM-dd"));
    // Terms are written without padding, so their width varies. Password "AB" gives 1 × 0x41 =
    // "41" and 2 × 0x42 = "84", then "00" for positions 3 and 4.
    for (qsizetype i = 1; i <= length; ++i) {
        const int b = password[i - 1].unicode() & 0xFF;
        // Upper case matters, since these letters are themselves hashed and both sides must
        // produce the same bytes.
        input += QString::number(static_cast<int>(i) * b, 16).toUpper();
    }
    // Positions past the password's end multiply by 0.
    input += QString(length, QLatin1Char('0'));
    return input;
}

std::optional<QString> LoginDigest(QStringView productId, QStringView userName,
                                   QStringView password, QDate date)
{
    // A password that is too long yields no digest at all, so callers must test the result before
    // comparing.
    const auto input = LoginHashInput(productId, userName, password, date);
    if (!input)
        return std::nullopt;
    return GetMd5Hex(*input);
}

}  // namespace tavo
