/*
 * Switches a combo box and the box around it between hidden and shown, and loads the format names
 * when first needed. press() reads the box's hidden flag as its whole state, so hiding it by
 * hide() makes the next press show it again rather than print.
 */
#include "client/personnel/ui/PrintFormatChooser.h"

#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"

#include <QComboBox>
#include <QPointer>
#include <QWidget>

namespace hostra {

PrintFormatChooser::PrintFormatChooser(ProtocolApi& api, QWidget* box, QComboBox* list)
    : m_api(api), m_box(box), m_list(list)
{
}

QString PrintFormatChooser::Database()
{
    return ParaTexts().Text(QStringLiteral("XtgsLj")) + kDatabaseFile;
}

QString PrintFormatChooser::chosen() const
{
    return m_list->currentText();
}

void PrintFormatChooser::fill()
{
    const QString database = Database();
    // The list can be destroyed during a read, so the names are gathered apart and added together
    // at the end.
    const QPointer<QComboBox> alive(m_list);
    QStringList names;
    for (int n = 1; n <= kFormatItems; ++n) {
        const QString name = m_api.GetItemName(database, n);
        if (!alive)
            return;
        // The first empty name marks the end of the items.
        if (name.isEmpty())
            break;
        if (name != QStringLiteral("纸张") && name != QStringLiteral("库说明"))
            names.append(name);
    }
    m_list->addItems(names);
    if (m_list->count() > 0)
        m_list->setCurrentIndex(0);
}

bool PrintFormatChooser::shown() const
{
    return !m_box->isHidden();
}

void PrintFormatChooser::hide()
{
    m_list->hide();
    m_box->hide();
}

bool PrintFormatChooser::press()
{
    if (m_box->isHidden()) {
        if (m_list->count() == 0)
            fill();
        m_list->show();
        m_box->show();
        return false;
    }
    hide();
    return true;
}

}  // namespace hostra
