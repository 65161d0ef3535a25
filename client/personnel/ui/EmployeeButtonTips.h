// The tooltips of the image buttons that the record card and the table
// editor share: the shift buttons, the photo, barcode and card buttons and
// the welfare and materials rows.
#pragma once

#include <QString>

namespace hostra {

// The button's tooltip by its objectName; empty for a button without one of
// its own (it shows its caption).
QString EmployeeButtonTip(const QString& name);

}  // namespace hostra
