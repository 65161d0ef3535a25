#include "server/store/SafeFileWriter.h"

#include "shared/text/TextUtil.h"
#include "shared/text/WireCodec.h"

#include <QRandomGenerator>

namespace tavo {

namespace {

QString UniqueName(const QString& folder, const char* suffix)
{
    return folder + QStringLiteral("/.tavo-") + QString::number(QRandomGenerator::global()->generate64(), 36)
        + QLatin1String(suffix);
}

}  // namespace

QString SafeFileWriter::MakeBakName(const QString& database)
{
    const QString name = TrimSpaces(database);
    if (name.isEmpty())
        return {};
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        const QChar c = name.at(i);
        if (c == QLatin1Char('.'))
            return name.left(i + 1) + QStringLiteral("BAK");
        if (c == QLatin1Char('\\') || c == QLatin1Char('/'))
            break;
    }
    return name + QStringLiteral(".BAK");
}

bool SafeFileWriter::makeBak(const ResolvedPath& target, const FileStat& current, int mode)
{
    const QString folder = target.folder();
    const QString bak = m_resolver.resolveInFolder(folder, MakeBakName(target.fileName()));
    if (bak.isEmpty())
        return false;
    if (bak == target.path)  // a database named like its own backup
        return true;
    // A hard link keeps the exact previous bytes and mode at no cost; where
    // links are not possible, a synced copy does the same.
    QString held = UniqueName(folder, ".bak");
    if (!m_fs.linkFile(target.path, held)) {
        QByteArray bytes;
        if (!m_fs.readFile(target.path, bytes))
            return false;
        held = m_fs.writeTempFile(folder, bytes, mode >= 0 ? mode : int(current.mode));
        if (held.isEmpty())
            return false;
    } else if (mode >= 0 && uint(mode) != current.mode && !m_fs.setMode(held, uint(mode))) {
        m_fs.removeFile(held);
        return false;
    }
    const bool renamed = m_fs.renameFile(held, bak);
    // rename() leaves both names when the .BAK is already a link of the same
    // file (a retry after a failed write): the spare name must go either way.
    m_fs.removeFile(held);
    return renamed;
}

bool SafeFileWriter::write(const ResolvedPath& target, const QString& text, bool keepBak, bool privateFile)
{
    return write(target, EncodeWireText(text), keepBak, privateFile);
}

bool SafeFileWriter::write(const ResolvedPath& target, const QByteArray& bytes, bool keepBak, bool privateFile)
{
    const FileStat current = m_fs.stat(target.path);
    const int mode = privateFile ? 0600 : current.isFile ? int(current.mode) : -1;
    const QString folder = target.folder();
    const QString temp = m_fs.writeTempFile(folder, bytes, mode);
    if (temp.isEmpty())
        return false;
    if ((keepBak && current.isFile && !makeBak(target, current, mode)) || !m_fs.renameFile(temp, target.path)) {
        m_fs.removeFile(temp);
        return false;
    }
    m_fs.syncDir(folder);
    return true;
}

}  // namespace tavo
