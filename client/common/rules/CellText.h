// Small text rules for cells and boxes: display widths, digit filtering,
// trimming around a replaced text, and a text template filled from a row.
//
// Display widths follow the GBK code page: a character counts 2 when its GBK
// encoding has two bytes, else 1 (also when GBK cannot encode it).
#pragma once

#include "shared/text/TextUtil.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace hostra {

int DisplayWidth(QStringView text);

// The ASCII digits of the text, in order.
QString DigitsOnly(const QString& text);

// Blanks, CR, LF, TAB and U+3000 off both ends.
using tavo::TrimBlanks;

// Replaces every occurrence of search from the left, trimming the blanks
// (" " only) around each occurrence; the inserted replacement is never
// searched. Empty when text or search is empty.
QString ReplaceTrim(const QString& text, const QString& search, const QString& replacement);

// Replaces "{caption}" by the row's cell, column by column from the left; the
// result is also left in tmpl. Text inserted for a column is searched for the
// placeholders of later columns, never for its own.
QString ExpandTemplate(QString& tmpl, const QStringList& captions, const QStringList& cells);

}  // namespace hostra
