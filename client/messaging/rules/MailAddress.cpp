/*
 * Cuts mailbox cells into addresses and finds the source row an address came from. EmailCellPieces
 * does the cutting for both directions, so an address taken from a cell by EmailCellAddresses is
 * found again by FindEmailSource. IsPlainAddress is a separate, stricter test that a cell's pieces
 * have not passed yet.
 */
#include "client/messaging/rules/MailAddress.h"

#include "shared/text/TextUtil.h"

namespace hostra {

namespace {

constexpr int kMinAddressLength = 8;
constexpr int kMaxAddressLength = 254;

bool IsCellSeparator(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u',':
    case u';':
    case u'，':
    case u'；':
    case u':':
    case u'：':
        return true;
    default:
        return false;
    }
}

}  // namespace

QStringList EmailCellPieces(const QString& cell)
{
    QStringList pieces;
    QString piece;
    const auto flush = [&] {
        const QString trimmed = tavo::TrimSpaces(piece);
        if (!trimmed.isEmpty())
            pieces.append(trimmed);
        piece.clear();
    };
    for (const QChar c : cell) {
        if (IsCellSeparator(c))
            flush();
        else
            piece.append(c);
    }
    // The last piece has no separator after it and would be lost without this flush.
    flush();
    return pieces;
}

QStringList EmailCellAddresses(const QString& cell)
{
    QStringList addresses;
    for (const QString& piece : EmailCellPieces(cell)) {
        if (piece.contains(QLatin1Char('@')) && piece.size() >= kMinAddressLength)
            addresses.append(piece);
    }
    return addresses;
}

bool EmailCellHolds(const QString& cell, const QString& address)
{
    return !address.isEmpty() && EmailCellPieces(cell).contains(address);
}

int FindEmailSource(const QStringList& cells, const QString& address)
{
    // When several rows hold the same address, the first one wins.
    for (int i = 0; i < cells.size(); ++i) {
        if (EmailCellHolds(cells.at(i), address))
            return i;
    }
    return -1;
}

bool IsPlainAddress(const QString& address)
{
    if (address.isEmpty() || address.size() > kMaxAddressLength || address.startsWith(QLatin1Char('-')))
        return false;
    if (address.count(QLatin1Char('@')) != 1 || address.startsWith(QLatin1Char('@')) ||
        address.endsWith(QLatin1Char('@')))
        return false;
    static const QString kForbidden = QStringLiteral("<>()[]\\,;:\"");
    for (const QChar c : address) {
        const char16_t u = c.unicode();
        // The bounds shut out blanks, control characters, DEL and everything beyond ASCII, so an
        // accepted address survives conversion to Latin-1 unchanged.
        if (u <= 0x20 || u >= 0x7f || kForbidden.contains(c))
            return false;
    }
    return true;
}

}  // namespace hostra
