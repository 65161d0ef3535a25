/*
 * Turns the bytes of the configuration file into settings and writes the settings back. Loading
 * decodes the GBK bytes, brings every line end to CR LF and looks up each key in that text, so a
 * key that is absent or empty leaves its field as it was. Saving goes the other way: it starts
 * from the file's present text, replaces the known elements one after another and swaps the file
 * in whole. The numeric getters parse the stored text at each call, so they follow later changes
 * of the fields.
 */
#include "server/core/ServerConfig.h"

#include "shared/auth/LoginHash.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/text/WireCodec.h"

#include <QFile>
#include <QSaveFile>
#include <cmath>

namespace tavo {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

namespace Key {
const QString port = QStringLiteral("端口");
const QString userDatabase = QStringLiteral("用户库");
const QString makeBak = QStringLiteral("生成BAK");
const QString timeout = QStringLiteral("超时时限");
const QString indent = QStringLiteral("缩进");
const QString autoRun = QStringLiteral("自动运行");
const QString productId = QStringLiteral("特许标识");
const QString startLog = QStringLiteral("启动纪录");
}  // namespace Key

}  // namespace

ServerConfig::ServerConfig()
    : localport(QStringLiteral("6801")),
      User_Define_file(QStringLiteral("USER.RVL")),
      TimeOutCnt(QStringLiteral("3600")),
      Margin_step(QStringLiteral("2")),
      ProdID(kDefaultProductId.toString())
{
}

bool ServerConfig::ReadConfigText(const QString& fileName, QString& text)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // readAll() returns whatever it got before an error, so the error state is checked before the
    // text is handed out; on failure the caller's text stays untouched.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    text = ConfigTextOf(bytes);
    return true;
}

QString ServerConfig::ConfigTextOf(const QByteArray& bytes)
{
    // Line by line: CR LF, a lone CR and a lone LF each end a line.
    const QString decoded = DecodeGbk(bytes);
    // Bytes "a", CR, "b", LF, LF, "c" become "a", "b", an empty line and "c", each followed by CR
    // LF.
    QString text;
    text.reserve(decoded.size() + 64);
    qsizetype start = 0;
    const qsizetype n = decoded.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = decoded.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        text += QStringView(decoded).mid(start, i - start);
        text += kCrLf;
        // A CR LF pair is one line end; without this step its LF would add an empty line.
        if (c == QLatin1Char('\r') && i + 1 < n && decoded.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Only a last line without a line end is left here; a text that ends in one gains nothing.
    if (start < n) {
        text += QStringView(decoded).mid(start);
        text += kCrLf;
    }
    return text;
}

ConfigLoadResult ServerConfig::load()
{
    ConfigLoadResult result;
    if (cfgfile.isEmpty())
        return result;
    QString text;
    if (!ReadConfigText(cfgfile, text))
        return result;
    return loadText(text);
}

ConfigLoadResult ServerConfig::loadText(const QString& text)
{
    ConfigLoadResult result;
    result.fileRead = true;

    auto replaceText = [&](const QString& key, QString& field) {
        const QString value = GetTagValue(text, key);
        if (!value.isEmpty())
            field = value;
    };
    replaceText(Key::port, localport);
    replaceText(Key::userDatabase, User_Define_file);
    // A nonzero number switches this on, but a zero never switches it off again.
    if (Val(GetTagValue(text, Key::makeBak)) != 0)
        MakeBAK = true;
    replaceText(Key::timeout, TimeOutCnt);
    replaceText(Key::indent, Margin_step);
    const QString autoRunText = GetTagValue(text, Key::autoRun);
    if (!autoRunText.isEmpty()) {
        // The box takes 0, 1 or 2 (rounded as the number is assigned); anything
        // else keeps its default.
        const double v = std::nearbyint(Val(autoRunText));
        // Rounding comes first and takes ties to the even number: 2.5 gives 2 and is accepted, 2.6
        // gives 3 and is reported in badKeys.
        if (v >= 0 && v <= 2)
            startlisten = int(v);
        else
            result.badKeys.append(Key::autoRun);
    }
    replaceText(Key::productId, ProdID);
    if (Val(GetTagValue(text, Key::startLog)) != 0)
        startLog = true;
    return result;
}

bool ServerConfig::save() const
{
    if (cfgfile.isEmpty())
        return false;
    QString text;
    // A missing file starts from empty text, but an existing one that can't be read stops the
    // save, since its other elements would be lost.
    if (QFile::exists(cfgfile) && !ReadConfigText(cfgfile, text))
        return false;
    text = ServerTag::SetTagValue(text, Key::port, localport);
    text = ServerTag::SetTagValue(text, Key::userDatabase, User_Define_file);
    text = ServerTag::SetTagValue(text, Key::timeout, TimeOutCnt);
    text = ServerTag::SetTagValue(text, Key::makeBak, MakeBAK ? QStringLiteral(" 1") : QStringLiteral(" 0"));
    text = ServerTag::SetTagValue(text, Key::indent, Margin_step);
    text = ServerTag::SetTagValue(text, Key::autoRun, QString::number(startlisten, 16).toUpper());
    text = ServerTag::SetTagValue(text, Key::productId, ProdID);
    text += kCrLf;

    // Written whole to a temporary file and renamed over the old one, so a
    // failed save never leaves a cut configuration behind.
    QSaveFile file(cfgfile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short text waits in the buffer: a failure to flush it is not seen by
    // commit(), so flush first and never replace the file with a cut copy.
    const QByteArray bytes = EncodeWireText(text);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

int ServerConfig::portNumber() const
{
    const double v = std::nearbyint(Val(localport));
    // Checked after rounding, so 65535.4 still gives 65535, while 65535.5 becomes 65536 and yields
    // -1.
    if (v < 0 || v > 65535)
        return -1;
    return int(v);
}

int ServerConfig::timeoutSeconds() const
{
    const double v = Val(TimeOutCnt);
    if (v <= 0)
        return 0;
    // Capped before the cast, because converting a double beyond int's range is undefined;
    // fractions are cut off, so 59.9 gives 59.
    return v >= 2147483647.0 ? 2147483647 : int(v);
}

}  // namespace tavo
