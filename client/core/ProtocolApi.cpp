/*
 * Holds the process-wide binding that Protocol() resolves on each call, and turns the reply to a
 * conditional write into a CompareWrite. VerdictOf finds the closing block, and LeadingElement
 * takes the record's value from what precedes it.
 */
#include "client/core/ProtocolApi.h"

#include "client/core/ClientLink.h"
#include "client/core/ReplyFrame.h"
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
    const ReplyVerdict verdict = VerdictOf(reply);
    // The record's value comes first, in its tags, before the block.
    const auto valueBefore = [&] {
        QString value;
        // The text is cut at the block so the element search cannot run into it; value stays empty
        // if the key's element does not lead.
        if (verdict.at > 0)
            LeadingElement(reply.left(verdict.at), key, &value);
        return value;
    };
    if (verdict.success()) {
        if (verdict.message == protocol::compare::kWritten)
            return {CompareOutcome::Written, valueBefore()};
        return {CompareOutcome::NotCompared, valueBefore()};
    }
    if (verdict.error()) {
        if (verdict.message == protocol::compare::kChanged)
            return {CompareOutcome::Changed, valueBefore()};
        if (verdict.message == protocol::compare::kNoDatabase)
            return {CompareOutcome::NoDatabase, {}};
    }
    // Reached without a verdict block or with an unlisted error; the defaults mean Failed.
    return {};
}

}  // namespace hostra
