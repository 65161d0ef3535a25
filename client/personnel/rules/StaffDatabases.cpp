/*
 * Builds the four database names from the parameter texts; the current and the history databases
 * share one folder text and differ in the file text alone.
 */
#include "client/personnel/rules/StaffDatabases.h"

#include "client/core/ParameterSet.h"

namespace hostra {

namespace {

QString Joined(const char* file)
{
    return ParaTexts().Text(QStringLiteral("YgxxPath")) + ParaTexts().Text(QString::fromLatin1(file));
}

}  // namespace

QString StaffDatabases::Detail()
{
    return Joined("Ygxx");
}

QString StaffDatabases::Summary()
{
    return Joined("YgJmxx");
}

QString StaffDatabases::DetailHistory()
{
    return Joined("YgxxLs");
}

QString StaffDatabases::SummaryHistory()
{
    return Joined("YgJmxxLs");
}

}  // namespace hostra
