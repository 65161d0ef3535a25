// Identity of the PC a program runs on: the machine number sent with every
// login (so that an operator can be bound to given PCs) and the local address
// shown to the operator and written into login log texts.
//
// The number is computed by a pure function from two sources, the network
// adapter's address and a volume serial; the system sources are separate so
// tests can feed fixed values.
#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringView>

namespace tavo {

// A + B formatted with at least eight digits ("00000000" when both sources are
// empty), where A = the last seven characters of the trimmed adapter address
// read as hexadecimal, and B = the last seven characters of the serial's signed
// decimal text read as hexadecimal too (the decimal digits count as hex digits;
// a text starting with "-" reads as 0). Existing bindings of operators to
// machines rely on exactly this arithmetic.
QString MachineNumberOf(QStringView adapterAddress, qint32 volumeSerial);

// One network interface as the adapter source sees it.
struct AdapterInfo {
    bool loopback = false;
    QString hardwareAddress;  // as QNetworkInterface gives it: "02:FC:00:00:00:01"
};

// Twelve (or more) upper-case hex digits of the first non-loopback adapter
// with a hardware address that is not all zeros, or "".
QString PickAdapterAddress(const QList<AdapterInfo>& adapters);

// The dotted text of the first non-loopback IPv4 address; else of the first
// IPv4 address (a loopback one); else "". The host name is not resolved, since
// Debian maps it to 127.0.1.1.
QString PickLocalAddress(const QList<QHostAddress>& addresses);

// System sources.
QString GetAdapterAddress();  // from QNetworkInterface
// The root file system's id (statvfs f_fsid folded to 32 bits); when that is
// unavailable or zero, the first eight hex digits of the machine-id file;
// 0 when neither can be read.
qint32 GetVolumeSerial(const QString& rootPath = QStringLiteral("/"),
                       const QString& machineIdPath = QStringLiteral("/etc/machine-id"));
QString GetMachineNumber();  // MachineNumberOf(GetAdapterAddress(), GetVolumeSerial())
QString GetLocalIP();        // PickLocalAddress over the addresses of the interfaces that are up

}  // namespace tavo
