#include "client/devices/ui/ShowStoredPhoto.h"

#include "client/core/AppPaths.h"
#include "client/core/ProtocolApi.h"
#include "client/devices/rules/PhotoName.h"
#include "client/devices/ui/LoadPicture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace hostra {

bool IsBarePhotoName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QStringLiteral(".."));
}

StoredPhoto ShowStoredPhoto(ProtocolApi& api, QLabel* image, const QString& serverFolder,
                            const QString& storedName, const TwipsBox& box)
{
    if (IsNoPhoto(storedName)) {
        load_picture(image, QString(), box);
        return StoredPhoto::None;
    }
    if (!IsBarePhotoName(storedName))
        return StoredPhoto::Failed;
    QString local = AppPaths::localFileFor(storedName);
    if (local.isEmpty())
        return StoredPhoto::Failed;
    if (QFileInfo::exists(local)) {
        // Not ours to replace or delete: the copy takes a name of its own.
        QTemporaryFile fresh(QDir(AppPaths::workDir()).filePath(QStringLiteral("XXXXXX-") + storedName));
        fresh.setAutoRemove(false);
        if (!fresh.open())
            return StoredPhoto::Failed;
        local = fresh.fileName();
    }
    const bool received = api.DownloadFile(serverFolder + storedName, local) == 0;
    if (received)
        load_picture(image, local, box);
    QFile::remove(local);
    return received ? StoredPhoto::Shown : StoredPhoto::Failed;
}

}  // namespace hostra
