// The window's plain rules: trace sizes, trace files, the
// outline, and the picture button's and status list's states.
#include "server/store/PathResolver.h"
#include "server/ui/ChannelLogFile.h"
#include "server/ui/PictureButton.h"
#include "server/ui/StatusList.h"
#include "server/ui/TraceRules.h"
#include "server/ui/WindowOutline.h"
#include "shared/text/TimeStamp.h"
#include "shared/text/WireCodec.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tavo {
namespace {

// ---- traces ----

TEST(TraceRules, InboundAppendsBelowTheLimitAndStartsOverAtIt)
{
    QString trace(kTraceLimit - 1, QLatin1Char('a'));
    AddInboundTrace(trace, QStringLiteral("bb"));
    EXPECT_EQ(trace.size(), kTraceLimit + 1);  // still appended
    EXPECT_TRUE(trace.endsWith(QStringLiteral("abb")));
    AddInboundTrace(trace, QStringLiteral("next"));
    EXPECT_EQ(trace, QStringLiteral("next"));
}

TEST(TraceRules, OutboundKeepsTheNewestCharactersUpToTheLimit)
{
    QString trace;
    for (int i = 0; i < 5000; ++i)
        AddOutboundTrace(trace, QStringLiteral("%1;").arg(i, 4, 10, QLatin1Char('0')));
    EXPECT_EQ(trace.size(), kTraceLimit);
    EXPECT_TRUE(trace.endsWith(QStringLiteral("4998;4999;")));
    AddOutboundTrace(trace, QString(kTraceLimit + 10, QLatin1Char('z')));
    EXPECT_EQ(trace, QString(kTraceLimit, QLatin1Char('z')));
}

TEST(TraceRules, HexBlockReplacesOnlyWhenBothWouldPassTheLimit)
{
    QString trace(kTraceLimit - 4, QLatin1Char('0'));
    AddHexBlockTrace(trace, QStringLiteral("ABCD"));
    EXPECT_EQ(trace.size(), kTraceLimit);
    AddHexBlockTrace(trace, QStringLiteral("EF"));
    EXPECT_EQ(trace, QStringLiteral("EF"));
}

TEST(TraceRules, LogLineIsTheStampABlankAndTheText)
{
    SetTimeStampSource([] { return QDateTime(QDate(2024, 12, 13), QTime(9, 5, 7, 340)); });
    EXPECT_EQ(LogLine(QStringLiteral("通道0收到数据")), QStringLiteral("09:05:07.34 通道0收到数据"));
    SetTimeStampSource({});
}

// ---- trace files ----

TEST(ChannelLogFile, NamesTheChannelsFolderAndTheDay)
{
    EXPECT_EQ(ChannelLogName(5, QDateTime(QDate(2024, 12, 13), QTime(23, 59))), QStringLiteral("LOG.REC\\05\\241213.log"));
    EXPECT_EQ(ChannelLogName(19, QDateTime(QDate(2025, 1, 1), QTime(0, 0))), QStringLiteral("LOG.REC\\19\\250101.log"));
}

TEST(ChannelLogFile, CreatesFoldersAppendsGbkLinesAndStartsANewFileEachDay)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const PathResolver resolver(dir.path());
    const QDateTime evening(QDate(2024, 12, 13), QTime(23, 59, 59));
    const QDateTime midnight(QDate(2024, 12, 14), QTime(0, 0, 1));
    EXPECT_TRUE(AppendChannelLog(resolver, 5, evening, QStringLiteral("23:59:59.00 开始执行命令")));
    EXPECT_TRUE(AppendChannelLog(resolver, 5, evening, QStringLiteral("23:59:59.50 命令完成")));
    EXPECT_TRUE(AppendChannelLog(resolver, 5, midnight, QStringLiteral("00:00:01.00 应答")));

    QFile first(dir.filePath(QStringLiteral("LOG.REC/05/241213.log")));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), EncodeWireText(u"23:59:59.00 开始执行命令\r\n23:59:59.50 命令完成\r\n"));
    QFile second(dir.filePath(QStringLiteral("LOG.REC/05/241214.log")));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), EncodeWireText(u"00:00:01.00 应答\r\n"));
}

