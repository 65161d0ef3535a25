// Protocol text on the wire: GBK bytes by the system's pair rule.
//  Sending: a character with code 0..127 is one byte; every other character is
//  its two-byte GBK code, high byte first; a character GBK lacks becomes "?".
//  Receiving: one pending lead byte per connection; a byte >= 0x80 waits as
//  lead byte; the next byte completes it when >= 0x40, else the lead is dropped
//  and the byte taken alone; a zero byte is skipped.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace tavo {

QByteArray EncodeWireText(QStringView text);

// GBK two-byte code of a character (high byte << 8 | low byte), or 0 when the
// character is ASCII or GBK has no two-byte code for it.
quint16 GbkCodeOf(QChar c);

// The character of a two-byte code, or U+FFFD when GBK defines none.
QChar GbkCharOf(quint8 lead, quint8 trail);

// Decodes GBK bytes of a whole file or message (no pending state across calls).
// extraCapacity: room kept behind the text for later growth in place.
QString DecodeGbk(QByteArrayView bytes, qsizetype extraCapacity = 0);

// Stream decoder of one connection: keeps the pending lead byte across arrivals.
class WireDecoder {
public:
    QString feed(const QByteArray& bytes);
    // Appends the decoded bytes to out, leaving extraCapacity characters of
    // room behind them.
    void decodeInto(QString& out, QByteArrayView bytes, qsizetype extraCapacity = 0);
    quint8 pendingLead() const { return m_lead; }
    void reset() { m_lead = 0; }

private:
    quint8 m_lead = 0;
};

// Number of display columns (bytes in GBK) of a text: 2 for a character with a
// two-byte GBK code, 1 for any other (including characters GBK lacks).
int GbkDisplayWidth(QStringView text);

}  // namespace tavo
