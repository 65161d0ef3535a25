// The addresses of mass e-mail: how a source list's "邮箱" cell is cut into
// addresses, which source row an address belongs to, and which addresses may
// reach the envelope at all.
#pragma once

#include <QString>
#include <QStringList>

namespace hostra {

// The pieces of a "邮箱" cell: cut at " ", ",", ";", "，", "；", ":" and "：",
// each trimmed of blanks; empty pieces are left out.
QStringList EmailCellPieces(const QString& cell);

// The pieces that become address rows: those holding "@" and longer than 7
// characters, in order, repeats kept.
QStringList EmailCellAddresses(const QString& cell);

// Whether the cell holds the address as one of its pieces (exact and
// case-sensitive). A piece never matches a part of a longer address, so one
// guest's data never goes to another.
bool EmailCellHolds(const QString& cell, const QString& address);

// The first of the cells (source rows in order) that holds the address, or -1.
int FindEmailSource(const QStringList& cells, const QString& address);

// A plain address for the envelope: ASCII, exactly one "@", no blank,
// control character or any of <>()[]\,;:" , at most 254 characters and not
// starting with "-" (a mail program would read it as an option).
bool IsPlainAddress(const QString& address);

// What the mail window and every transport say of a recipient that is no
// plain address.
inline const QString kInvalidAddress = QStringLiteral("地址无效");
// What the transports say of a sender that is no plain address.
inline QString InvalidSenderMessage(const QString& sender)
{
    return QStringLiteral("发件人地址无效：") + sender;
}

}  // namespace hostra
