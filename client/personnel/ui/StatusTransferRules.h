// Status changes, transfers and part-time changes turned into work-history
// entries. Each watched box carries a remembered value (ComboTag): the
// value before the change being recorded. When the operator chooses a new
// status or leaves a department box with a new department, the rules ask
// (title "请确认"); on Yes they prefill the work-history entry fields, bring
// the 工作经历 page to the front and run the work-history add.
//
// A confirmed change leaves the remembered values as they were: after a
// change from A to B, choosing C asks about A to C.
#pragma once

#include <QString>

#include <functional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTabWidget;
class QWidget;

namespace hostra {

struct StatusTransferControls {
    QWidget* owner = nullptr;
    QComboBox* status = nullptr;       // Zt
    QLineEdit* name = nullptr;         // YgXm
    QLineEdit* number = nullptr;       // YgBh
    QComboBox* department = nullptr;   // YgBm
    QComboBox* post = nullptr;         // YgZw
    QComboBox* partDepartment1 = nullptr;
    QComboBox* partPost1 = nullptr;
    QComboBox* partDepartment2 = nullptr;
    QComboBox* partPost2 = nullptr;
    QComboBox* training = nullptr;     // Gqpx
    // The work-history entry fields.
    QDateEdit* startDate = nullptr;    // Gzsj
    QLineEdit* unit = nullptr;         // Ydw
    QLineEdit* fromDepartment = nullptr;  // Grszbm
    QComboBox* fromPost = nullptr;     // Grzw
    QLineEdit* remark = nullptr;       // Grjlsm
    QLineEdit* witness = nullptr;      // Grjlzm
    QLineEdit* toDepartment = nullptr; // Drbm
    QLineEdit* toPost = nullptr;       // Drzw
    QTabWidget* tabs = nullptr;
    QWidget* historyPage = nullptr;
    // The work-history add, as if its button had been clicked.
    std::function<void()> addHistory;
};

class StatusTransferRules {
public:
    static inline const QString kDefaultStatus = QStringLiteral("试用期");

    explicit StatusTransferRules(StatusTransferControls controls);

    // The operator chose an entry of the status list.
    void statusChosen();
    // A department box (the main one or a part-time one) lost the focus.
    void departmentLeft(QComboBox* box);
    // Focus defaults: an empty status becomes "试用期"; empty 调入部门 and
    // 调入岗位 take the department and the post.
    void statusFocused();
    void toDepartmentFocused();
    void toPostFocused();

private:
    bool ask(const QString& question) const;
    void prefill(QComboBox* department, QComboBox* post, const QString& remark);
    QComboBox* postOf(QComboBox* department) const;

    StatusTransferControls m_c;
};

}  // namespace hostra
