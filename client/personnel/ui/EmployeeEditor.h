// What the staff list needs of an employee editor, whichever input mode it
// is (the card "卡片" or the table "表格"). The editor only edits one record
// in memory; the staff list writes it.
//
// The handshake: the list sets the clerk and the tag (" " for a new
// employee, the stored record for a change, after SetYgxx), shows the editor
// owned by itself and goes on when closed() arrives. The editor's close
// handling settles the tag and the fields first: "" (with the number and
// department boxes emptied) when the operator discards the entry, otherwise
// unchanged, or the stored record of an employee whose number was typed in.
// Then it hides and emits closed() once. The list then reads the record and
// calls Unload().
#pragma once

#include "shared/ui/MessageSink.h"

#include <QString>
#include <QWidget>

namespace hostra {

class EmployeeEditor : public QWidget {
    Q_OBJECT
public:
    // The tag of a new employee's entry.
    static inline const QString kNewEntry = QStringLiteral(" ");

    using QWidget::QWidget;

    // The entry clerk (Luru).
    virtual void SetLuru(const QString& clerk) = 0;
    virtual QString Luru() const = 0;

    // The handshake value. An editor may start afresh when the list sets
    // " " for a new employee.
    QString Tag() const { return m_tag; }
    virtual void SetTag(const QString& tag) { m_tag = tag; }

    // Fills the editor from a record text; GetYgxx hands the record back.
    virtual void SetYgxx(const QString& record) = 0;
    virtual QString GetYgxx() = 0;

    // The texts of the number box (YgBh) and the department box (YgBm).
    virtual QString YgBhText() const = 0;
    virtual QString YgBmText() const = 0;
    virtual void SetYgBhText(const QString& number) = 0;

    // The local picture file taken or chosen in this use, "" when none.
    virtual QString newLocalPhoto() const = 0;

    // Shows the editor modeless, owned by the list window.
    virtual void ShowOwnedBy(QWidget* owner)
    {
        setParent(owner, Qt::Window);
        show();
        raise();
        activateWindow();
    }

    // The list is done with the editor: it leaves its owner; the card stays
    // loaded and hidden, the table editor deletes itself.
    virtual void Unload() = 0;

signals:
    void closed();

protected:
    // The question before the editor closes: save the new employee, or the
    // changes made. Closed when it was closed unanswered (back to the editor).
    tavo::ui::MsgAnswer askSaveOnClose(tavo::ui::MsgIcon newEntryIcon)
    {
        if (Tag() == kNewEntry)
            return tavo::ui::Messages().askYesNoOrClose(QStringLiteral("保存当前新员工记录吗？"), QStringLiteral("确认"),
                                                        newEntryIcon, this);
        return tavo::ui::Messages().askYesNoOrClose(QStringLiteral("保存当前记录可能发生的变化吗？"),
                                                    QStringLiteral("警告"), tavo::ui::MsgIcon::Warning, this);
    }

private:
    QString m_tag;
};

}  // namespace hostra
