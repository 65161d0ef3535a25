// The database browser: an operator picks one of the configured database
// folders, a database file of it, and reads the database as a tree (items,
// records, and the fields of a record once it is clicked). It only reads.
//
// The main menu, its owner, is hidden while the browser is open and shown
// again when it closes. Losing activation closes the browser when it is idle;
// while a database loads (the store lets events run, close requests among
// them) every close is refused and the load runs to its end.
#pragma once

#include <QString>
#include <QWidget>

class QComboBox;
class QLineEdit;

namespace tavo {
class DatabaseTree;
class TreeStore;
}  // namespace tavo

namespace hostra {

// The database a browser loads: the folder, a backslash and the name; a
// folder's own trailing backslash adds no second one, and the working folder
// (".", or no folder) none at all.
QString BrowsedDatabasePath(const QString& folder, const QString& name);

// What the browsers show for a field's value: a password is never shown.
QString ShownFieldValue(const QString& name, const QString& value);

class RVLView : public QWidget {
    Q_OBJECT
public:
    // The store must outlive the window. The owner (the main menu) is hidden
    // while the window is open.
    explicit RVLView(tavo::TreeStore& store, QWidget* owner = nullptr);
    ~RVLView() override;

    QComboBox* DBpath() const { return m_dbPath; }
    QComboBox* FmtFile() const { return m_fmtFile; }
    tavo::DatabaseTree* RVLTrVw() const { return m_tree; }
    QLineEdit* FldName() const { return m_fldName; }
    QLineEdit* FldValue() const { return m_fldValue; }

    // The path of the database shown (BrowsedDatabasePath).
    const QString& DatabasePath() const { return m_path; }
    // True while a database loads.
    bool Loading() const { return m_loading; }

public slots:
    void DBpath_Click();
    void FmtFile_Click();
    void RVLTrVw_Click();
    // Another window became active: close when idle.
    void Form_Deactivate();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QComboBox* m_dbPath;
    QComboBox* m_fmtFile;
    tavo::DatabaseTree* m_tree;
    QLineEdit* m_fldName;
    QLineEdit* m_fldValue;
    QString m_path;
    bool m_loading = false;
};

}  // namespace hostra
