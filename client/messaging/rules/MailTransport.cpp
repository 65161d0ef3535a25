/*
 * Chooses how mail leaves the client and resolves the paths this needs from the settings.
 * Configured relative names are resolved against different folders: the outbox against the export
 * folder, the password file against the configuration's folder.
 */
#include "client/messaging/rules/MailTransport.h"

#include "client/core/AppPaths.h"
#include "client/messaging/rules/OutboxTransport.h"
#include "client/messaging/rules/SmtpTransport.h"

#include <QDir>
#include <QFileInfo>

namespace hostra {

QString OutboxFolder(const MailSettings& settings)
{
    // A relative name lies in the export folder, like the default.
    const QDir exports(AppPaths::exportDir());
    return exports.filePath(settings.outbox.isEmpty() ? QStringLiteral("发件箱") : settings.outbox);
}

QString PasswordFilePath(const MailSettings& settings)
{
    const QString name = settings.passwordFile;
    // An empty name stays empty instead of becoming the folder itself; ReadMailPassword returns
    // nothing for it.
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return name;
    const QString config = AppPaths::configFileInUse();
    // Without a configuration file in use, the working directory is the base.
    const QDir base = config.isEmpty() ? QDir::current() : QFileInfo(config).absoluteDir();
    return base.filePath(name);
}

std::unique_ptr<MailTransport> MakeMailTransport(const MailSettings& settings)
{
    if (settings.usesRelay())
        return std::make_unique<SmtpTransport>(settings);
    return std::make_unique<OutboxTransport>(OutboxFolder(settings), settings.sender);
}

}  // namespace hostra
