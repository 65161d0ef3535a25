// The folio picker "结账号清单": the whole folio register as a tree (the item,
// one node per open folio, its rooms, beds and guest fields). Shown modally
// by the fee window and check-out (PickFolio), it gives the folio whose node
// was double-clicked; opened from the main menu it is a browser of the open
// folios, and a double-click only hides it.
//
// The tree is filled afresh every time the window becomes active, and by Esc.
// Closing it during a fill stops the fill and keeps the window open.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;

namespace tavo {
class DatabaseTree;
class TreeStore;
}  // namespace tavo

namespace hostra {

// Makes the box a folio field: editable, adding nothing to its list, and
// with no completion. What the clerk types stands as typed: a completion
// would put a listed folio's number in the box after the first digits, and
// every change of the text loads the folio it names, so a folio the clerk
// did not ask for would load, and Enter would search a number not typed.
// A number the box shows is typed over (TypeOverValue): selected whole when
// the window opens or is shown again, when the program puts a number in the
// box, and when the box takes the focus by Tab, so a number typed then takes
// its place instead of being appended to it.
void SetUpFolioBox(QComboBox& box);

// A folio box after a search of the register: the hits become its list; one
// hit becomes its text (which loads that folio), else the count followed by
// "个相关结账号" after `countLead` (a text that loads nothing). The list is
// filled with the box's signals blocked.
void ShowFolioHits(QComboBox& box, const QStringList& hits, const QString& countLead);
// Told in place of the hits when the search got no answer.
inline const QString kFolioSearchFailed = QStringLiteral("结账号查找失败，请重试！");

class Jzhfrm : public QDialog {
    Q_OBJECT
public:
    // The store must outlive the window.
    explicit Jzhfrm(tavo::TreeStore& store, QWidget* parent = nullptr);

    tavo::DatabaseTree* RVLTrVw() const { return m_tree; }
    // The folio chosen by the last double-click, "" for any other node.
    const QString& Tag() const { return m_tag; }
    const QString& DatabasePath() const { return m_dbPath; }

    // Shows the picker modally and returns the folio chosen ("" for none).
    QString PickFolio();

    // The folio a double-click on the node with that key gives: the record
    // name behind the key's first blank when the node has children and that
    // name is twelve digits, else "".
    static QString FolioOfNode(const QString& key, bool hasChildren);

public slots:
    // Fills the tree with the whole register, every node expanded.
    void FillTree();
    void RVLTrVw_Click();
    void RVLTrVw_DblClick();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    tavo::DatabaseTree* m_tree = nullptr;
    QString m_tag;
    QString m_dbPath;
    bool m_filledSinceShow = false;
};

}  // namespace hostra
