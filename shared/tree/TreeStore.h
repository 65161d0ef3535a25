// The only way the database tree editor reaches a record store: six calls and
// an event pump. The server binds them to its own record store, the client to
// its protocol procedures, so one tree editor serves both programs.
//
// Database names are paths relative to the store's working folder; item names
// and record keys are taken exactly as given.
#pragma once

#include <QString>

namespace tavo {

class TreeStore {
public:
    virtual ~TreeStore() = default;

    // The n-th item name of the database (n from 1), "" past the end. n == 1
    // (or less) reads the list afresh; later positions answer from that list,
    // so deletions made during a walk do not shift the positions.
    virtual QString GetItemName(const QString& database, int n) = 0;

    // The n-th record key of the item (n from 1), "" past the end or when the
    // item has no records; same snapshot rule as GetItemName.
    virtual QString GetRecordName(const QString& database, const QString& item, int n) = 0;

    // The record's value text (what stands between its tags), "" when it has
    // none or cannot be read. May answer a repeated read from a short-lived copy.
    virtual QString ReadRecordBuffered(const QString& database, const QString& item, const QString& key) = 0;

    // Create or replace the record with a non-empty value; delete a record;
    // delete an item with whatever it still holds. 0 when the store now holds
    // what was asked (a record or item that was already gone counts as
    // deleted); any other number is a refusal and the store is unchanged.
    virtual int WriteRecord(const QString& database, const QString& item, const QString& key,
                            const QString& value) = 0;
    virtual int DeleteRecord(const QString& database, const QString& item, const QString& key) = 0;
    virtual int DeleteItem(const QString& database, const QString& item) = 0;

    // Whether the last of the three reads above learned what it asked for:
    // the list or record, or that it is not there. False when it got no
    // answer (a refused request, a lost reply): its "" says nothing of the
    // store. A store whose reads cannot fail keeps the default.
    virtual bool LastReadAnswered() const { return true; }

    // Writes, deletions and item creations so far whose outcome could not
    // be told (their answer lost and the store could not be read back):
    // they count among the failures, and a window compares the count before
    // and after its save to say that the save may have gone through. A
    // store whose writes always answer keeps the default.
    virtual int unconfirmed() const { return 0; }

    // Lets pending events (sockets, timers) run; called once per step of long
    // walks. Implementations pump at most once per 0.1 s and keep user input out.
    virtual void YieldEvents() = 0;
};

}  // namespace tavo
