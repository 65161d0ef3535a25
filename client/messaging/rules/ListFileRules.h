// Delimited list files: address lists with one record per line and the
// fields cut at a separator the operator names. The first line taken is the
// header line, whose field names the windows translate into their standard
// column titles. There is no quoting: a separator between quotes still cuts.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace hostra {

// The separator names offered, in this order.
QStringList ListSeparatorNames();

// The separator a separator box's text stands for: one of the names above,
// ":" for an empty text, otherwise the text itself (one or more characters,
// so a single blank cuts at blanks).
QString ListSeparator(const QString& text);

// The fields of a line: cut at each occurrence of the separator (exact,
// case-sensitive); two separators in a row give an empty field, a separator
// at the end gives no further field, blanks around a separator belong to the
// fields. An empty line has no fields.
QStringList CutListFields(const QString& line, const QString& separator);

// A header name as a column title: the standard title a synonym stands for,
// the name itself when it is a standard title, else empty.
QString ListColumnTitle(const QString& name, const QHash<QString, QString>& synonyms,
                        const QStringList& standardTitles);

// The lines of a list file. A file that begins with the UTF-8 byte-order mark
// is read as UTF-8, any other as GBK; CR LF, a lone CR and a lone LF each end
// a line. std::nullopt when the file cannot be read.
std::optional<QStringList> ReadListFileLines(const QString& path);

// A start-line box's number: its numeric value to the nearest whole number,
// 0 for an empty text or one that is no number.
int ListStartLine(const QString& text);

}  // namespace hostra
