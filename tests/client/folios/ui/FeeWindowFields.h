// The fee window's panel fields as an operator fills them in: a text box
// or a combo box found by its name.
#pragma once

#include "client/folios/ui/FyxxFrm.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace hostra::test {

inline void SetFeeField(FyxxFrm& fee, const char* name, const QString& text)
{
    QWidget* field = fee.Control<QWidget>(QString::fromLatin1(name));
    ASSERT_NE(field, nullptr) << name;
    if (auto* combo = qobject_cast<QComboBox*>(field))
        combo->setCurrentText(text);
    else
        qobject_cast<QLineEdit*>(field)->setText(text);
}

inline QString FeeFieldText(const FyxxFrm& fee, const char* name)
{
    QWidget* field = fee.Control<QWidget>(QString::fromLatin1(name));
    if (auto* combo = qobject_cast<QComboBox*>(field))
        return combo->currentText();
    return qobject_cast<QLineEdit*>(field)->text();
}

}  // namespace hostra::test
