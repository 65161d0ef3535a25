// HotelSub: what the front-office and partner windows share: the next record
// number of an item (and a safe claim of one), pinyin initials of a name,
// saving a recent-access list, key filters for number boxes, quick entry of
// stock phrases into combo boxes through the picker fast_keyin, and two small
// grid and text-box helpers.
//
// Key codes are the typed character's code: Enter 13, line feed 10,
// Backspace 8, Esc 27, printable characters their code; 0 swallows the key.
// A combo box's tag text is its dynamic property "Tag" (ComboTag).
#pragma once

#include "client/core/ProtocolApi.h"
#include "client/widgets/FlexGrid.h"

#include <QString>

class QComboBox;
class QLineEdit;

namespace hostra {

// The next record number of the item (the field search with
// NextRecordNoCondition, QueryCondition.h): "1" for a new database (which is
// created with the item), for an item without records and on any error;
// else the largest numeric key, rounded half to even, plus one. Two
// terminals can get the same number: postings use ClaimNextRecordNo.
QString GetNextRecordNo(ProtocolApi& api, const QString& database, const QString& item);
QString GetNextRecordNo(const QString& database, const QString& item);

// Finds the number as GetNextRecordNo does and writes the value under it
// with ReplaceRecord. When the number was taken meanwhile (a previous value
// comes back), the previous value is written back at once and the next
// number is tried, at most 20 numbers in all. Returns the number claimed, or
// "" when none could be (also when a write is refused). A displaced value
// that cannot be written back (after one retry) is reported through the
// message seam and written into the operation log, never silently lost.
QString ClaimNextRecordNo(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                          const QString& value);
QString ClaimNextRecordNo(const QString& database, const QString& item, const QString& value);

// The 6,910 first letters of the GB2312 characters (blank where none).
const QString& GetPinyinTable();
// Capital initials of the GB2312 characters of the text; other GBK
// double-byte characters below or beyond the table give "Z"; everything
// else stays as it is.
QString GetPinyinInitials(const QString& text);

// The operator's recent-access database and its item.
QString RecentListDatabase(const QString& userName);
inline const QString kRecentListItem = QStringLiteral("最近访问记录");
inline constexpr int kRecentListMax = 50;
// Writes rows 1..50 of the grid (down to the first row whose column 1 is
// empty) as one record keyed by the list name: one element per row, named by
// column 0 and holding column 1. Writes nothing when a name cannot be a tag
// (empty, "<", ">", "/" or a blank). The write's result is not reported.
void SaveRecentList(ProtocolApi& api, const LoginState& login, FlexGrid& grid, const QString& listName);
void SaveRecentList(FlexGrid& grid, const QString& listName);

// Number-box filters for the typed text of a key or an input-method commit:
// true when it is to be swallowed. Digits, Backspace, Enter and line feed
// pass (KeyNumberOnly lets "." pass too); Esc empties the box and passes;
// everything else is swallowed. An empty text (a key that types nothing)
// passes.
bool KeyDigitsOnly(const QString& typed, QLineEdit* box);
bool KeyNumberOnly(const QString& typed, QLineEdit* box);

// The combo box's tag text.
QString ComboTag(const QComboBox* combo);
void SetComboTag(QComboBox* combo, const QString& tag);

// Quick entry for an editable combo box of quick-phrase lines; key in and out.
// Lower-case letters become capitals; Esc empties the box (swallowed); Enter
// on one character opens the box's own list; Enter on more takes the line
// whose whole text or content equals the text (tag = its number, focus moves
// on), else offers the lines whose code or number begins with the text: one
// is taken at once, several go to the picker, shown modally.
void QuickKeyIn(int& keyAscii, QComboBox* combo);
// On leaving the box: a text that is a whole line becomes its content with
// the number as tag; a text with a comma that matches no line empties both.
void ResolveComboEntry(QComboBox* combo);
// Cuts a quick-phrase line at its first two commas. part2 and part3 are
// always emptied first; part1 is left alone when the line has no comma.
void SplitKeyEntry(const QString& line, QString& part1, QString& part2, QString& part3);

// The first column whose caption is the text, or -1 (FindGridCol).
int FindHeaderCol(const FlexGrid& grid, const QString& caption);
// Selects the whole text of a box that holds any.
void SelectAllText(QLineEdit* box);

}  // namespace hostra
