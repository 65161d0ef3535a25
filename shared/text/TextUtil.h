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

// A record value as the store keeps it: spaces off both ends, then one CR LF
// off each end (the line breaks around the value are the record's own).
QString PrepareRecordValue(const QString& value);

// Two values of a record that the store keeps alike: equal once prepared
// (PrepareRecordValue) and without blanks and line breaks at either end. The
// server's conditional write and the client's judging reads compare by it.
bool SameRecordValue(const QString& a, const QString& b);

// VB's Val: blanks, tabs and line feeds are ignored; then an optional sign,
// digits, a decimal point and an exponent (E or D), or &H / &O radix numbers;
// reading stops at the first character that does not fit; 0 when nothing fits.
double Val(const QString& text);

// A typed amount or count as the rules read it and the records store it:
// the full-width digits, point and minus an input method gives, and the
// full-width blank, become their ASCII forms; nothing else changes.
QString AsciiNumberText(const QString& text);

// Typed or imported text entering a record, a condition or a request:
// "<" becomes "＜" and ">" becomes "＞"; nothing else changes.
QString SanitizeFieldText(const QString& text);

// A reply is framed "<CmdID:nnn>" ... "</CmdID:nnn>", and the client cuts
// received text at every "<CmdID:" and ends a reply at its closing mark:
// stored text that holds either mark would cut or end the reply that sends
// it. True when the text holds "<CmdID:" or "</CmdID:".
bool HoldsFrameMark(QStringView text);
// True when the name's tags, "<name>" or "</name>", would hold a frame mark:
// the name holds one, or begins with "CmdID:" or "/CmdID:".
bool FormsFrameMark(QStringView name);
// Whether replacing `removed` characters of the text at `position` by
// `inserted` leaves a frame mark that did not stand there: one across either
// joint of the new text (the one a deletion closes included), or more marks
// inside the inserted text than in the text it replaces (text carried over
// whole keeps its own). What the edit leaves as it was at either end is no
// change. Looks at the changed span and a mark's length around it only, so a
// deletion from a large file costs what its joint costs.
bool SpliceAddsFrameMark(QStringView text, qsizetype position, qsizetype removed, QStringView inserted);

// A name usable as a tag: not empty, free of "<", ">", "/", blanks and line
// breaks, and not forming a frame mark (FormsFrameMark); other names with
// ":" are valid.
bool IsValidTagName(const QString& name);
bool IsValidTagName(QStringView name);

// A name the store's writers may put into a tag: one that cannot open or
// close a tag early or break the tag's line (no "<", ">", CR or LF), does
// not begin with "/" (its opening tag would be a closing one) and whose
// tags hold no frame mark. Looser than IsValidTagName: the store keeps
// what older clients wrote.
bool IsWritableTagName(const QString& name);

// Whether the store's writers take a record: writable item and key names,
// and a prepared value (PrepareRecordValue) that holds no frame mark, cannot
// close the record or its item early and is well-formed tagged text
// (IsWellFormedTaggedText). A bare value, inserted without the key's tags, is
// checked against the item only.
bool IsWritableRecord(const QString& item, const QString& key, const QString& value, bool bareValue = false);

}  // namespace tavo
