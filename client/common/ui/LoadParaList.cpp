/*
 * Fills list and combo boxes from a stored category and reports whether the read was answered,
 * which an empty box alone cannot tell. The load_ParaList overloads all end in LoadInto; those
 * without a ProtocolApi pass Protocol(). ReadParaListAgain builds on them for a window that must
 * have the list before it goes on.
 */
#include "client/common/ui/LoadParaList.h"

#include "client/common/rules/CategoryRules.h"
#include "shared/ui/MessageSink.h"

#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <QWidget>

namespace hostra {

namespace {

// Either box kind: both take their entries by addItems.
template <class Box>
bool LoadInto(ProtocolApi& api, Box* list, const QString& database, const QString& category)
{
    // No box, or one already filled, counts as answered and costs no read.
    if (!list || list->count() > 0)
        return true;
    const QPointer<Box> kept(list);
    bool answered = false;
    const QStringList entries = ParaListEntries(api, database, category, &answered);
    // The read lets events run: the list may be gone.
    if (kept)
        kept->addItems(entries);
    return answered;
}

}  // namespace

bool load_ParaList(ProtocolApi& api, QComboBox* list, const QString& database, const QString& category)
{
    return LoadInto(api, list, database, category);
}

bool load_ParaList(ProtocolApi& api, QListWidget* list, const QString& database, const QString& category)
{
    return LoadInto(api, list, database, category);
}

bool load_ParaList(QComboBox* list, const QString& database, const QString& category)
{
    return load_ParaList(Protocol(), list, database, category);
}

bool load_ParaList(QListWidget* list, const QString& database, const QString& category)
{
    return load_ParaList(Protocol(), list, database, category);
}

bool ReadParaListAgain(ProtocolApi& api, QComboBox* list, const QString& database, const QString& category,
                       bool& read, const QString& unreadMessage, QWidget* owner,
                       const std::function<void(bool)>& busy)
{
    if (read)
        return true;
    // The owner must not be null: a null one looks like a deleted window and gives false.
    const QPointer<QWidget> alive(owner);
    if (busy)
        busy(true);
    const bool answered = load_ParaList(api, list, database, category);
    // The read lets events run: the window, and `read` with it, may be gone.
    if (!alive)
        return false;
    // Called only once the window is known to live, and before the message, so the window is not
    // marked busy while that is up.
    if (busy)
        busy(false);
    // Stored before the message is shown; nothing touches it afterwards.
    read = answered;
    if (!answered) {
        tavo::ui::Messages().showMessage(unreadMessage, QStringLiteral("错误"), tavo::ui::MsgButtons::Ok,
                                         tavo::ui::MsgIcon::None, owner);
        return false;
    }
    // Also moves a list that was already filled to its first entry.
    if (list->count() > 0)
        list->setCurrentIndex(0);
    return true;
}

}  // namespace hostra
