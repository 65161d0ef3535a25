#include "client/core/ProtocolApi.h"

#include "client/core/ClientLink.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {
ProtocolApi* g_protocol = nullptr;
}

ProtocolApi& Protocol()
{
    return g_protocol ? *g_protocol : Serv();
}

void SetProtocol(ProtocolApi* api)
{
    g_protocol = api;
}

CompareWrite ReadCompareReply(const QString& reply, const QString& key)
{
    namespace protocol = tavo::protocol;
    // The record's value comes first, in its tags, before the block.
    const auto valueBefore = [&](qsizetype block) {
        return block > 0 ? tavo::GetTagValueUnlimited(reply.left(block), key) : QString();
    };
    if (const qsizetype block = reply.indexOf(protocol::kSuccessMark); block >= 0) {
        const QString message = tavo::TrimBlanks(tavo::GetTagValue(reply.mid(block), protocol::kSuccess));
        if (message == protocol::compare::kWritten)
            return {CompareOutcome::Written, valueBefore(block)};
        return {CompareOutcome::NotCompared, valueBefore(block)};
    }
    if (const qsizetype block = reply.indexOf(protocol::kErrorMark); block >= 0) {
        const QString message = tavo::TrimBlanks(tavo::GetTagValue(reply.mid(block), protocol::kError));
        if (message == protocol::compare::kChanged)
            return {CompareOutcome::Changed, valueBefore(block)};
        if (message == protocol::compare::kNoDatabase)
            return {CompareOutcome::NoDatabase, {}};
    }
    return {};
}

}  // namespace hostra
