/*
 * Uploads a file and, when the answer leaves the result open, downloads the stored file and
 * compares its bytes before sending again. UploadSettled drives the two tries and asks
 * UploadStands after an unclear one; UploadStands paces its reads by the timing that record writes
 * settle with.
 */
#include "client/common/rules/SettledUpload.h"

#include "client/common/rules/SettledWrite.h"
#include "client/core/AppPaths.h"
#include "client/core/EventPump.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

namespace hostra {

namespace {

QByteArray Bytes(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

}  // namespace

bool UploadStands(ProtocolApi& api, const QString& localName, const QString& serverName)
{
    QFile local(localName);
    if (!local.open(QIODevice::ReadOnly))
        return false;
    const QByteArray mine = local.readAll();
    local.close();
    const SettleTiming& timing = WriteSettleTiming();
    for (int read = 0; read < std::max(1, timing.reads); ++read) {
        // The condition stays false, so this is a plain pause of pauseMs between two reads.
        if (read > 0 && timing.pauseMs > 0)
            WaitUntil([] { return false; }, timing.pauseMs);
        // A private file of this read only, removed with it.
        QTemporaryFile copy(QDir(AppPaths::workDir()).filePath(QStringLiteral("XXXXXX.upload")));
        if (!copy.open())
            return false;
        copy.close();
        // The first download that succeeds decides, equal or not; only a failed one is tried
        // again.
        if (api.DownloadFile(serverName, copy.fileName()) == 0)
            return Bytes(copy.fileName()) == mine;
    }
    return false;
}

bool UploadSettled(ProtocolApi& api, const QString& localName, const QString& serverName,
                   const std::function<void()>& beforeSecondTry)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0 && beforeSecondTry)
            beforeSecondTry();
        const int code = api.UploadFile(localName, serverName);
        if (code == 0)
            return true;
        if (code == 1)
            return false;  // no local file: nothing was sent
        // The second send is read back as well, so a lost answer there can still end as true.
        if (UploadStands(api, localName, serverName))
            return true;
    }
    return false;
}

}  // namespace hostra
