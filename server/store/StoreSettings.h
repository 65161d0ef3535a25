// The settings the record store reads at every call, so a change in the
// server's control panel takes effect with the next write. The server fills
// them from its configuration; tests use StoreSettingsValues.
#pragma once

#include <QString>

namespace tavo {

class StoreSettings {
public:
    virtual ~StoreSettings() = default;
    // 生成BAK: keep the previous content of a rewritten database as its .BAK file.
    virtual bool makeBak() const = 0;
    // 缩进: the indentation step of written tag lines, as the operator typed it
    // (read as a number and rounded; above 10 counts as 4, below 0 as 0).
    virtual QString indentStep() const = 0;
    // 用户库: the database holding the operators' passwords; created and kept
    // with file mode 0600, together with its .BAK.
    virtual QString userDatabase() const = 0;
};

// Plain values, for tests and for callers without a configuration.
class StoreSettingsValues : public StoreSettings {
public:
    bool bak = false;
    QString indent = QStringLiteral("2");
    QString userDb = QStringLiteral("USER.RVL");

    bool makeBak() const override { return bak; }
    QString indentStep() const override { return indent; }
    QString userDatabase() const override { return userDb; }
};

}  // namespace tavo
