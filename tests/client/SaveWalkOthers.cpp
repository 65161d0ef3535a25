// The room board and the call accounting in the walk over every window that
// saves.
#include "tests/client/SaveWalk.h"

#include "client/devices/ui/AutoCam.h"
#include "client/frontdesk/rules/RoomBoardModel.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/RoomStatusRules.h"
#include "client/telephony/rules/ExtensionRules.h"
#include "client/telephony/ui/Accntfrm.h"
#include "client/widgets/FlexGrid.h"
#include "tests/support/FakeCaptureBackend.h"
#include "tests/support/GridTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

namespace hostra::test::walk {

namespace {

// The pictures under the server's folder.
QStringList ServerPictures(DeskWalk& desk)
{
    // The paths come back in the order the directory walk meets them, so callers compare them as a
    // set and don't rely on positions. A file that matches both patterns is still visited once,
    // which keeps the count in the picture check right.
    QStringList found;
    QDirIterator it(desk.serverDir, {QStringLiteral("*.jpg"), QStringLiteral("*.JPG")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next());
    return found;
}

// The program's camera, a device of the tests'.
void SeedCamera(DeskWalk& desk)
{
    // Static because SetCam gets a bare pointer: the camera has to outlive this call and stay
    // alive through the window's opening and the save.
    static std::unique_ptr<AutoCam> camera;
    // On a second call the new camera is built first, then the assignment destroys the old one, so
    // SetCam has to follow with the new pointer.
    camera = std::make_unique<AutoCam>(std::make_unique<FakeCaptureBackend>());
    SetCam(camera.get());
    // The pictures there before the save, one path to a line; the check after the save splits the
    // text again to leave them out.
    Chosen("pictures") = ServerPictures(desk).join(QLatin1Char('\n'));
}

}  // namespace

// Each entry is data for a walk: the seed runs before the window opens, the fill enters the values
// and hands back the widget to click without clicking it, and the last part says what must be
// stored. The braces are filled by position, so a nullptr or an empty QString() holds the place of
// a part not used.
QList<Save> OtherSaves()
{
    return {
        // The snapshot camera: one picture taken by hand, uploaded.
        {QStringLiteral("PicCap"), SeedCamera,
         [](DeskWalk&, QWidget* w) -> QWidget* { return Child<QWidget>(w, "CapCmd"); },
         {nullptr, QString(), QString(), nullptr,
          [](DeskWalk& desk) {
              // What is left after removing the earlier paths is what the save added: with a and b
              // before and a, b and c now, only c remains. If there were none before, the split
              // gives one empty text, which matches no path.
              QStringList added = ServerPictures(desk);
              for (const QString& before : Chosen("pictures").split(QLatin1Char('\n')))
                  added.removeAll(before);
              EXPECT_EQ(added.size(), 1) << added.join(",").toStdString();
          }}},
        {QStringLiteral("Accntfrm"), nullptr,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             // The click goes to the tab bar, not the tab widget, because tabRect gives its
             // rectangle in the bar's own coordinates. Index 1 is the second tab.
             QTabBar* tabs = Child<QTabWidget>(w, "AccntTab")->tabBar();
             WindowClick(tabs, tabs->tabRect(1).center());
             TypeInto(Child<QLineEdit>(w, "Fjhm"), QStringLiteral("8808"));
             TypeInto(Child<QComboBox>(w, "Syz"), QStringLiteral("前厅部"));
             return Child<QWidget>(w, "UsrAdd");
         },
         {[](DeskWalk&) {
              // The check is handed only the desk, so the window is looked up among the top-level
              // widgets and asked for its database; it must still exist then. Without one the name
              // is empty.
              for (QWidget* top : QApplication::topLevelWidgets()) {
                  if (auto* accounts = qobject_cast<Accntfrm*>(top))
                      return accounts->ExtensionDb();
              }
              return QString();
          },
          kExtensionItem, QStringLiteral("8808")}},
        {QStringLiteral("Ftxxfrm"), nullptr,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             // The rooms listed on the list page, the first one picked.
             QTabBar* tabs = Child<QTabWidget>(w, "SSTab1")->tabBar();
             WindowClick(tabs, tabs->tabRect(1).center());
             auto* list = Child<FlexGrid>(w, "KfztQd");
             EXPECT_GT(list->Rows(), 1);
             // EXPECT_GT notes the failure but does not leave the function, so this return keeps
             // row 1 from being read when it is not there.
             if (list->Rows() < 2)
                 return nullptr;
             // Kept for the check, which reads this room's record by it after the save.
             Chosen("room") = list->TextMatrix(1, kBoardRoom);
             ClickCell(*list, 1, 0);
             // A legend caption for a status the room does not show, and no
             // guest's.
             const QString shown = list->TextMatrix(1, kBoardStatus);
             // Several captions share this objectName. If the room shows A and the captions read
             // empty, A, then B, the first two are passed over and B is taken. Choosing A would
             // let the check succeed even if nothing had been saved.
             for (QLabel* caption : w->findChildren<QLabel*>(QStringLiteral("Ftlb"))) {
                 const QString status = caption->text();
                 if (!status.isEmpty() && status != shown && !status.contains(QStringLiteral("住"))) {
                     Chosen("status") = status;
                     return caption;
                 }
             }
             return nullptr;
         },
         {[](DeskWalk&) { return RoomDatabase(); }, kRoomItem, QString(), nullptr,
          [](DeskWalk& desk) {
              // The record is read back through the desk's reader, not from the board, so a
              // caption changed only on the screen would not pass.
              const QString record = desk.reader.api.ReadRecord(RoomDatabase(), kRoomItem, Chosen("room"));
              EXPECT_EQ(tavo::GetTagValue(record, kRoomStatusTag), Chosen("status")) << Chosen("room").toStdString();
          }},
         kStatusChangeLogContent},
    };
}

}  // namespace hostra::test::walk
