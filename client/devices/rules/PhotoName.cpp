/*
 * Makes photo names from the clock and judges names by their text alone, without looking for a
 * file.
 */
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

// The mark "Nul" passes this test, so IsNoPhoto has to be asked separately.
bool IsBarePhotoName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QStringLiteral(".."));
}

}  // namespace hostra
