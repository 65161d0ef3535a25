/*
 * Keeps one table from input mode to maker function and calls the maker on request, so what it
 * returns is whatever the editor's own function hands back.
 */
#include "client/personnel/ui/EmployeeEditorFactory.h"

#include "client/personnel/ui/EmployeeEditor.h"

#include <QHash>

namespace hostra {

namespace {

QHash<QString, EmployeeEditorMaker>& Makers()
{
    // A function-local static is built at its first use, so makers may register during program
    // start-up.
    static QHash<QString, EmployeeEditorMaker> makers;
    return makers;
}

}  // namespace

void RegisterEmployeeEditor(const QString& mode, EmployeeEditorMaker make)
{
    if (make)
        Makers().insert(mode, std::move(make));
    else
        Makers().remove(mode);
}

EmployeeEditor* MakeEmployeeEditor(const QString& mode)
{
    const auto it = Makers().constFind(mode);
    return it == Makers().cend() ? nullptr : (*it)();
}

QString& StaffInputMode()
{
    static QString mode;
    return mode;
}

}  // namespace hostra
