// An employee editor for the staff list's tests: it holds the entry as
// plain fields, hands back the record the test sets, and closes as the
// operator would, settling the tag and the boxes before it hides and
// reports closed().
#pragma once

#include "client/personnel/rules/TopLevelElements.h"
#include "client/personnel/ui/EmployeeEditor.h"

namespace hostra::test {

class ScriptedEmployeeEditor : public EmployeeEditor {
public:
    QString luru;
    QString number;      // YgBh
    QString department;  // YgBm
    QString record;      // what GetYgxx hands back
    QString loaded;      // what SetYgxx was given last
    QString photo;       // newLocalPhoto()
    int shows = 0;
    int unloads = 0;

    void SetLuru(const QString& clerk) override { luru = clerk; }
    QString Luru() const override { return luru; }
    void SetYgxx(const QString& text) override
    {
        loaded = record = text;
        number = TopLevelValue(text, QStringLiteral("编号"));
        department = TopLevelValue(text, QStringLiteral("所在部门"));
    }
    QString GetYgxx() override { return record; }
    QString YgBhText() const override { return number; }
    QString YgBmText() const override { return department; }
    void SetYgBhText(const QString& text) override { number = text; }
    QString newLocalPhoto() const override { return photo; }
    void ShowOwnedBy(QWidget* owner) override
    {
        ++shows;
        EmployeeEditor::ShowOwnedBy(owner);
    }
    void Unload() override
    {
        ++unloads;
        hide();
        setParent(nullptr, Qt::Window);
    }

    // The operator closes the editor: keep (Yes) or discard (No) the entry.
    void closeWith(bool keep)
    {
        if (!keep) {
            SetTag(QString());
            number.clear();
            department.clear();
        }
        hide();
        emit closed();
    }
};

}  // namespace hostra::test
