// A phrase list in an editable combo box: the operator's stock phrases for
// one field, kept per operator on the server as one item of a phrase
// database (记录01, 记录02, … in list order, the form SaveListRecord writes).
//
// The controller filters the combo's keys: Enter adds the typed text,
// trimmed of blanks, unless it is empty or listed already, saves the list
// and moves the focus on; Esc removes the typed phrase when it is listed,
// saves the list, and empties the text in every case. A list that Esc has
// emptied is not saved, so its last phrase comes back at the next Load.
// Other keys are ordinary typing. A save that fails is told
// ("惯用语保存失败，请再试一次！") and the key undone, so pressing it again
// stores the change; a save the server did not answer and whose list could
// not be read back is told as unconfirmed (SaveUnconfirmedText), the key undone
// and the stored list read before the next key changes it. A list whose load got no answer is read again before
// Enter or Esc changes it; while it still cannot be read the key does
// nothing and the operator is told ("惯用语读取失败，请再试一次！").
#pragma once

#include "client/core/ProtocolApi.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QComboBox;

namespace hostra {

class PhraseComboController : public QObject {
    Q_OBJECT
public:
    static inline const QString kSaveFailedText = QStringLiteral("惯用语保存失败，请再试一次！");
    static inline const QString kSaveFailedTitle = QStringLiteral("意外错误");
    static inline const QString kUnreadText = QStringLiteral("惯用语读取失败，请再试一次！");

    // Installs itself on the combo, which owns it; the combo stops inserting
    // typed text itself. The procedures must outlive the combo.
    PhraseComboController(QComboBox* combo, ProtocolApi& api, const QString& listName, const QString& database);

    QComboBox* combo() const;
    const QString& listName() const { return m_listName; }
    const QString& database() const { return m_database; }

    // Fills a combo whose list is still empty from the stored list; the text
    // is left empty.
    void Load();

    // The two phrase keys. Enter returns whether a phrase was added.
    bool EnterPhrase();
    void EscapePhrase();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int IndexOf(const QString& phrase) const;
    // false when the list could not be stored (told).
    bool Save();
    // The stored list read again when its load got no answer; false (told)
    // while it still cannot be read.
    bool ReadAgain();

    QPointer<QComboBox> m_combo;
    ProtocolApi& m_api;
    QString m_listName;
    QString m_database;
    // Whether the combo's list is the stored one (its load was answered).
    bool m_read = true;
};

}  // namespace hostra
