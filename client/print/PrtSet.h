// The print dialog. Unloading it, however it happens, sets PrtStopFlag, which
// stops a print run at its next page mark.
// Control names: tBar (the progress bar's frame), pBar (the growing bar).
#pragma once

#include <QDialog>

class QFrame;

namespace hostra {

class PrtSet : public QDialog {
    Q_OBJECT
public:
    static PrtSet* loaded();
    static PrtSet& load();
    static void unload();

    QFrame* tBar() const { return m_tBar; }
    QFrame* pBar() const { return m_pBar; }

    ~PrtSet() override;

public slots:
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    PrtSet();

    QFrame* m_tBar;
    QFrame* m_pBar;
};

}  // namespace hostra
