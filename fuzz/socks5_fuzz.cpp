// The SOCKS5 replies and the proxy address readers on any bytes and text.
#include "client/core/Socks5Handshake.h"
#include "fuzz/FuzzText.h"

#include <cstdlib>

using namespace tavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QByteArray reply = fuzz::TakeBytes(in, 64);
    const bool method = hostra::Socks5MethodAccepted(reply);
    // The explicit length 2 keeps the zero byte, at which the literal would otherwise end. Longer
    // replies must be refused.
    if (method != (reply == QByteArray("\x05\x00", 2)))
        std::abort();
    const bool connect = hostra::Socks5ConnectAccepted(reply);
    // Only the second byte decides; the size test keeps at(1) in range.
    if (connect != (reply.size() >= 2 && reply.at(1) == 0))
        std::abort();

    const QString address = fuzz::RestText(in);
    // Gives 0 to 5, so positions on both sides of 1 to 4 are tried.
    const int n = int(size % 6);
    (void)hostra::GetIpByte(n, address);
    if (hostra::IsNumericAddress(address)) {
        const quint32 ip = hostra::NumericIpv4(address);
        for (int i = 1; i <= 4; ++i) {
            if (((ip >> (8 * (4 - i))) & 0xff) != hostra::GetIpByte(i, address))
                std::abort();
        }
    }
    return 0;
}
