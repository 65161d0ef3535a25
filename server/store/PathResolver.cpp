/*
 * Walks a requested name one component at a time from the root, asking the disk at each step which
 * real entry it means. SplitName() checks the text and yields the components, matchEntry() finds
 * the spelling in the current folder, and resolve() carries the path reached so far into the next
 * step. A symbolic link replaces that path by its target, once isInside() accepts it. The only
 * state is the root set at construction, so each call looks at the disk afresh.
 */
#include "server/store/PathResolver.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

namespace tavo {

namespace {

// Empty on any failure, including a path with a missing component, so a dangling link gives an
// empty result too.
QString realPathOf(const QString& path)
{
    char buf[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), buf))
        return {};
    return QFile::decodeName(buf);
}

}  // namespace

QString ResolvedPath::folder() const
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // For "/a" the last slash is at 0 and the folder is "/", not an empty string.
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString ResolvedPath::fileName() const
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

PathResolver::PathResolver(const QString& workDir)
{
    m_root = realPathOf(workDir);
    if (m_root.isEmpty())
        m_root = QDir::cleanPath(QDir(workDir).absolutePath());
}

bool PathResolver::isInside(const QString& absolutePath) const
{
    if (m_root == QLatin1String("/"))
        return absolutePath.startsWith(QLatin1Char('/'));
    // The character after the root must be a slash: with root "/data", "/database/x" has the same
    // start but "b" at index 5. The equality test comes first, so at() stays within the string.
    return absolutePath == m_root
        || (absolutePath.startsWith(m_root) && absolutePath.at(m_root.size()) == QLatin1Char('/'));
}

QStringList PathResolver::SplitName(const QString& name)
{
    if (name.isEmpty() || name.front() == QLatin1Char('\\') || name.front() == QLatin1Char('/'))
        return {};
    QStringList parts;
    QString part;
    auto take = [&]() -> bool {
        if (part == QLatin1String(".."))
            return false;
        // Empty and "." components vanish: "a\\.\b" gives a, b. A name of only such parts gives an
        // empty list, which resolve() refuses.
        if (!part.isEmpty() && part != QLatin1String("."))
            parts.append(part);
        part.clear();
        return true;
    };
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || u == u':')
            return {};
        if (u == u'\\' || u == u'/') {
            if (!take())
                return {};
        } else {
            part.append(c);
        }
    }
    if (!take())
        return {};
    return parts;
}

QString PathResolver::matchEntry(const QString& folder, const QString& component, bool* isLink,
                                 FileStat* found) const
{
    struct ::stat sb;
    const auto take = [&] {
        if (isLink)
            *isLink = S_ISLNK(sb.st_mode);
        if (found)
            *found = S_ISLNK(sb.st_mode) ? FileStat() : ToFileStat(sb);
    };
    // An exact spelling wins over other cases and saves reading the folder.
    if (::lstat(QFile::encodeName(folder + QLatin1Char('/') + component).constData(), &sb) == 0) {
        take();
        return component;
    }
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return {};
    // Several spellings may exist side by side; take the smallest so the
    // choice does not depend on the directory's order.
    QString best;
    while (const dirent* e = ::readdir(dir)) {
        const QString entry = QFile::decodeName(e->d_name);
        if (entry == QLatin1String(".") || entry == QLatin1String(".."))
            continue;
        // The order is by character code, capitals first: of "User.RVL" and "USER.RVL" the second
        // is taken, as "S" sorts before "s".
        if (entry.compare(component, Qt::CaseInsensitive) == 0 && (best.isEmpty() || entry < best))
            best = entry;
    }
    ::closedir(dir);
    if (best.isEmpty())
        return best;
    if (::lstat(QFile::encodeName(folder + QLatin1Char('/') + best).constData(), &sb) == 0)
        take();
    else if (isLink)
        *isLink = false;
    return best;
}

ResolvedPath PathResolver::resolve(const QString& name) const
{
    ResolvedPath r;
    const QStringList parts = SplitName(name);
    if (parts.isEmpty())
        return r;
    QString cur = m_root;
    int missing = 0;
    for (const QString& part : parts) {
        bool isLink = false;
        // Reset for each component, so the figures left at the end belong to the last one, not to
        // a folder above it.
        r.stat = FileStat();
        // Below a missing component nothing is looked up: if only a exists, "a\b\c" ends with
        // missing == 2.
        const QString entry = missing ? QString() : matchEntry(cur, part, &isLink, &r.stat);
        if (entry.isEmpty()) {
            ++missing;
            cur += QLatin1Char('/') + part;
            continue;
        }
        const QString next = cur + QLatin1Char('/') + entry;
        if (isLink) {
            // A link must lead somewhere real inside the working folder; a
            // dangling one could make a write land outside.
            const QString real = realPathOf(next);
            if (real.isEmpty() || !isInside(real))
                return ResolvedPath();
            cur = real;
            r.viaLink = true;
        } else {
            cur = next;
        }
    }
    r.ok = true;
    r.path = cur;
    r.missing = missing;
    r.exists = missing == 0;
    return r;
}

QString PathResolver::resolveInFolder(const QString& folder, const QString& fileName) const
{
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..")
        || fileName.contains(QLatin1Char('/')) || !isInside(folder))
        return {};
    const QString entry = matchEntry(folder, fileName);
    // An unmatched name is returned as given, so the result need not exist.
    return folder + QLatin1Char('/') + (entry.isEmpty() ? fileName : entry);
}

}  // namespace tavo
