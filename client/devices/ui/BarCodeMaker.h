// The barcode image maker: a caller sets the window's tag to a bitmap file's
// name (or leaves it empty) and writes the text to encode into BarCode; the
// Code 39 picture then lies in Picture1 and on the clipboard, and, with a
// tag, in the file: the tag's base name in the work folder, as a Windows
// bitmap. BarCode is emptied after each picture, so the same text makes a
// picture again. Nothing is told: a text that cannot be encoded makes no
// picture, and a file that cannot be written is not written.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace hostra {

class BarCodeMaker : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("BarCodeMaker");

    explicit BarCodeMaker(QWidget* parent = nullptr);

    QLineEdit* BarCode = nullptr;
    QLabel* Picture1 = nullptr;

    // The bitmap file's name; "" for none.
    void setTag(const QString& tag) { m_tag = tag; }
    const QString& tag() const { return m_tag; }
    // Where a tag's file is written; "" when the tag names no usable file.
    static QString BitmapPath(const QString& tag);

private slots:
    void BarCode_Change();

private:
    QString m_tag;
};

// The program's barcode image maker, made on first use, unless one was set.
BarCodeMaker& BarCodes();
// Installs a maker (not owned); nullptr restores the program's.
void SetBarCodes(BarCodeMaker* maker);

}  // namespace hostra
