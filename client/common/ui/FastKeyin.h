// The quick-phrase picker "快速输入": lets the operator narrow a list of
// quick-phrase lines (内容,编号,快捷键) by the beginning of their number
// (Key_code) or shortcut (key_in) and pick one. The caller fills lst, puts
// the typed text into one filter box, empties the tag, and shows the picker
// modally when more than one line is left; the chosen line's content is then
// in Tag() ("" when nothing was chosen).
//
// Filtering only narrows: lines removed by a filter do not come back when its
// text gets shorter. A single remaining line is taken at once, an empty list
// closes the picker without a choice.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;

namespace hostra {

class fast_keyin : public QDialog {
    Q_OBJECT
public:
    // The client's one picker, created on first use.
    static fast_keyin& Instance();
    // Whether it exists.
    static bool Loaded();

    QListWidget* lst() const { return m_lst; }
    QLineEdit* Key_code() const { return m_keyCode; }
    QLineEdit* key_in() const { return m_keyIn; }

    QString Tag() const { return m_tag; }
    void SetTag(const QString& tag) { m_tag = tag; }

    // Lines of the list, in order.
    QStringList Lines() const;
    // The list's width after the last activation, in twips.
    int ListWidthTwips() const { return m_listWidthTwips; }

    // Activation: sizes the list to its widest line (+ 250 twips, at least
    // 3750) and selects the first line.
    void Form_Activate();
    // Takes a single remaining line, or hides on an empty list.
    void Timer1_Timer();
    // A key typed into the list (its text: one character, or "\r", "\x1b",
    // "\b"). Returns true when the key is used up here.
    bool lst_KeyPress(const QString& typed);
    void lst_DblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    fast_keyin();
    void Filter(QLineEdit* box, int part);
    void Choose();

    QListWidget* m_lst;
    QLineEdit* m_keyCode;
    QLineEdit* m_keyIn;
    QLabel* m_label1;
    QLabel* m_label2;
    QString m_tag;
    int m_listWidthTwips = 3750;
};

}  // namespace hostra
