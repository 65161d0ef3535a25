/*
 * Creates each button and its caption as children of the owner, in rows 0 and 1 of one grid
 * column; the table form makes a spec of each entry and hands it to the single-button form.
 */
#include "client/widgets/PictureButtonRow.h"

#include <QWidget>

namespace hostra {

PictureButton PictureButtonRow::add(QWidget* owner, const PictureButtonSpec& spec)
{
    auto* button = new ImageButton(spec.icon, spec.toolTip, owner);
    button->setObjectName(spec.name);
    auto* caption = new CaptionLabel(spec.caption, spec.captionClicksButton ? button : nullptr, owner);
    caption->setObjectName(spec.captionName);
    if (!spec.captionToolTip.isEmpty())
        caption->setToolTip(spec.captionToolTip);
    // The count is also the next free column: the third pair goes into column 2, and the count
    // rises only after both are placed.
    addWidget(button, 0, m_buttons, Qt::AlignHCenter);
    addWidget(caption, 1, m_buttons, Qt::AlignHCenter);
    ++m_buttons;
    return {button, caption};
}

void PictureButtonRow::add(QWidget* owner, std::initializer_list<PictureButtonEntry> entries, bool captionTips,
                           bool captionsClickButtons)
{
    for (const PictureButtonEntry& entry : entries) {
        // The entry is const, yet assigning through its reference members sets the caller's own
        // pointers. The owner must not be null, since its style supplies the icon.
        std::tie(entry.button, entry.caption) =
            add(owner, {.name = QString::fromLatin1(entry.name),
                        .icon = owner->style()->standardIcon(entry.icon),
                        .toolTip = entry.toolTip,
                        .caption = entry.text,
                        .captionName = QString::fromLatin1(entry.captionName),
                        .captionToolTip = captionTips ? entry.toolTip : QString(),
                        .captionClicksButton = captionsClickButtons});
    }
}

}  // namespace hostra
