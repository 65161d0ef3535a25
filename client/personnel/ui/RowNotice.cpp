/*
 * Sends one notice to the channel it names, so that row editors can carry their messages as data
 * and let the caller act on a single kind of answer.
 */
#include "client/personnel/ui/RowNotice.h"

#include "client/common/ui/PromptWindowApi.h"

#include <QWidget>

namespace hostra {

tavo::ui::MsgAnswer ShowRowNotice(QWidget* owner, const RowNotice& notice)
{
    // The text alone decides: a notice with just a title shows nothing and answers Ok.
    if (!notice.isSet())
        return tavo::ui::MsgAnswer::Ok;
    switch (notice.channel) {
    case NoticeChannel::Balloon:
        PromptWindowApi::PromptMsg(owner, notice.text, notice.seconds, notice.title);
        break;
    case NoticeChannel::Alert:
        PromptWindowApi::PopupMsg(owner, QStringLiteral("103"), notice.text, QString::number(notice.seconds),
                                  notice.title);
        break;
    case NoticeChannel::MessageBox:
        return tavo::ui::Messages().showMessage(notice.text, notice.title, notice.buttons, tavo::ui::MsgIcon::None,
                                                owner);
    }
    return tavo::ui::MsgAnswer::Ok;
}

}  // namespace hostra
