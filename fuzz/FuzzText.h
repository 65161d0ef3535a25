// Turning fuzz bytes into the texts the parsers take. Bytes are read as GBK,
// as the programs read files and the wire, so CJK tags and values, undefined
// codes and lone lead bytes all occur.
#pragma once

#include "shared/text/WireCodec.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

// A broken promise: names the condition and its line, then stops the run so
// the fuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                              \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (false)

namespace tavo::fuzz {

inline QByteArray TakeBytes(FuzzedDataProvider& in, size_t max)
{
    const std::string s = in.ConsumeRandomLengthString(max);
    return QByteArray(s.data(), qsizetype(s.size()));
}

inline QByteArray RestBytes(FuzzedDataProvider& in)
{
    const std::string s = in.ConsumeRemainingBytesAsString();
    return QByteArray(s.data(), qsizetype(s.size()));
}

inline QString TakeText(FuzzedDataProvider& in, size_t max) { return DecodeGbk(TakeBytes(in, max)); }
inline QString RestText(FuzzedDataProvider& in) { return DecodeGbk(RestBytes(in)); }

}  // namespace tavo::fuzz
