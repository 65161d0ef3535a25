// The preview window: shows one page of the job at a time and is the print
// engine's host (loaded hidden by every job, unloaded by the next).
// Control names follow the window's design: Prv, ePag, zVal, hBar, vBar,
// Cmd_0 to Cmd_8 and Cmd_10 (the toolbar), aPag, tPag, zPag, imgtest, Img.
// Every key reaches the window's key handler first and then the control
// that has the focus.
#pragma once

#include "client/print/PrtSurface.h"

#include <QDialog>
#include <QImage>
#include <QMap>

class QComboBox;
class QKeyEvent;
class QLabel;
class QScrollBar;
class QToolButton;

namespace hostra {

// The page picture: shows the page image of the last redraw and nothing else,
// so it is drawn anew only when the engine redraws.
class PrtCanvas : public QWidget {
public:
    explicit PrtCanvas(QWidget* parent);
    const QImage& page() const { return m_page; }
    void setPage(const QImage& page);
    void clearPage();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_page;
};

// A hidden holder of a picture (imgtest, Img).
class PrtPictureBox : public QWidget {
public:
    explicit PrtPictureBox(QWidget* parent) : QWidget(parent) { hide(); }
    QImage picture;
};

class PrtPrev : public QDialog {
    Q_OBJECT
public:
    // The loaded window, or nullptr.
    static PrtPrev* loaded();
    // Loads the window hidden when it is not loaded.
    static PrtPrev& load();
    static void unload();

    PrtCanvas* Prv() const { return m_prv; }
    QComboBox* ePag() const { return m_ePag; }
    QComboBox* zVal() const { return m_zVal; }
    QScrollBar* hBar() const { return m_hBar; }
    QScrollBar* vBar() const { return m_vBar; }
    // The toolbar button of that index; nullptr for 9 and any other index.
    QToolButton* Cmd(int index) const { return m_cmd.value(index, nullptr); }
    QLabel* aPag() const { return m_aPag; }
    QLabel* tPag() const { return m_tPag; }
    QLabel* zPag() const { return m_zPag; }
    PrtPictureBox* imgtest() const { return m_imgtest; }
    PrtPictureBox* Img() const { return m_img; }

    // The page picture's drawing state, kept from one redraw to the next.
    PrtDrawState& drawState() { return m_drawState; }

    // Twips of the window and pixels.
    double twipsToPx(double twips) const;
    double pxToTwips(double px) const;

    // The page picture's displayed size in twips, as ShowPrvPage set it.
    double prvWidthTwips() const { return m_prvWidthTw; }
    double prvHeightTwips() const { return m_prvHeightTw; }
    void setPrvSizeTwips(double width, double height);

    // Places the page picture for the scroll positions.
    void placePrv();

    // The toolbar's click handler and the window's one operation: 0 redraws,
    // 1 and 2 zoom in and out, 3 shows the print dialog modally, 4 the printer
    // set-up, 5 to 8 the first, previous, next and last page, 10 closes.
    void Cmd_Click(int index);

    // The key table, by the key codes of the platform the window was designed
    // for (Escape 27, Enter 13, Page Up 33, ..., keypad + 107 and - 109).
    void Form_KeyDown(int keyCode);
    // The key code of a key event, 0 for a key the table does not know.
    static int KeyCodeOf(const QKeyEvent& event);

    ~PrtPrev() override;

public slots:
    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PrtPrev();
    void Form_Load();
    void Form_Resize();
    // Selects the next (step 1) or previous (step -1) entry when there is one,
    // then redraws.
    void step(QComboBox* list, int step);
    void select(QComboBox* list, int index);
    // Control geometry in twips of the window.
    void setGeometryTwips(QWidget* w, double left, double top, double width, double height);
    double heightTwips(const QWidget* w) const;
    double widthTwips(const QWidget* w) const;

    PrtCanvas* m_prv;
    QComboBox* m_ePag;
    QComboBox* m_zVal;
    QScrollBar* m_hBar;
    QScrollBar* m_vBar;
    QToolButton* m_cmd0;
    QMap<int, QToolButton*> m_cmd;
    QWidget* m_bBar;
    QWidget* m_sBar;
    QLabel* m_aPag;
    QLabel* m_tPag;
    QLabel* m_zPag;
    PrtPictureBox* m_imgtest;
    PrtPictureBox* m_img;
    PrtDrawState m_drawState;
    double m_prvWidthTw = 0;
    double m_prvHeightTw = 0;
};

}  // namespace hostra
