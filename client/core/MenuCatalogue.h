// The main menu as data: the nine groups with their buttons, captions, hints
// and right words, and every function button with its label, right word,
// hint, the window it opens and the operation-log record written first. The
// menu window is built from it; the rules below need no window.
#pragma once

#include <QList>
#include <QString>

namespace hostra {

struct MenuFunction {
    QString button;      // control name, e.g. "Rzjd_cmd"
    QString label;       // caption beside the picture
    QString right;       // "" = always enabled
    QString hint;        // "" = none
    QString target;      // window or built-in query opened; "" = no action
    QString logContent;  // operation-log record written before opening
    QString logRemark;
    bool logs = false;
    bool hourglass = true;  // the menu shows the hourglass while opening

    bool noAction() const { return target.isEmpty(); }
    bool alwaysEnabled() const { return right.isEmpty(); }
};

struct MenuGroup {
    QString button;   // "Qtjd_cmd"
    QString caption;  // "[&Q].前台接待" (the access key after "&")
    QString hint;
    QString right;    // also the frame's caption
    QString frame;    // "Qtjd_frm"
    QList<MenuFunction> functions;
};

class MenuCatalogue {
public:
    static inline const QString kReminderRight = QStringLiteral("定时提醒");
    static inline const QString kReminderWindow = QStringLiteral("frmTimer");
    static inline const QString kClockTerminalWindow = QStringLiteral("FrmKq");
    static inline const QString kNightAuditButton = QStringLiteral("Ystj_cmd");
    static inline const QString kNightAuditRefused = QStringLiteral("夜审时间通常在22：00 - 07：00之间进行");
    static inline const QString kNightAuditRefusedTitle = QStringLiteral("操作时间未到");
    static inline const QString kExitHint = QStringLiteral("返回登录界面");

    // The nine groups, top to bottom.
    static const QList<MenuGroup>& Groups();
    static const MenuGroup* FindGroup(const QString& button);
    // A function button by its control name, with its group; nullptr if none.
    static const MenuFunction* FindFunction(const QString& button, const MenuGroup** group = nullptr);
    // The first function button with that label.
    static const MenuFunction* FindByLabel(const QString& label);

    // The night audit opens from 22:00 to 07:59.
    static bool NightAuditOpen(int hour) { return !(hour > 7 && hour < 22); }
};

// Deletes the files of the folder (not its subfolders) whose names match
// "*.JPG", "*.GIF" or "*.bmp" in any letter case; every failure is passed over.
// Returns how many were deleted.
int DeletePictureFiles(const QString& folder);

}  // namespace hostra
