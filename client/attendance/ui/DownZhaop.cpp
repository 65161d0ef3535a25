#include "client/attendance/ui/DownZhaop.h"

#include "client/attendance/rules/AttendancePhoto.h"
#include "client/common/ui/PromptWindowApi.h"
#include "client/core/ProtocolApi.h"
#include "client/devices/ui/ShowStoredPhoto.h"

namespace hostra {

QString DownZhaop(ProtocolApi& api, QWidget* owner, const QString& photoName)
{
    if (photoName.isEmpty())
        return {};
    const QString server = AttendancePhotoServerName(photoName);
    // A file of that name in the work folder is not ours to overwrite or
    // delete: the copy then takes a fresh name.
    const QString local = FetchStoredPhoto(api, AttendancePhotoServerFolder(photoName), photoName);
    if (!local.isEmpty())
        return local;
    PromptWindowApi::PromptMsg(owner,
                               QStringLiteral("照片文件") + server +
                                   QStringLiteral("读取失败，若需要查看，请再次点击本行！"),
                               48, QStringLiteral("提示"));
    return {};
}

}  // namespace hostra
