// What writing one record does to a database text, worked out without a disk:
// (text, item, key, value) gives either a refusal or one splice of the text
// (position, removed length, inserted text) with the outcome and the record's
// previous value. The record store applies the splice and writes the file.
//
// The layout is the writers' own: a new record goes first in its item, right
// after the item's opening line; a replaced record stays where it was; records
// in an existing item are written from column 0; a missing item is appended at
// the end of the text with its record indented by one step. One empty line
// after the written record (or after the item's opening line) disappears.
// Names are taken exactly as given.
#pragma once

#include "server/store/StoreResult.h"
#include "server/store/StoreText.h"

#include <QString>

namespace tavo {

enum class RecordEditMode {
    Set,     // 修改记录, 替换记录, 删除记录 (empty value), the login and the user editor
    Create,  // 创建记录: an empty key inserts the value itself at the start of
             // the item (at the end of the text when the item name is empty too);
             // a found record counts as replaced only when it had its closing tag
};

struct TextSplice {
    qsizetype position = 0;
    qsizetype removed = 0;
    QString inserted;
};

struct RecordEdit {
    StoreError error = StoreError::None;  // Refused: nothing to apply
    RecordOutcome outcome = RecordOutcome::Replaced;
    TextSplice splice;
    QString previous;  // the text between the record's tags before ("" when none)

    bool ok() const { return error == StoreError::None; }
    // False when the splice leaves the text as it is (the file is then not written).
    bool changes(const QString& text) const;
};

// The checks that need no text (IsWritableRecord): Refused for an item name
// or key holding "<", ">", CR or LF or whose tags would hold a reply's frame
// mark, or a (prepared) value holding a frame mark, the record's or the
// item's closing tag, or a value that is not well-formed tagged text (an
// opening tag left unclosed would shadow a later record of that name); else
// None.
StoreError CheckRecordEdit(const QString& item, const QString& key, const QString& value, RecordEditMode mode);

// The edit of the record in the text; indentStep is the setting 缩进 as read
// by IndentStepOf. Refused, beside CheckRecordEdit's refusals, when the text
// left would hold a reply's frame mark it did not hold (SpliceAddsFrameMark):
// a deletion can join text before and after the record into one.
RecordEdit EditRecord(const StoreText& text, const QString& item, const QString& key, const QString& value,
                      RecordEditMode mode, int indentStep);

QString ApplySplice(const QString& text, const TextSplice& splice);

// 缩进 as a number of blanks: rounded; above 10 counts as 4; below 0 (or not a
// number) as 0.
int IndentStepOf(const QString& setting);

// The line with its leading blanks replaced by the indentation. Every "<"
// adds one step, every "</" takes one away; the new depth is kept within
// 0..6 steps. A line that opens stands at the old depth, any other at the
// new one; depth becomes the new depth. An empty line stays empty.
QString IndentTagLine(int& depth, const QString& line, int step);

}  // namespace tavo
