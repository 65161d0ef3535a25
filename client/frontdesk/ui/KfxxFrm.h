// The room guest list "客房详细信息": the guests staying in one room (the
// room number in Tag), one row per guest block of the room's stay record,
// read afresh at every activation. A double click on a guest with a folio
// number opens the charges window on it.
#pragma once

#include <QWidget>

namespace hostra {

class FlexGrid;
class ProtocolApi;

class KfxxFrm : public QWidget {
    Q_OBJECT
public:
    KfxxFrm(ProtocolApi& api, QWidget* owner = nullptr);
    explicit KfxxFrm(QWidget* owner = nullptr);

    FlexGrid* KrxxQd() const { return m_krxxQd; }
    QString Tag() const { return m_tag; }
    void SetTag(const QString& room) { m_tag = room; }

public slots:
    void Form_Load();
    // Reloads the list of the room in Tag; hides when there is nothing to show.
    void Form_Activate();
    void KrxxQd_DblClick();

protected:
    bool event(QEvent* event) override;

private:
    ProtocolApi& m_api;
    FlexGrid* m_krxxQd = nullptr;
    QString m_tag;
    // A reload runs: the activation its message box causes starts none.
    bool m_loading = false;
};

}  // namespace hostra
