#include "client/attendance/ui/DownZhaop.h"

#include "client/attendance/rules/AttendancePhoto.h"
#include "client/common/ui/PromptWindowApi.h"
#include "client/core/AppPaths.h"
#include "client/core/ProtocolApi.h"
#include "client/devices/ui/ShowStoredPhoto.h"

namespace hostra {

QString DownZhaop(ProtocolApi& api, QWidget* owner, const QString& photoName)
{
    if (photoName.isEmpty())
        return {};
    const QString server = AttendancePhotoServerName(photoName);
    const QString local = IsBarePhotoName(photoName) ? AppPaths::localFileFor(photoName) : QString();
    if (!local.isEmpty() && api.DownloadFile(server, local) == 0)
        return local;
    PromptWindowApi::PromptMsg(owner,
                               QStringLiteral("照片文件") + server +
                                   QStringLiteral("读取失败，若需要查看，请再次点击本行！"),
                               48, QStringLiteral("提示"));
    return {};
}

}  // namespace hostra
