// A recent-access list over a grid: row 0 the captions (the tag names of the
// records shown), column 0 each row's label ("01", "02", ...), column 1 the
// record's key, the other columns the record's tags. Row 1 is the record
// opened last; the list holds 50 records at most. It is read once when a
// window loads and written back once when it unloads.
//
// Two stored forms: the customers' own list (its database, an item per
// operator, one record keyed by the list's name) and the operator's lists of
// SaveRecentList (client/common), which writes it back itself.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QString>

#include <functional>

namespace hostra {

class FlexGrid;

class RecentAccessList {
public:
    // Where the list and its records are kept.
    struct Storage {
        QString listDatabase;
        QString listItem;
        QString listKey;
        QString recordDatabase;
        QString recordItem;
        bool operatorList = false;  // written back by SaveRecentList
        // The database of a key's record where it depends on the key (else
        // recordDatabase); "" for a key that names no record.
        std::function<QString(const QString& key)> recordDatabaseOf;
    };

    // The customers' list of the operator (client/partners/rules/GroupCustomer.h).
    static Storage CustomerStorage(const QString& userName);
    // A list of SaveRecentList: the operator's database, its item, keyed by
    // the list name; the records read from the given database and item.
    static Storage OperatorStorage(const QString& userName, const QString& listName, const QString& recordDatabase,
                                   const QString& recordItem);

    RecentAccessList(FlexGrid& grid, Storage storage);

    // Fills the grid from the stored list (rows 1 on), label by label, up to
    // the first missing label. An entry whose record is missing is dropped;
    // one whose read failed stays, with its key and empty columns, so the
    // write-back keeps it. The rows are labelled anew in order.
    void Load();

    // Brings the record of that key to row 1 and refreshes the row; a key not
    // listed takes a new last row while the list holds fewer than 50, else
    // the last row (the oldest entry drops out). Nothing changes when the
    // record cannot be read. false then.
    bool MoveToTop(const QString& key);
    // The same for a grid whose rows are all laid out: a key not listed
    // always takes the last row.
    bool MoveToTopInPlace(const QString& key);

    // Writes the rows down to the first one without a key. No message.
    void WriteBack();

    const Storage& storage() const { return m_storage; }

private:
    void FillRow(int row, const QString& key, const QString& record);
    QString RecordDatabase(const QString& key) const;
    bool Refresh(const QString& key, bool addRows);

    FlexGrid& m_grid;
    Storage m_storage;
    // Whether the stored list was read: a list that could not be read is
    // not written over with what the grid holds.
    bool m_loaded = true;
};

}  // namespace hostra