TEST(ChannelLogFile, UsesAnExistingFolderInAnyLetterCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("log.rec/05")));
    EXPECT_TRUE(AppendChannelLog(PathResolver(dir.path()), 5, QDateTime(QDate(2024, 12, 13), QTime(8, 0)),
                                 QStringLiteral("x")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("log.rec/05/241213.log"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("LOG.REC"))));
}

TEST(ChannelLogFile, NeverWritesOutsideTheWorkingFolder)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("work")));
    const QString work = dir.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QFile::link(outside.path(), QDir(work).filePath(QStringLiteral("LOG.REC"))));
    EXPECT_FALSE(AppendChannelLog(PathResolver(work), 3, QDateTime(QDate(2024, 12, 13), QTime(8, 0)),
                                  QStringLiteral("x")));
    EXPECT_TRUE(QDir(outside.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// ---- outline ----

TEST(WindowOutline, FollowsTheTabControlWithItsNotchesAndBevels)
{
    // Tab control at (5, 7), 600 x 400, in a window 430 pixels high:
    // x0 = 7, y0 = 430 - 400 - 3 + 7 = 34, x1 = 607, y1 = 435.
    const QPolygon outline = WindowOutline(QRect(5, 7, 600, 400), 430);
    const QPolygon expected({{20, 34},
                             {17, 37},
                             {17, 54},
                             {10, 54},
                             {7, 57},
                             {7, 435},
                             {597, 435},
                             {597, 415},
                             {607, 415},
                             {607, 37},
                             {604, 34},
                             {20, 34}});
    EXPECT_EQ(outline, expected);
}

TEST(WindowOutline, CutsTheTopLeftAndBottomRightNotchesOut)
{
    const QPolygon outline = WindowOutline(QRect(0, 0, 300, 200), 203);  // x0 = 2, y0 = 0
    const QRegion region(outline, Qt::OddEvenFill);
    EXPECT_TRUE(region.contains(QPoint(150, 100)));
    EXPECT_FALSE(region.contains(QPoint(5, 5)));      // top-left notch
    EXPECT_TRUE(region.contains(QPoint(5, 30)));      // below it
    EXPECT_FALSE(region.contains(QPoint(295, 195)));  // bottom-right notch
    EXPECT_TRUE(region.contains(QPoint(3, 199)));     // square bottom-left corner
    EXPECT_FALSE(region.contains(QPoint(301, 1)));    // top-right bevel
}

// ---- widgets ----

TEST(StatusList, KeepsTheNewest501LinesAndShowsTheLatest)
{
    StatusList list;
    for (int i = 1; i <= 502; ++i)
        list.addLine(QString::number(i));
    EXPECT_EQ(list.count(), 501);
    EXPECT_EQ(list.lines().first(), QStringLiteral("2"));
    EXPECT_EQ(list.lines().last(), QStringLiteral("502"));
    EXPECT_EQ(list.latest(), QStringLiteral("502"));
}

TEST(PictureButton, HoverSetsTheTagPressShowsPressedReleaseClearsBoth)
{
    PictureButton button;
    QPixmap normal(10, 10), hover(10, 10), pressed(10, 10);
    button.setPictures(normal, hover, pressed);
    button.resize(10, 10);
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });

    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &move);
    EXPECT_EQ(button.tag(), QStringLiteral("1"));
    EXPECT_EQ(button.showing(), PictureButton::Showing::Hover);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&button, &press);
    EXPECT_EQ(button.showing(), PictureButton::Showing::Pressed);

    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&button, &release);
    EXPECT_EQ(button.tag(), QString());
    EXPECT_EQ(button.showing(), PictureButton::Showing::Normal);
    EXPECT_EQ(clicks, 1);

    QApplication::sendEvent(&button, &move);
    button.clearHover();  // the mouse went on to the tab control
    EXPECT_EQ(button.tag(), QString());
    EXPECT_EQ(button.showing(), PictureButton::Showing::Normal);
}

}  // namespace
}  // namespace tavo
