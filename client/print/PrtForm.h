// The print-format editor: an operator picks a print-format database of the
// format folder (DygsLj), sees it whole as a tree, puts new values into its
// fields and saves every change to the server in one go. Only values change:
// no item, record or field is added, renamed or removed here.
//
// Unsaved changes are guarded: while Save_cmd is enabled a loss of
// activation leaves the editor open and a close asks first. A close during a
// load is refused and stops the load ("Abort" on the tree).
#pragma once

#include <QString>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavo {
class DatabaseTree;
class TreeStore;
}  // namespace tavo

namespace hostra {

class PrtForm : public QWidget {
    Q_OBJECT
public:
    static inline const QString kNameMismatchText = QStringLiteral("请确定要修改的相应的定义描述！");
    static inline const QString kSaveFailedText = QStringLiteral("保存失败");
    static inline const QString kDiscardText = QStringLiteral("格式修改尚未保存，确定放弃吗？");

    // The store must outlive the window.
    explicit PrtForm(tavo::TreeStore& store, QWidget* owner = nullptr);
    ~PrtForm() override;

    QComboBox* FmtFile() const { return m_fmtFile; }
    tavo::DatabaseTree* RVLTrVw() const { return m_tree; }
    QLineEdit* FldName() const { return m_fldName; }
    QLineEdit* FldValue() const { return m_fldValue; }
    QPushButton* Modify_field() const { return m_modifyField; }
    QPushButton* Save_cmd() const { return m_saveCmd; }

    // The format folder (DygsLj, read at load) and the database shown.
    const QString& Folder() const { return m_folder; }
    const QString& DatabasePath() const { return m_path; }
    bool Loading() const { return m_loading; }

public slots:
    void FmtFile_Click();
    void RVLTrVw_Click();
    // Double click or Enter in the tree: the selected field into the boxes.
    void RVLTrVw_Open();
    void Modify_field_Click();
    void Save_cmd_Click();
    void Form_Deactivate();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QComboBox* m_fmtFile;
    tavo::DatabaseTree* m_tree;
    QLineEdit* m_fldName;
    QLineEdit* m_fldValue;
    QPushButton* m_modifyField;
    QPushButton* m_saveCmd;
    QString m_folder;
    QString m_path;
    bool m_loading = false;
};

}  // namespace hostra
