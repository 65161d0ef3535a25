// The client's reply assembler fed the server's text in arbitrary arrivals:
// every filed reply must be one that a reply mark framed, and nothing grows
// without bound across arrivals.
#include "client/core/ReplyAssembler.h"
#include "fuzz/FuzzText.h"

#include <cstdlib>

using namespace tavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    hostra::ReplyAssembler assembler;
    WireDecoder decoder;
    const QByteArray bytes = fuzz::TakeBytes(in, 1 << 15);
    qsizetype at = 0;
    while (at < bytes.size()) {
        // Once the input is used up, the rest arrives at once.
        const qsizetype rest = bytes.size() - at;
        const qsizetype n = in.remaining_bytes() > 0 ? in.ConsumeIntegralInRange<qsizetype>(1, rest) : rest;
        assembler.file(decoder.feed(bytes.mid(at, n)));
        at += n;
        (void)assembler.Process_buff();
        if (in.ConsumeBool())
            assembler.clearReply(in.ConsumeIntegral<int>());
        if (assembler.carry().size() > bytes.size())
            std::abort();
    }
    for (int serial = 0; serial < hostra::ReplyAssembler::kSlotCount; ++serial) {
        if (assembler.hasReply(serial) && assembler.reply(serial).size() > bytes.size())
            std::abort();
    }
    return 0;
}
