/*
 * Puts the verdicts of the key rules into effect on a line edit, each filter passing its rule's
 * verdict to ApplyKeyVerdict.
 */
#include "client/common/ui/BoxKeyFilters.h"

#include <QLineEdit>

namespace hostra {

bool ApplyKeyVerdict(KeyVerdict verdict, QLineEdit* box)
{
    // ClearBox returns false below, so that key is not swallowed.
    if (verdict == KeyVerdict::ClearBox && box)
        box->clear();
    return verdict == KeyVerdict::Swallow;
}

bool KeyDigitsOnly(const QString& typed, QLineEdit* box)
{
    return ApplyKeyVerdict(KeyDigitsOnly(typed), box);
}

bool KeyNumberOnly(const QString& typed, QLineEdit* box)
{
    return ApplyKeyVerdict(KeyNumberOnly(typed), box);
}

void SelectAllText(QLineEdit* box)
{
    if (box && !box->text().isEmpty())
        box->setSelection(0, int(box->text().size()));
}

}  // namespace hostra
