// A row of picture buttons, each above its caption, as the windows lay out
// their commands: one column per button, the button and its caption centred
// in it.
#pragma once

#include "client/widgets/CaptionLabel.h"
#include "client/widgets/ImageButton.h"

#include <QGridLayout>
#include <QIcon>
#include <QString>
#include <QStyle>
#include <initializer_list>
#include <utility>

namespace hostra {

struct PictureButtonSpec {
    QString name;  // the button's objectName
    QIcon icon;
    QString toolTip;  // the button's
    QString caption;
    QString captionName;  // the caption's objectName
    QString captionToolTip;
    // A click on the caption clicks the button (while it is enabled). Off
    // for a window that runs the caption's clicks itself.
    bool captionClicksButton = true;
};

// The button and its caption, for std::tie.
using PictureButton = std::pair<ImageButton*, CaptionLabel*>;

// One line of a window's table of buttons: where the button and its caption
// go, and what they show (the icon from the owner's style).
struct PictureButtonEntry {
    ImageButton*& button;
    CaptionLabel*& caption;
    const char* name;
    QStyle::StandardPixmap icon;
    QString toolTip;
    QString text;
    const char* captionName;
};

class PictureButtonRow : public QGridLayout {
public:
    PictureButtonRow() = default;

    // Adds the button and its caption, children of owner, as the next column.
    PictureButton add(QWidget* owner, const PictureButtonSpec& spec);
    // Adds the table's buttons in order. captionTips gives each caption its
    // button's tip; captionsClickButtons as in PictureButtonSpec.
    void add(QWidget* owner, std::initializer_list<PictureButtonEntry> entries, bool captionTips = false,
             bool captionsClickButtons = true);

private:
    int m_buttons = 0;
};

}  // namespace hostra
