// The front-office registers (receivables, room repairs, lost and found) are
// one window design driven by a member description: what the window shows,
// which controls it builds, what it checks and which texts it says. The
// descriptions are plain data, so the rules and the window read the same
// table.
//
// Every register keeps its entries in one item of one database, keyed by the
// time stamp "yyMMddHHmmss" taken when the entry was prepared; row 0 of its
// grid holds the column captions, which are also the record's tag names, and
// column 0 holds the key.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

// What a column's entry control is and how its cell is written.
enum class FieldKind {
    Key,       // the number box (column 0)
    Text,      // a text box, stored as typed
    Amount,    // a text box whose leading number is stored "#0.00"
    Combo,     // an editable combo box; what it shows is stored
    Date,      // a date picker, stored "yyyy-MM-dd"
    Time,      // a text box prepared with the time of day "HH:mm:ss"
    Photo,     // a read-only photo file name, set only by the camera
    Operator,  // a read-only operator field (its control is one of the operator fields)
};

// Which step writes the column: the add, or the settling (processing).
enum class FieldPhase { Entry, Result };

// What the add's first press puts into the control.
enum class Proposal {
    Empty,
    OperatorName,  // the logged-in operator's full name
    OperatorDept,  // the operator's department
    Now,           // date pickers: today; time boxes: the time of day
    Keep,          // left as it is (operator fields)
};

struct RegisterColumn {
    QString caption;   // also the record's tag
    QString control;   // objectName of the entry control
    QString label;     // its label
    FieldKind kind = FieldKind::Text;
    FieldPhase phase = FieldPhase::Entry;
    QString category;  // category list filling a combo box ("" for none)
    Proposal proposal = Proposal::Empty;
};

// A required field of the add, checked in the member's order.
struct RequiredField {
    int col = 0;
    bool nonZeroAmount = false;  // else: not empty
    QString message;
};

// The read-only operator fields, filled from the login session.
enum class OperatorValue { Name, Dept };
struct OperatorField {
    QString control;
    QString label;
    OperatorValue value = OperatorValue::Name;
    FieldPhase side = FieldPhase::Entry;  // which frame or tab shows it
};

// The window's buttons by what they do.
enum class ButtonRole { Add, Settle, Delete, Range, History, File, Print, ItemPhoto, ClaimPhoto };
struct RegisterButton {
    ButtonRole role = ButtonRole::Add;
    QString control;
    QString toolTip;
    FieldPhase side = FieldPhase::Entry;  // the tab it sits on (tabbed members only)
};

struct RegisterMember {
    QString window;       // objectName and the menu's target name
    QString caption;      // window caption
    QString folderParam;  // parameter text of the register's folder
    QString fileParam;    // parameter text of its database file
    QString item;
    QString grid;         // objectName of the grid
    QList<RegisterColumn> columns;
    QList<OperatorField> operators;
    QList<RegisterButton> buttons;
    QList<RequiredField> required;

    QString saveFailed;           // the add's store failed
    QString settleWithoutResult;  // settling with an empty result
    QString settleFailed;         // the settling's store failed
    int resultCol = 7;            // a filled cell settles the entry and makes it due for the archive
    // The operator columns the delete rule compares (-1: none).
    int personCol = -1;
    int unitCol = -1;
    QString deleteNotToday;
    QString deleteNotOwn;
    QString listTitle;  // text file and print

    // The history query.
    QString historyQueryCaption;
    QString historyResultCaption;

    // The add stores a result chosen before it (the entry is then settled at
    // once); otherwise the result columns stay empty until the settling.
    bool addStoresResult = true;
    // Entry and result fields on two tabs (else two frames).
    QStringList tabs;
    QString tabControl;

    QStringList captions() const;
    // The column of that caption, -1 when none.
    int columnOf(const QString& caption) const;
    const RegisterButton* button(ButtonRole role) const;
};

// The three registers.
const RegisterMember& ReceivablesMember();  // frmYsk
const RegisterMember& RepairsMember();      // frmWX
const RegisterMember& LostFoundMember();    // frmShw
QList<const RegisterMember*> RegisterMembers();

}  // namespace hostra
