/*
 * Builds each path from one base that depends on whether a test root is set: a standard user
 * folder without it, a subfolder of the root with it. The work folder is the parent of the per-run
 * folder and of the files named by record data, so those calls all pass through workDir(), which
 * creates the folder when it is missing. The configuration path in use is only remembered here;
 * configPath() neither reads nor sets it.
 */
#include "client/core/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>

namespace hostra {

namespace {

QString& TestRoot()
{
    static QString root;
    return root;
}

QString& ConfigInUse()
{
    static QString path;
    return path;
}

QString EnsurePrivateDir(const QString& path)
{
    // mkpath also succeeds for a folder that exists, so each call can repeat it; the owner-only
    // permissions are applied again each time.
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QDir::cleanPath(path);
}

}  // namespace

QString AppPaths::configPath(const QString& commandLinePath)
{
    if (!commandLinePath.isEmpty())
        return commandLinePath;
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/Hotel.Cfg");
    // With a test root set, a Hotel.Cfg beside the program is passed over, so tests do not pick it
    // up.
    if (TestRoot().isEmpty() && QFile::exists(beside))
        return beside;
    const QString base = TestRoot().isEmpty()
                             ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                   QStringLiteral("/Hostra")
                             : TestRoot() + QStringLiteral("/config");
    return base + QStringLiteral("/Hotel.Cfg");
}

void AppPaths::setConfigFileInUse(const QString& path)
{
    ConfigInUse() = path;
}

QString AppPaths::configFileInUse()
{
    return ConfigInUse();
}

QString AppPaths::workDir()
{
    const QString base = TestRoot().isEmpty()
                             ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                             : TestRoot() + QStringLiteral("/work");
    return EnsurePrivateDir(base);
}

QString AppPaths::runTempDir()
{
    // The process number keeps clients running at the same time in separate folders.
    static const QString run = QStringLiteral("run-%1").arg(QCoreApplication::applicationPid());
    return EnsurePrivateDir(workDir() + QLatin1Char('/') + run);
}

QString AppPaths::localFileFor(const QString& name)
{
    // lastIndexOf gives -1 when a separator is absent, so a plain name is kept whole from position
    // 0. For "a\b/c.txt" the later separator is at 3, and "c.txt" remains.
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
    const QString base = name.mid(cut + 1);
    if (base.isEmpty() || base == QStringLiteral(".") || base == QStringLiteral(".."))
        return QString();
    return workDir() + QLatin1Char('/') + base;
}

QString AppPaths::freshLocalFileFor(const QString& name)
{
    const QString local = localFileFor(name);
    if (local.isEmpty())
        return QString();
    const QFileInfo info(local);
    // exists() follows links and is false for a link whose target is gone; isSymLink() catches
    // that case, so nothing is written through the link.
    if (!info.exists() && !info.isSymLink())
        return local;
    // open() replaces the X's and creates the file. With auto-removal off it outlasts this object,
    // and the caller has to delete it.
    QTemporaryFile fresh(QDir(workDir()).filePath(QStringLiteral("XXXXXX-") + info.fileName()));
    fresh.setAutoRemove(false);
    return fresh.open() ? fresh.fileName() : QString();
}

void AppPaths::clearRunTempDir()
{
    QDir(runTempDir()).removeRecursively();
}

QString AppPaths::exportDir()
{
    QString dir = TestRoot().isEmpty()
                      ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                      : TestRoot() + QStringLiteral("/documents");
    if (dir.isEmpty())
        dir = QDir::homePath();
    QDir().mkpath(dir);
    return QDir::cleanPath(dir);
}

void AppPaths::setRootForTests(const QString& root)
{
    TestRoot() = root;
}

}  // namespace hostra
