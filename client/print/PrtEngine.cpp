/*
 * Holds the print engine's shared state and writes its line buffer to a file in the work
 * directory. WritePrtLine collects lines in memory and FlushPrtLines appends them to the file, so
 * ClearPrtTempFiles must run before a new job to empty it and reset the error flag. Write errors
 * are not returned but kept in BufferWriteFailed. The remaining functions read tags and numbers
 * from format text and turn numbers and texts into a form that fits on one buffer line.
 */
#include "client/print/PrtEngine.h"

#include "client/core/AppPaths.h"
#include "shared/text/FileBytes.h"
#include "shared/text/TextUtil.h"
#include "shared/text/WireCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace hostra {

namespace {

void FlushPrtLines()
{
    PrtEngineState& st = PrtEngine();
    QByteArray bytes;
    for (int i = 0; i < st.LineCount; ++i) {
        bytes += tavo::EncodeWireText(st.LineStore.at(i));
        bytes += "\r\n";
    }
    // Reset before the file is opened, so lines that cannot be written are dropped, not retried.
    // The strings stay in LineStore, whose slots WritePrtLine reuses.
    st.LineCount = 0;
    const int fd = OpenPrtBufferFile(O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0) {
        st.BufferWriteFailed = true;
        return;
    }
    const bool ok = tavo::WriteAllBytes(fd, bytes);
    if (::close(fd) != 0 || !ok)
        st.BufferWriteFailed = true;
}

QString TrimmedNumber(QString s)
{
    if (s == QLatin1String("-0"))
        return QStringLiteral("0");
    return s;
}

}  // namespace

PrtEngineState& PrtEngine()
{
    static PrtEngineState state;
    return state;
}

// The caller must close the descriptor. O_NOFOLLOW makes the open fail when the buffer path itself
// is a symbolic link, and mode 0600 applies just when the file is created.
int OpenPrtBufferFile(int flags)
{
    const QByteArray path = QFile::encodeName(PrtBufferPath());
    int fd;
    do {
        fd = ::open(path.constData(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void ClearPrtTempFiles()
{
    PrtEngineState& st = PrtEngine();
    const QDir dir(GetPrtWorkDir());
    // One pass over the matches: a file that cannot be deleted stays behind
    // instead of being searched for again and again.
    const QStringList matches = dir.entryList({QStringLiteral("_$$_*.TMP")},
                                              QDir::Files | QDir::System | QDir::Hidden);
    for (const QString& name : matches)
        QFile::remove(dir.filePath(name));

    st.BufferWriteFailed = false;
    // Creates the buffer file or cuts it to zero length; the flushes that follow append.
    const int fd = OpenPrtBufferFile(O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0 || ::close(fd) != 0)
        st.BufferWriteFailed = true;
}

// A negative argument keeps the current margin: (-1, 2, -1, -1) changes the right one alone.
void SetPrtMargins(float left, float right, float top, float bottom)
{
    PrtEngineState& st = PrtEngine();
    if (left >= 0)
        st.MarginLeft = left;
    if (right >= 0)
        st.MarginRight = right;
    if (top >= 0)
        st.MarginTop = top;
    if (bottom >= 0)
        st.MarginBottom = bottom;
}

void SetPrtFont(const QString& fontName, float fontSize, bool bold, float extra)
{
    PrtEngineState& st = PrtEngine();
    st.DefaultFontName = fontName;
    st.DefaultFontSize = fontSize;
    st.DefaultFontBold = bold;
    st.DefaultFontExtra = extra;
}

void WritePrtLine(const QString& line)
{
    PrtEngineState& st = PrtEngine();
    // This text is a command: it is not stored, and writes out what is held at once.
    if (line != QLatin1String("#bufferfresh")) {
        if (st.LineStore.size() <= st.LineCount)
            st.LineStore.append(line);
        else
            st.LineStore[st.LineCount] = line;
        ++st.LineCount;
        // The flush comes with the line that takes the count past kPrtMaxHeldLines, and that line
        // is written too.
        if (st.LineCount <= kPrtMaxHeldLines)
            return;
    }
    FlushPrtLines();
}

QString GetPrtWorkDir()
{
    QString dir = AppPaths::workDir();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString PrtBufferPath()
{
    return GetPrtWorkDir() + PrtEngine().BufferFile;
}

float ParsePrtNumber(const QString& text)
{
    QString s = text;
    // A decimal comma counts as a point, so "1,5" is read as "1.5".
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    const float v = float(tavo::Val(s));
    return std::isfinite(v) ? v : 0.0f;
}

QString GetPrtTag(const QString& text, const QString& tag)
{
    return GetPrtTagDef(text, tag, QString());
}

QString GetPrtTagDef(const QString& text, const QString& tag, const QString& def)
{
    if (text.isEmpty() || text.size() >= 128000)
        return def;
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
    const qsizetype p = text.indexOf(open);
    if (p < 0)
        return def;
    // The closing tag is searched from the start, not from the opening one.
    const qsizetype q = text.indexOf(close);
    // A closing tag ahead of the opening one therefore yields the default, even if a proper pair
    // follows.
    if (q <= p)
        return def;
    const qsizetype from = p + open.size();
    // An empty pair such as <a></a> has from and q both at 3 and returns an empty text, not the
    // default.
    return q >= from ? text.mid(from, q - from) : def;
}

void YieldPrtTime()
{
    QElapsedTimer& last = PrtEngine().LastYield;
    // The first call finds the timer invalid and processes events; later ones do so when over 300
    // ms have passed since the last round ended.
    if (last.isValid() && last.elapsed() <= 300)
        return;
    QCoreApplication::processEvents();
    last.start();
}

QString FormatPrtSingle(float value)
{
    // Seven digits hide the float's binary remainder: 0.1f gives "0.1", not 0.100000001490116.
    return TrimmedNumber(QString::number(double(value), 'g', 7));
}

QString FormatPrtDouble(double value)
{
    return TrimmedNumber(QString::number(value, 'g', 15));
}

QString PrtOneLine(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
        case u'\r':
            // CR LF is one break and becomes one space, so "a\r\nb" gives "a b".
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += QLatin1Char(' ');
            break;
        case u'\n':
        case u'\v':
        case u'\f':
        case u'\x85':
        case u'\x2028':
        case u'\x2029':
            out += QLatin1Char(' ');
            break;
        default:
            out += QChar(c);
        }
    }
    return out;
}

}  // namespace hostra
