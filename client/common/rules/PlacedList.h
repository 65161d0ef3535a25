// A list item whose elements are named by their place ("1", "2", …) each
// time it is stored whole, beside clicks that revise one element by that
// name (the day's absences). Another desk's whole store renames the elements
// under a window's grid, so:
//  - one element is revised only while it holds the record the row was
//    loaded from (its identifying tags: ElementHolds); another record there
//    is never written;
//  - the list is stored whole only over the list the window last loaded or
//    stored itself, its own revisions included (StoreListOver: a
//    compare-and-set on the item); changed meanwhile, nothing is stored.
// The window tells the clerk either refusal in its own words and shows the
// list again as it stands.
#pragma once

#include "client/common/rules/GuardedWrite.h"

#include <QList>
#include <QPair>
#include <QString>

namespace hostra {

class LoginState;

// A row's identity: the tags that name its record, with the values the row
// was loaded with.
using ElementIdentity = QList<QPair<QString, QString>>;

// Whether the element's value holds the identity (every tag equal, blanks
// at either end aside). An empty value holds nothing.
bool ElementHolds(const QString& element, const ElementIdentity& identity);

// Whether two texts of a list hold the same elements, by name and in order,
// each value compared as the store keeps values (blanks at either end
// aside): a list read back and the list a desk stored are the same list.
bool SameList(const QString& a, const QString& b);

// The list as a window knows it after its own revision of one element: that
// element's value replaced.
QString ListWithElement(const QString& list, const QString& name, const QString& value);

// StoreListOver's outcome: stored; refused (the item is no longer the list
// the window knows: nothing stored); or failed, `unknown` when its answer
// never came and could not be settled (SettledWrite.h).
struct ListStore {
    GuardedOutcome outcome = GuardedOutcome::Failed;
    bool unknown = false;
    // Refused: the list another desk left.
    QString stands;
};

// Stores `list` as the whole item (the item's name as the key of an empty
// item, as a whole-item write) only while the item holds `known`, the list
// this window last loaded or stored. An empty list leaves the item empty.
// Where one request of both lists would pass the server's request limit
// (tavo::kMaxLookupLength) the item is read and compared just before a plain
// write of the list instead: another desk's store in the moment between
// that read and the write is written over.
ListStore StoreListOver(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                        const QString& known, const QString& list);

}  // namespace hostra
