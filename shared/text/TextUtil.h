// Small text rules shared by server and client.
#pragma once

#include <QString>
#include <QStringView>

namespace tavo {

// Removes blanks, CR, LF, TAB and the full-width blank U+3000 at both ends.
QString TrimBlanks(const QString& text);
QStringView TrimBlanks(QStringView text);

// VB's Trim: removes spaces (only spaces) at both ends.
QString TrimSpaces(const QString& text);
QStringView TrimSpaces(QStringView text);

// VB's LTrim: removes spaces (only spaces) at the start.
QString LeftTrimSpaces(const QString& text);
QStringView LeftTrimSpaces(QStringView text);

// VB's Val: blanks, tabs and line feeds are ignored; then an optional sign,
// digits, a decimal point and an exponent (E or D), or &H / &O radix numbers;
// reading stops at the first character that does not fit; 0 when nothing fits.
double Val(const QString& text);

// Typed or imported text entering a record, a condition or a request:
// "<" becomes "＜" and ">" becomes "＞"; nothing else changes.
QString SanitizeFieldText(const QString& text);

// A name usable as a tag: not empty, and free of "<", ">", "/", blanks and
// line breaks.
bool IsValidTagName(const QString& name);
bool IsValidTagName(QStringView name);

}  // namespace tavo
