// Text files of the client's exports and imports: GBK (the system's ANSI code
// page), every line ended by CR LF.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace hostra {

// The lines of a text: CR LF, a lone CR and a lone LF each end a line, and a
// final line end adds no empty line.
QStringList SplitTextLines(const QString& text);

// The lines of a GBK file, split as SplitTextLines does. std::nullopt when it
// cannot be read.
std::optional<QStringList> ReadGbkLines(const QString& path);

// The GBK bytes of the lines, each followed by CR LF; a character GBK lacks is
// written as "?".
QByteArray EncodeGbkLines(const QStringList& lines);

// Writes the lines (see EncodeGbkLines), replacing the file only once the new
// content is complete: a failed write leaves an existing file as it was.
bool WriteGbkLines(const QString& path, const QStringList& lines);

}  // namespace hostra
