/*
 * Loads Qt's Chinese texts first and installs them only when that succeeded.
 */
#include "shared/ui/qt/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tavo::ui {

bool InstallQtChinese(QCoreApplication& app)
{
    // Installing takes no ownership, so the application, as parent, frees the translator.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace tavo::ui
