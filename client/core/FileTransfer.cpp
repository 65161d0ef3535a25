// DownloadFile and UploadFile: whole files as hexadecimal text (文件内容),
// with their byte count (文件长度) and byte sum (文件校验和, upper-case hex).
#include "client/core/ServApi.h"

#include "client/core/ReplyFrame.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <limits>

namespace hostra {

namespace {

namespace cmd = tavo::protocol::cmd;
namespace arg = tavo::protocol::arg;
using tavo::CloseTag;
using tavo::OpenTag;

constexpr qint64 kBlockBytes = 8192;
constexpr qint64 kMaxByteSum = std::numeric_limits<qint32>::max();
const char kHexDigits[] = "0123456789ABCDEF";

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

QString SumText(qint64 sum)
{
    return QString::number(sum, 16).toUpper();
}

}  // namespace

int ServApi::DownloadFile(const QString& serverName, const QString& localName)
{
    const QString reply = Send(RequestBuilder(cmd::kDownload).arg(arg::kFileName, serverName));
    // The whole reply is read, whatever its length: files of up to 2 MB travel.
    const QString content = tavo::GetTagValueUnlimited(reply, arg::kFileContent);
    const QString length = tavo::GetTagValueUnlimited(reply, arg::kFileLength);
    const QString checksum = tavo::GetTagValueUnlimited(reply, arg::kFileSum);
    // An empty content is an empty file only when the reply says so in full.
    if (content.isEmpty() && !(reply.contains(OpenTag(arg::kFileContent) + CloseTag(arg::kFileContent)) &&
                               length == QStringLiteral("0") && checksum == QStringLiteral("0")))
        return -1;

    const qsizetype n = content.size() / 2;
    QByteArray bytes(n, Qt::Uninitialized);
    qint64 sum = 0;
    const QChar* digits = content.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const int high = HexValue(digits[2 * i]);
        const int low = HexValue(digits[2 * i + 1]);
        if (high < 0 || low < 0)
            return -1;
        const int byte = high * 16 + low;
        bytes[i] = char(byte);
        sum += byte;
    }
    if (qint64(tavo::Val(length)) != n || sum > kMaxByteSum || checksum != SumText(sum))
        return -1;

    // Written beside the target and renamed over it: a failed write keeps the old file.
    QSaveFile file(localName);
    // Flushed before commit(), which does not see a failed flush of a short file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return -1;
    }
    if (!file.commit())
        return -1;
    return 0;
}

int ServApi::UploadFile(const QString& localName, const QString& serverName)
{
    const QFileInfo info(localName);
    if (!info.exists() || !info.isFile())
        return 1;
    RequestBuilder head(cmd::kUpload);
    head.arg(arg::kFileName, serverName);
    if (head.refused())
        return -1;
    QFile file(localName);
    if (!file.open(QIODevice::ReadOnly))
        return -1;

    const qint64 size = file.size();
    QString request = head.text();
    request.reserve(request.size() + 2 * size + 128);
    request += OpenTag(arg::kFileContent);
    qint64 sum = 0;
    qint64 total = 0;
    QString digits(2 * kBlockBytes, Qt::Uninitialized);
    for (;;) {
        const QByteArray block = file.read(kBlockBytes);
        if (block.isEmpty())
            break;
        QChar* out = digits.data();
        for (const char c : block) {
            const auto byte = quint8(c);
            *out++ = QLatin1Char(kHexDigits[byte >> 4]);
            *out++ = QLatin1Char(kHexDigits[byte & 0x0F]);
            sum += byte;
        }
        request += QStringView(digits).left(2 * block.size());
        total += block.size();
    }
    const bool readAll = file.error() == QFileDevice::NoError && total == size;
    file.close();
    if (!readAll || sum > kMaxByteSum)
        return -1;
    const QString crlf = QStringLiteral("\r\n");
    request += CloseTag(arg::kFileContent) + crlf + OpenTag(arg::kFileLength) + QString::number(total) +
               CloseTag(arg::kFileLength) + crlf + OpenTag(arg::kFileSum) + SumText(sum) + CloseTag(arg::kFileSum) + crlf;

    dropRecordBuffer();
    // Judged by the verdict block ending the reply, not by a mark anywhere in it.
    return VerdictOf(m_channel.SendCommand(request)).success() ? 0 : -1;
}

}  // namespace hostra
