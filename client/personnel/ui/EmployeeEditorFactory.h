// The employee editors by input mode: the card ("卡片") and the table
// editor ("表格") register their makers; the staff list asks for the editor
// of a mode and tells the operator when none is there yet. The input mode
// chosen at the first add is kept here for the rest of the run.
#pragma once

#include <QString>

#include <functional>

namespace hostra {

class EmployeeEditor;

inline const QString kCardInput = QStringLiteral("卡片");
inline const QString kTableInput = QStringLiteral("表格");

// Gives the mode's editor: the same window again where the editor stays
// loaded, or a new one.
using EmployeeEditorMaker = std::function<EmployeeEditor*()>;

// Registers the maker of a mode; an empty maker removes the mode.
void RegisterEmployeeEditor(const QString& mode, EmployeeEditorMaker make);
// The mode's editor, nullptr when no editor is registered for it (or its
// maker gave none).
EmployeeEditor* MakeEmployeeEditor(const QString& mode);

// The input mode of adds: "" until the first add asks, then "表格" or "卡片"
// for the rest of the client's run.
QString& StaffInputMode();

}  // namespace hostra
