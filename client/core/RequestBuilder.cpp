#include "client/core/RequestBuilder.h"

#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <array>

namespace hostra {

bool HoldsProtocolMarker(const QString& text)
{
    using tavo::protocol::kCommandTag;
    using tavo::protocol::kSerialTag;
    static const std::array<QString, 4> markers = {
        tavo::OpenTag(kCommandTag),
        tavo::CloseTag(kCommandTag),
        tavo::OpenTag(kSerialTag),
        tavo::CloseTag(kSerialTag),
    };
    if (!text.contains(QLatin1Char('<')))
        return false;
    for (const QString& marker : markers) {
        if (text.contains(marker))
            return true;
    }
    return tavo::HoldsFrameMark(text);
}

RequestBuilder::RequestBuilder(const QString& word)
{
    m_refused = HoldsProtocolMarker(word);
    m_text = tavo::OpenTag(tavo::protocol::kCommandTag) + word + tavo::CloseTag(tavo::protocol::kCommandTag) +
             QStringLiteral("\r\n");
}

RequestBuilder& RequestBuilder::arg(const QString& tag, const QString& value)
{
    const QString closing = tavo::CloseTag(tag);
    if (HoldsProtocolMarker(value) || value.contains(closing))
        m_refused = true;
    m_text += tavo::OpenTag(tag) + value + closing + QStringLiteral("\r\n");
    return *this;
}

RequestBuilder& RequestBuilder::raw(const QString& text)
{
    if (HoldsProtocolMarker(text))
        m_refused = true;
    m_text += text;
    return *this;
}

}  // namespace hostra
