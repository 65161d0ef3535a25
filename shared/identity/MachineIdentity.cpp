/*
 * Derives a PC's machine number and picks the local address to show. The Get functions collect
 * values from the system and hand them to the pure functions, which do the choosing and the
 * arithmetic. Where several adapters or addresses qualify, the first in the list wins, so the
 * order in which the system lists its interfaces affects the result.
 */
#include "shared/identity/MachineIdentity.h"

#include <QFile>
#include <QNetworkInterface>

#include <sys/statvfs.h>

namespace tavo {

namespace {

// Leading hexadecimal digits of the text, up to the first other character;
// 0 when it does not start with one. At most seven digits come in, so the
// value stays below 2^28.
qint64 LeadingHex(QStringView text)
{
    qint64 value = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else
            break;
        value = value * 16 + digit;
    }
    return value;
}

QStringView LastSeven(QStringView text)
{
    // Seven hex digits fill 28 bits, which gives LeadingHex its bound.
    return text.size() > 7 ? text.last(7) : text;
}

}  // namespace

QString MachineNumberOf(QStringView adapterAddress, qint32 volumeSerial)
{
    // Address "02FC00000001" gives 1 and serial 12 is read as hex 12, that is 18, so the result is
    // "00000019". A minus sign counts only while it is within the last seven characters: -123456
    // reads as 0, but -1234567 reads as hex 1234567.
    const qint64 a = LeadingHex(LastSeven(adapterAddress.trimmed()));
    const QString serialText = QString::number(volumeSerial);
    const qint64 b = LeadingHex(LastSeven(serialText));
    return QStringLiteral("%1").arg(a + b, 8, 10, QLatin1Char('0'));
}

QString PickAdapterAddress(const QList<AdapterInfo>& adapters)
{
    for (const AdapterInfo& adapter : adapters) {
        if (adapter.loopback)
            continue;
        QString hex = adapter.hardwareAddress;
        hex.remove(QLatin1Char(':'));
        hex = hex.trimmed().toUpper();
        // An address made up of zeros alone identifies no adapter, so the search goes on.
        if (!hex.isEmpty() && hex.count(QLatin1Char('0')) != hex.size())
            return hex;
    }
    return {};
}

QString PickLocalAddress(const QList<QHostAddress>& addresses)
{
    QString loopback;
    for (const QHostAddress& address : addresses) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        if (!address.isLoopback())
            return address.toString();
        // Remembered only as a fallback, since a later address may still be a non-loopback one.
        if (loopback.isEmpty())
            loopback = address.toString();
    }
    return loopback;
}

QString GetAdapterAddress()
{
    QList<AdapterInfo> adapters;
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        // Interfaces that are down are included, unlike in GetLocalIP, so the number does not
        // depend on a link being up.
        adapters.append({nic.flags().testFlag(QNetworkInterface::IsLoopBack),
                         nic.hardwareAddress()});
    }
    return PickAdapterAddress(adapters);
}

qint32 GetVolumeSerial(const QString& rootPath, const QString& machineIdPath)
{
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(rootPath).constData(), &info) == 0) {
        const quint64 fsid = info.f_fsid;
        // XOR of the two halves: 0x0000000100000003 folds to 3 ^ 1 = 2. Equal halves fold to 0,
        // which counts as no id and leads on to the file.
        const auto folded = static_cast<quint32>(fsid ^ (fsid >> 32));
        if (folded != 0)
            return static_cast<qint32>(folded);
    }
    QFile file(machineIdPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = file.read(8).trimmed();
    bool ok = false;
    // Eight hex digits fill exactly 32 bits, so the signed result may be negative: "ffffffff"
    // becomes -1.
    const quint32 id = head.toUInt(&ok, 16);
    return ok ? static_cast<qint32>(id) : 0;
}

QString GetMachineNumber()
{
    return MachineNumberOf(GetAdapterAddress(), GetVolumeSerial());
}

QString GetLocalIP()
{
    QList<QHostAddress> addresses;
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        if (!nic.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry& entry : nic.addressEntries())
            addresses.append(entry.ip());
    }
    return PickLocalAddress(addresses);
}

}  // namespace tavo
