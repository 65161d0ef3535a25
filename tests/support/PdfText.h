// The text of a PDF a test printed, read back with pdftotext (poppler-utils)
// in its layout mode; "" (and a failure) when the tool cannot be run.
#pragma once

#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

inline QString PdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "pdftotext cannot be run (poppler-utils missing?)";
        return QString();
    }
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << pdf.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}
