// Qt's own texts (dialog buttons, the print dialog, the calendar) in Chinese,
// to match the programs' own.
#pragma once

class QCoreApplication;

namespace tavo::ui {

// Installs a translator for Qt's "qtbase_zh_CN" from Qt's translations folder
// on the application. Returns false, and changes nothing, when the
// translation is not installed on this machine.
bool InstallQtChinese(QCoreApplication& app);

}  // namespace tavo::ui
