// Departments: one item under the same name in both staff databases. They
// are created and removed together, and each step's result is reported as
// one code: 2 × (first database) + (second database), each 0 or 1.
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "client/core/ProtocolApi.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace hostra {

// The scope of the item changes a department window could not tell (the
// answer lost, and the item list not answered while it was asked): the
// workstation's keeper holds each (the database, the department as the
// item, a creation as a write, a removal as a deletion), so that the
// window's next click, the window opened again or the program started
// again settles them first.
WriteScope DepartmentScope();

// What a department's items hold, read whole.
enum class DepartmentContent {
    Empty,         // both items missing, empty or blank
    HoldsRecords,  // an item holds an element
    Unreadable,    // a read failed: nothing is known
};

class DepartmentRegister {
public:
    explicit DepartmentRegister(ProtocolApi& api);

    // The item in the detail database, then in the summary database, each
    // database created first (a database that exists is no failure). Events
    // run after each database. 2 × detail + summary. A creation whose answer
    // is not success counts as made when the item was not listed before and
    // is listed after (its answer was lost), so a retry is never refused;
    // the list after is asked again while it gets no answer
    // (WriteSettleTiming), and a change it still cannot tell is kept
    // (unconfirmed()) and nothing after it is sent. What earlier clicks kept
    // is settled first: a change of this department found made is told
    // (earlierSaved) and not sent again, as a department is held once (the
    // click makes what is missing of it, and an item it finds made is that
    // click's, no failure); another department's found made
    // is finished (its other item made too) and told, one found not made is
    // told (earlierSaved, earlierNotSaved); while one cannot be told,
    // nothing is sent (3).
    int add(const QString& name);
    // What earlier clicks kept, settled as the department window opens:
    // each change found made is finished (its other item made too) and
    // told, one found not made is told (earlierSaved, earlierNotSaved).
    // False while one cannot be told (unconfirmed()).
    bool settleEarlier();
    // Both items, summary first; the first that holds records decides.
    DepartmentContent content(const QString& name);
    // The item of the summary database, then of the detail database, events
    // running after each. 2 × summary + detail. A deletion whose answer is
    // not success counts when the item was listed before (or the list could
    // not be read) and is no longer listed after; settled and kept as for
    // add.
    int remove(const QString& name);
    // The last add or remove left a change that could not be settled (kept).
    bool unconfirmed() const { return m_unconfirmed; }
    // What the last add or remove found settling other departments' changes
    // kept by earlier clicks: "部门客房部" (a removal: "删除部门客房部") found
    // made, and found not made.
    const QStringList& earlierSaved() const { return m_earlierSaved; }
    const QStringList& earlierNotSaved() const { return m_earlierNotSaved; }
    // The other departments among them found added (removed) whole: logged
    // as their clicks would have logged them.
    const QStringList& earlierAdded() const { return m_earlierAdded; }
    const QStringList& earlierRemoved() const { return m_earlierRemoved; }

private:
    DepartmentContent itemContent(const QString& database, const QString& name);
    // Settles the kept changes before a click changes the department `name`
    // (create: an add): false while one cannot be told.
    bool settlePending(const QString& name, bool create);
    // One item created or deleted: 0 made, 1 not.
    int changeItem(const QString& database, const QString& name, bool create);

    ProtocolApi& m_api;
    UnconfirmedWrites m_pending;
    // Changes an earlier click was found to have made: "database|name|create".
    QSet<QString> m_made;
    // An earlier click of the click's own change kept a step: an item found
    // as the change leaves it is that click's.
    bool m_ownKept = false;
    bool m_unconfirmed = false;
    QStringList m_earlierSaved;
    QStringList m_earlierNotSaved;
    QStringList m_earlierAdded;
    QStringList m_earlierRemoved;
};

// Whether the name may become a department. It becomes an item tag in both
// staff databases and is read back as a tag, so refused are: names with
// "<", ">", "/", "\", ":", '"', a blank or a control character; names of
// digits only (they read as row tags); names the wire's GBK cannot carry;
// and 库说明, 删除资料, 纸张 and the tags of the employee and summary
// records. The empty name passes: the server refuses it itself.
bool IsAcceptableDepartmentName(const QString& name);

}  // namespace hostra
