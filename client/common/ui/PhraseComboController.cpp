#include "client/common/ui/PhraseComboController.h"

#include "client/common/ui/LoadParaList.h"
#include "client/common/ui/RecordGridIo.h"
#include "client/common/ui/SaveUnconfirmed.h"
#include "client/common/ui/WindowHelpers.h"
#include "shared/ui/MessageSink.h"

#include <QComboBox>
#include <QKeyEvent>

namespace hostra {

PhraseComboController::PhraseComboController(QComboBox* combo, ProtocolApi& api, const QString& listName,
                                             const QString& database)
    : QObject(combo), m_combo(combo), m_api(api), m_listName(listName), m_database(database)
{
    if (!combo)
        return;
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->installEventFilter(this);
}

QComboBox* PhraseComboController::combo() const
{
    return m_combo.data();
}

void PhraseComboController::Load()
{
    if (!m_combo || m_combo->count() > 0)
        return;
    const bool read = load_ParaList(m_api, m_combo.data(), m_database, m_listName);
    // The reads let events run: the combo may be gone.
    if (!m_combo)
        return;
    m_read = read;
    m_combo->setCurrentIndex(-1);
    m_combo->setEditText(QString());
}

bool PhraseComboController::ReadAgain()
{
    if (m_read)
        return true;
    // The list saved is the list shown: one that could not be read is read
    // before the operator's change is made on it.
    const QPointer<QComboBox> combo(m_combo);
    const QString typed = combo->currentText();
    combo->clear();
    const bool read = load_ParaList(m_api, combo.data(), m_database, m_listName);
    if (!combo)
        return false;
    combo->setCurrentIndex(-1);
    combo->setEditText(typed);
    m_read = read;
    if (!read)
        tavo::ui::Messages().showMessage(kUnreadText, QStringLiteral("错误"), tavo::ui::MsgButtons::Ok,
                                         tavo::ui::MsgIcon::None, combo.data());
    return read && combo;
}

int PhraseComboController::IndexOf(const QString& phrase) const
{
    for (int i = 0; i < m_combo->count(); ++i) {
        if (m_combo->itemText(i) == phrase)
            return i;
    }
    return -1;
}

bool PhraseComboController::Save()
{
    if (!m_combo || m_combo->count() == 0)
        return true;
    const int code = SaveListRecord(m_api, *m_combo, m_database, m_listName);
    if (code == 0)
        return true;
    if (code == kWriteUnconfirmed) {
        // Whether the list went through is not known: the next key reads
        // the stored list before it changes anything, so a phrase that
        // landed is found listed and never stored again.
        m_read = false;
        TellSaveUnconfirmed(m_combo.data());
        return false;
    }
    // The list goes back to what is stored, so the same key tries again.
    tavo::ui::Messages().showMessage(kSaveFailedText, kSaveFailedTitle, tavo::ui::MsgButtons::Ok,
                                     tavo::ui::MsgIcon::None, m_combo.data());
    return false;
}

bool PhraseComboController::EnterPhrase()
{
    if (!m_combo)
        return false;
    const QString typed = m_combo->currentText();
    const QString phrase = typed.trimmed();
    if (phrase.isEmpty() || !ReadAgain() || !m_combo || IndexOf(phrase) >= 0)
        return false;
    // Adding the first entry would make it current; the typed text stays.
    m_combo->addItem(phrase);
    m_combo->setEditText(typed);
    const QPointer<QComboBox> combo(m_combo);
    if (!Save()) {
        if (combo) {
            combo->removeItem(IndexOf(phrase));
            combo->setEditText(typed);
        }
        return false;
    }
    if (combo)
        FocusNext(combo);
    return true;
}

void PhraseComboController::EscapePhrase()
{
    if (!m_combo)
        return;
    const QString phrase = m_combo->currentText().trimmed();
    if (!phrase.isEmpty() && (!ReadAgain() || !m_combo))
        return;
    const int index = phrase.isEmpty() ? -1 : IndexOf(phrase);
    if (index >= 0) {
        m_combo->removeItem(index);
        const bool saved = Save();
        if (!m_combo)
            return;
        if (!saved) {
            m_combo->insertItem(index, phrase);
            m_combo->setEditText(phrase);
            return;
        }
    }
    m_combo->setCurrentIndex(-1);
    m_combo->setEditText(QString());
}

bool PhraseComboController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_combo && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            EnterPhrase();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            EscapePhrase();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace hostra
