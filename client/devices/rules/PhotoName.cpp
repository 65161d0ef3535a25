#include "client/devices/rules/PhotoName.h"

#include "client/core/ClockService.h"

namespace hostra {

bool IsNoPhoto(const QString& name)
{
    return name.isEmpty() || name == kNoPhoto;
}

QString ClockPhotoName(const ClockService& clock)
{
    return clock.now().toString(QStringLiteral("yyMMddHHmmss")) + QStringLiteral(".JPG");
}

}  // namespace hostra
