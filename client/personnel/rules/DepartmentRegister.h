// Departments: one item under the same name in both staff databases. They
// are created and removed together, and each step's result is reported as
// one code: 2 × (first database) + (second database), each 0 or 1.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QString>

namespace hostra {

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
    // is listed after (its answer was lost), so a retry is never refused.
    int add(const QString& name);
    // Both items, summary first; the first that holds records decides.
    DepartmentContent content(const QString& name);
    // The item of the summary database, then of the detail database, events
    // running after each. 2 × summary + detail. A deletion whose answer is
    // not success counts when the item was listed before (or the list could
    // not be read) and is no longer listed after.
    int remove(const QString& name);

private:
    DepartmentContent itemContent(const QString& database, const QString& name);

    ProtocolApi& m_api;
};

// Whether the name may become a department. It becomes an item tag in both
// staff databases and is read back as a tag, so refused are: names with
// "<", ">", "/", "\", ":", '"', a blank or a control character; names of
// digits only (they read as row tags); names the wire's GBK cannot carry;
// and 库说明, 删除资料, 纸张 and the tags of the employee and summary
// records. The empty name passes: the server refuses it itself.
bool IsAcceptableDepartmentName(const QString& name);

}  // namespace hostra
