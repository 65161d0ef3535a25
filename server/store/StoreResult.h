// What the record store answers: an error (or none) with the data of the
// operation. Replies and messages are built from these by the callers.
#pragma once

#include <QString>
#include <QStringList>

namespace tavo {

enum class StoreError {
    None,
    NoDatabase,       // the name is refused or names no file
    ReadFailed,       // the file could not be read (a record read: or it is empty)
    NotFound,         // the item or the record is not there
    ItemNotFound,     // a list: the item is not there
    Exists,           // the item or the database is there already
    EmptyName,        // an item without a name
    NameRefused,      // a database name the working folder cannot hold
    NotPresent,       // a new database is not there after it was written
    Refused,          // a name or value the file could not hold as tagged text; nothing was written
    WriteFailed,      // the file could not be written; it is as it was
    BadFunctionCode,  // 检查数据库: no such figure
    Changed,          // a conditional write: the record holds another value; nothing was written
};

template <typename T>
struct StoreResult {
    StoreError error = StoreError::None;
    T data{};
    bool ok() const { return error == StoreError::None; }
};

// How a record write changed its item.
enum class RecordOutcome {
    Replaced,     // an existing record got the value, or nothing had to change
    Created,      // a new record (or an empty old one filled)
    Deleted,      // an empty value removed the record
    ItemCreated,  // the item was missing (or had no closing tag) and was completed
};

struct RecordWrite {
    StoreError error = StoreError::None;
    RecordOutcome outcome = RecordOutcome::Replaced;
    QString previous;  // the text between the record's tags before ("" when none)
    bool ok() const { return error == StoreError::None; }
};

}  // namespace tavo
