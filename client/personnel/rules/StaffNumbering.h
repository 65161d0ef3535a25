// Employee numbers: digit strings, unique across every department, compared
// by their decimal value whatever their length (012 and 12 are the same
// number). The highest number in use, the department that holds a number,
// the proposal for a new employee and what the number and name boxes of an
// editor do with them.
//
// Departments are the items of the staff summary database (库说明 left
// out), read afresh at every call, so a department created meanwhile is
// searched too.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QString>
#include <QStringList>

namespace hostra {

// What an editor sets when its number box or its name box gets the focus.
struct NumberProposal {
    bool setNumber = false;
    QString number;
    // The 工号 becomes a copy of the number, which follows the number as
    // the clerk types his own over the proposal.
    bool copyToWorkNumber = false;
};

// What an editor does when its number box loses the focus: load the stored
// record of that number, or nothing.
struct StoredEmployee {
    bool load = false;
    QString department;
    QString record;  // the stored detail record's text
};

class StaffNumbering {
public:
    explicit StaffNumbering(ProtocolApi& api);

    // The departments in the server's order, as StaffDirectory lists them.
    QStringList departments();

    // The highest number in use in any department, with at least three
    // digits ("#000"); "000" when there is none or nothing can be read. Each
    // department's summary item is read whole and its numbers compared on
    // their digits, whatever their length.
    QString GetMaxBh();
    // The first department (in the server's order) whose summary records
    // hold the number; "" when none does, and for a number that is not all
    // digits (no request is sent then).
    QString BhGetBm(const QString& number);

    // GetMaxBh and BhGetBm for a save: each department's summary item is
    // read whole and searched in memory with the same condition, so that a
    // failed read is known. ok is false when the departments or an item could
    // not be read; the result means nothing then.
    QString GetMaxBhChecked(bool& ok);
    QString BhGetBmChecked(const QString& number, bool& ok);

    // The number after the maximum, padded with zeros to the maximum's width
    // but never beyond eight digits.
    static QString ProposeNumber(const QString& maximum);
    // The field search for a number, line for line as the server expects it.
    static QString NumberLookupCondition(const QString& number);

    // The number box gets the focus: an empty box gets the proposal, and an
    // empty 工号 box becomes its copy.
    NumberProposal enterNumberBox(const QString& number, const QString& workNumber);
    // The name box gets the focus: an empty number box gets the proposal;
    // 工号 is left alone.
    NumberProposal enterNameBox(const QString& number);
    // The number box loses the focus: the stored record of the number when
    // a department holds it, it can be read, and it differs from what the
    // editor loaded (cardTag). The editor asks its own question before a
    // stored employee replaces a new entry.
    StoredEmployee leaveNumberBox(const QString& number, const QString& cardTag);

private:
    ProtocolApi& m_api;
};

}  // namespace hostra
