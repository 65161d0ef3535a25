// A box that shows a value the program put there takes a typed value in its
// place: a proposal (a new employee's number, the operator, the time), a copy
// of another box, a value kept from the last entry, a loaded key number (a
// folio number). Its text is selected whole when the program puts a value in
// it, when its window is shown (opened or shown again), when it takes the
// keyboard focus from the keyboard (Tab, Backtab, a shortcut), and when a
// click enters it while it shows the program's value: the selection survives
// the click, so the first key typed replaces the value. Once the clerk typed
// in the box, the value is his: a click puts the cursor where it was clicked,
// and what he types stays as typed.
//
// A box whose value names a record (a folio number) is also selected when
// that record has loaded and after a message about its value: the clerk's
// next number takes its place instead of being appended to the one loaded.
// What the clerk typed into the box meanwhile stays as typed, keys still
// held from the load's wait for the server among it.
//
// Never for the fields of a record loaded for revision, multi-line text,
// read-only boxes, or date and number pickers.
#pragma once

#include <QList>
#include <QPointer>
#include <QObject>

class QComboBox;
class QLineEdit;
class QWidget;

namespace hostra {

void TypeOverValue(QLineEdit& box);
// An editable combo box (its line edit); nothing for one that is not editable.
void TypeOverValue(QComboBox& box);

// Whether the box takes a typed value in place of the program's (TypeOverValue
// was set up on it).
bool TypesOver(const QWidget& box);

// The value the box shows is the program's proposal from now on: kept from
// the entry just stored for the next one, or proposed anew though it reads
// as before. Typed over however the clerk comes to it, until he types into
// the box. Nothing for a box without TypeOverValue.
void TakeAsProposal(QWidget& box);
// The value the box shows is a field of the record loaded for revision: the
// record's, not the program's, so a click puts the cursor where it was
// clicked (Tab selects it whole as in any box). Nothing for a box without
// TypeOverValue.
void TakeAsRecordField(QWidget& box);
// Each box taken as a proposal, or as a field of the record loaded.
void TakeAs(const QList<QWidget*>& boxes, bool proposals);

// A box the program filled with a copy of another box's text (the 工号
// copied from the 编号) shows the source's text as the clerk types there,
// until the clerk types into the copy himself; a value the program puts into
// the copy otherwise (a record's own loaded) ends it too. Judged by the
// clerk's edits of the copy, never by comparing the two texts. Lives as long
// as the copy box.
class FollowingCopy : public QObject {
public:
    FollowingCopy(QLineEdit& copy, QLineEdit& source);

    // Puts the source's text into the copy; the copy follows it from now on.
    void copy();
    // The copy follows no more; its text stays.
    void stop();
    bool following() const { return m_following; }

private:
    void follow();

    QPointer<QLineEdit> m_copy;
    QPointer<QLineEdit> m_source;
    bool m_following = false;
    bool m_copying = false;
};

// Begun where the record the box names starts loading (or its value is
// checked); when it ends, however the load ended (loaded, refused, told), the
// box's text is selected whole, unless the clerk typed into the box since it
// began. Nothing for a box gone meanwhile.
class TypeOverAfter {
public:
    explicit TypeOverAfter(QLineEdit& box);
    // An editable combo box (its line edit).
    explicit TypeOverAfter(QComboBox& box);
    ~TypeOverAfter();
    TypeOverAfter(const TypeOverAfter&) = delete;
    TypeOverAfter& operator=(const TypeOverAfter&) = delete;

private:
    TypeOverAfter(QWidget& box, QLineEdit* edit);

    QPointer<QWidget> m_box;
    QPointer<QLineEdit> m_edit;
    int m_edits = 0;
};

}  // namespace hostra
