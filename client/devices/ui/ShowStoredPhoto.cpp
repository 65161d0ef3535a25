#include "client/devices/ui/ShowStoredPhoto.h"

#include "client/core/AppPaths.h"
#include "client/core/ProtocolApi.h"
#include "client/devices/rules/PhotoName.h"
#include "client/devices/ui/LoadPicture.h"
#include "client/devices/ui/PicForm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryFile>

namespace hostra {

QString FetchStoredPhoto(ProtocolApi& api, const QString& serverFolder, const QString& storedName)
{
    if (!IsBarePhotoName(storedName))
        return {};
    QString local = AppPaths::localFileFor(storedName);
    if (local.isEmpty())
        return {};
    if (QFileInfo::exists(local)) {
        // Not ours to replace or delete: the copy takes a name of its own.
        QTemporaryFile fresh(QDir(AppPaths::workDir()).filePath(QStringLiteral("XXXXXX-") + storedName));
        fresh.setAutoRemove(false);
        if (!fresh.open())
            return {};
        local = fresh.fileName();
    }
    if (api.DownloadFile(serverFolder + storedName, local) == 0)
        return local;
    QFile::remove(local);
    return {};
}

StoredPhoto ShowStoredPhoto(ProtocolApi& api, QLabel* image, const QString& serverFolder,
                            const QString& storedName, const TwipsBox& box)
{
    if (IsNoPhoto(storedName)) {
        load_picture(image, QString(), box);
        return StoredPhoto::None;
    }
    const QString local = FetchStoredPhoto(api, serverFolder, storedName);
    if (local.isEmpty())
        return StoredPhoto::Failed;
    load_picture(image, local, box);
    QFile::remove(local);
    return StoredPhoto::Shown;
}

StoredPhoto PopupStoredPhoto(ProtocolApi& api, const QString& serverFolder, const QString& storedName)
{
    if (IsNoPhoto(storedName))
        return StoredPhoto::None;
    const QString local = FetchStoredPhoto(api, serverFolder, storedName);
    if (local.isEmpty())
        return StoredPhoto::Failed;
    PicPopup().PicName->setText(local);
    QFile::remove(local);
    return StoredPhoto::Shown;
}

}  // namespace hostra
