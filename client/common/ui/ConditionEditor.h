// The condition box of the query windows (CmnQuery, CmnSubQuery), the group
// "Zhcxtj": the operator picks a relation (Rlt), a field (Fld) and an
// operator (Cnd), types or picks a target (Vl) and adds the condition as a
// row of the list CondGrd (captions 关系, 对象, 条件, 目标). Rlt, Fld and Cnd
// are picked from their lists only: typing into them does nothing, Enter
// opens an empty one's list or moves on. The rules (when a condition is
// complete, dates and times in their standard form, what the list takes) are
// in client/common/rules/CmnQueryRules.h.
//
// Below the box both windows show the same three commands, add, clear and
// search (BuildConditionCommands).
#pragma once

#include "client/widgets/PictureButtonRow.h"

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QComboBox;

namespace hostra {

class FlexGrid;

class ConditionEditor : public QGroupBox {
    Q_OBJECT
public:
    // Where the two windows differ.
    struct Options {
        QString title;
        // The seconds of the timed alerts that refuse a condition.
        QString alertSeconds;
        // CondGrd's caption row is fixed from the start and an add leaves it
        // alone; otherwise it starts unfixed and every add fixes it.
        bool captionRowFixed = false;
        // Enter in an empty Vl adds the condition; otherwise it opens Vl's list.
        bool enterInEmptyTargetAdds = true;
        QString listToolTip;
        // Fld, Cnd and Vl drop down 15 entries.
        bool tallDropDowns = false;
    };

    ConditionEditor(const Options& options, QWidget* parent);

    QComboBox* Rlt() const { return m_rlt; }
    QComboBox* Fld() const { return m_fld; }
    QComboBox* Cnd() const { return m_cnd; }
    QComboBox* Vl() const { return m_vl; }
    FlexGrid* CondGrd() const { return m_condGrd; }

    // The list's rows, row 0 the captions.
    QList<QStringList> Rows() const;
    // The list holds a condition.
    bool HasConditions() const;
    // Field, operator and target make a complete condition.
    bool CanAdd() const;

    // Takes the boxes as one condition row of the list (offering to
    // standardise a date or time target), refusing a 101st or a repeated
    // condition with a timed alert; the boxes are cleared after a row is
    // added. The list's columns are fitted in every case.
    void AddCondition();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Options m_options;
    QComboBox* m_rlt;
    QComboBox* m_fld;
    QComboBox* m_cnd;
    QComboBox* m_vl;
    FlexGrid* m_condGrd;
};

// The query windows' commands under the condition box: Add_cmd, Clear_cmd
// and Search_cmd over their captions Add_lb, Clear_lb and Search_lb, both
// with the command's tip.
struct ConditionCommands {
    PictureButtonRow* layout = nullptr;
    ImageButton* add = nullptr;
    ImageButton* clear = nullptr;
    ImageButton* search = nullptr;
    CaptionLabel* addLb = nullptr;
    CaptionLabel* clearLb = nullptr;
    CaptionLabel* searchLb = nullptr;
};
// captionsClickButtons: a caption click clicks its button (while enabled);
// off for a window that runs the captions' clicks itself.
ConditionCommands BuildConditionCommands(QWidget* owner, bool captionsClickButtons);

// The controls both query windows show under their names: the box and its
// boxes and list, the commands and their captions.
class ConditionControls {
public:
    ConditionEditor* Zhcxtj() const { return m_editor; }
    QComboBox* Rlt() const { return m_editor->Rlt(); }
    QComboBox* Fld() const { return m_editor->Fld(); }
    QComboBox* Cnd() const { return m_editor->Cnd(); }
    QComboBox* Vl() const { return m_editor->Vl(); }
    FlexGrid* CondGrd() const { return m_editor->CondGrd(); }
    ImageButton* AddCmd() const { return m_commands.add; }
    ImageButton* ClearCmd() const { return m_commands.clear; }
    ImageButton* SearchCmd() const { return m_commands.search; }
    CaptionLabel* AddLb() const { return m_commands.addLb; }
    CaptionLabel* ClearLb() const { return m_commands.clearLb; }
    CaptionLabel* SearchLb() const { return m_commands.searchLb; }

protected:
    ConditionEditor* m_editor = nullptr;
    ConditionCommands m_commands;
};

}  // namespace hostra
