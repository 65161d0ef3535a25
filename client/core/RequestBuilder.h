// Builds a request: "<命令>" word "</命令>" CR LF, then one "<tag>value</tag>"
// CR LF per argument. Values are not escaped, so an argument holding a
// protocol marker or its own closing tag would cut or forge a request: such a
// request is refused, and its sender returns kRefusedRequestReply without
// sending a byte.
#pragma once

#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"

#include <QString>

namespace hostra {

// Put together here, not by tavo::ErrorLine, whose own constants may not be
// initialised yet when this is.
inline const QString kRefusedRequestReply = tavo::OpenTag(tavo::protocol::kError) +
                                            QStringLiteral("请求含有协议标记，未发送") +
                                            tavo::CloseTag(tavo::protocol::kError) + QStringLiteral("\r\n");

// True when the text holds a marker of the request framing: <命令>, </命令>,
// <命令流水号>, </命令流水号>, <CmdID: or </CmdID:.
bool HoldsProtocolMarker(const QString& text);

class RequestBuilder {
public:
    explicit RequestBuilder(const QString& word);

    RequestBuilder& arg(const QString& tag, const QString& value);
    // A text placed as it stands (a complete element such as a query
    // condition); refused only for protocol markers.
    RequestBuilder& raw(const QString& text);

    bool refused() const { return m_refused; }
    const QString& text() const { return m_text; }

private:
    QString m_text;
    bool m_refused = false;
};

}  // namespace hostra
