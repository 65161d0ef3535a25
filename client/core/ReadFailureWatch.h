// The protocol procedures passed on unchanged, noting whether any read made
// through them got no answer (ReadOutcome::Failed). A caller that hands the
// procedures to a rule reading many records it does not judge itself (a
// report's room board, a fill of many rows) learns afterwards whether what
// came back is whole. A record or list the server says is not there is an
// answer, not a failure.
#pragma once

#include "client/core/ForwardingApi.h"

namespace hostra {

class ReadFailureWatch final : public ForwardingApi {
public:
    using ForwardingApi::ForwardingApi;

    // A read since the watch began (or since reset) got no answer.
    bool failed() const { return m_failed; }
    void reset() { m_failed = false; }

private:
    void readDone() override
    {
        if (inner().LastRead() == ReadOutcome::Failed)
            m_failed = true;
    }

    bool m_failed = false;
};

}  // namespace hostra
