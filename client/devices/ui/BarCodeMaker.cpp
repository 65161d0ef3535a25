/*
 * Turns text put into an edit field into a Code 39 picture. Each change of the field runs
 * BarCode_Change, which shows the image in the label, copies it to the clipboard, saves it as a
 * BMP when a tag names a file, and then empties the field for the next code.
 */
#include "client/devices/ui/BarCodeMaker.h"

#include "client/common/ui/KeptWindows.h"
#include "client/core/AppPaths.h"
#include "client/devices/ui/Code39Image.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>

namespace hostra {

namespace {

BarCodeMaker* g_installed = nullptr;

// The picture's place inside the window.
constexpr int kInset = 4;

}  // namespace

BarCodeMaker::BarCodeMaker(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("BarCodeMaker"));
    setWindowTitle(kCaption);
    BarCode = new QLineEdit(this);
    BarCode->setObjectName(QStringLiteral("BarCode"));
    BarCode->setGeometry(kInset, kInset, 200, BarCode->sizeHint().height());
    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->move(kInset, BarCode->geometry().bottom() + kInset);
    Picture1->setStyleSheet(QStringLiteral("background: white"));
    connect(BarCode, &QLineEdit::textChanged, this, &BarCodeMaker::BarCode_Change);
}

QString BarCodeMaker::BitmapPath(const QString& tag)
{
    // An empty tag gives an empty path, which BarCode_Change takes as "do not save".
    return tag.isEmpty() ? QString() : AppPaths::localFileFor(tag);
}

void BarCodeMaker::BarCode_Change()
{
    const QString text = BarCode->text();
    // The clear() at the end fires textChanged again; this return ends that second call and keeps
    // the picture on view.
    if (text.isEmpty())
        return;
    const QImage image = Code39Image(text);
    // Text that yields no image leaves the previous picture, clipboard and file untouched, but the
    // field is still cleared.
    if (!image.isNull()) {
        Picture1->setPixmap(QPixmap::fromImage(image));
        Picture1->resize(image.size());
        // A 300-pixel image beside the 200-pixel field gives a width of 300 + 8 = 308.
        // QRect::bottom() is the last row inside the rectangle, hence the + 1.
        resize(qMax(BarCode->width(), image.width()) + 2 * kInset, Picture1->geometry().bottom() + 1 + kInset);
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setImage(image);
        const QString path = BitmapPath(m_tag);
        if (!path.isEmpty())
            image.save(path, "BMP");
    }
    BarCode->clear();
}

BarCodeMaker& BarCodes()
{
    if (g_installed)
        return *g_installed;
    // Made once; unloaded when the operator leaves, with the last picture.
    static QPointer<BarCodeMaker> program;
    // QPointer turns null when the window is deleted, so the next call builds a new one instead of
    // using a dead pointer.
    if (!program) {
        program = new BarCodeMaker;
        UnloadWhenOperatorLeaves(program);
    }
    return *program;
}

void SetBarCodes(BarCodeMaker* maker)
{
    // The maker is not owned: install nullptr before destroying it.
    g_installed = maker;
}

}  // namespace hostra
