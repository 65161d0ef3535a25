/*
 * Copies photos from the server to the work folder, shows them in a label or the pop-up, and
 * deletes the copy. Both ways of showing go through FetchStoredPhoto, which checks the name before
 * FetchToWorkFolder downloads.
 */
#include "client/devices/ui/ShowStoredPhoto.h"

#include "client/core/AppPaths.h"
#include "client/core/ProtocolApi.h"
#include "client/devices/rules/PhotoName.h"
#include "client/devices/ui/LoadPicture.h"
#include "client/devices/ui/PicForm.h"

#include <QFile>
#include <QLineEdit>

namespace hostra {

QString FetchToWorkFolder(ProtocolApi& api, const QString& serverName, const QString& localName)
{
    // A file of that name is not ours to replace or delete: the copy then
    // takes a name of its own.
    const QString local = AppPaths::freshLocalFileFor(localName);
    if (local.isEmpty())
        return {};
    // 0 means success; after anything else a partly written copy is removed.
    if (api.DownloadFile(serverName, local) == 0)
        return local;
    QFile::remove(local);
    return {};
}

QString FetchStoredPhoto(ProtocolApi& api, const QString& serverFolder, const QString& storedName)
{
    if (!IsBarePhotoName(storedName))
        return {};
    // Joined without a separator, so serverFolder must end in one.
    return FetchToWorkFolder(api, serverFolder + storedName, storedName);
}

StoredPhoto ShowStoredPhoto(ProtocolApi& api, QLabel* image, const QString& serverFolder,
                            const QString& storedName, const TwipsBox& box)
{
    if (IsNoPhoto(storedName)) {
        load_picture(image, QString(), box);
        return StoredPhoto::None;
    }
    const QString local = FetchStoredPhoto(api, serverFolder, storedName);
    // The label keeps its earlier picture here; only None clears it.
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
    // The pop-up takes its picture while the name is being set, so the copy can go right after.
    PicPopup().PicName->setText(local);
    QFile::remove(local);
    return StoredPhoto::Shown;
}

}  // namespace hostra
