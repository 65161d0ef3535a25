// The system parameters of the client: every database folder and file name,
// print format, sound file, time band and option a window needs, as a fixed
// table of defaults. Nothing loads or saves them: a few entries can be edited
// (by the parameter window) and keep the edit until the program ends, the
// rest are read-only. Readers never need the parameter window.
//
// A database is addressed as a folder text followed directly by a file text
// (text("XtsjLj") + text("GzrDB")).
//
// The shared services read the texts through ParaTexts(), which answers from
// the program's set unless a test binds other texts.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace hostra {

struct ParameterEntry {
    enum class Kind { Text, Option };

    QString name;     // the control name every window reads it by
    int tab = 0;      // 1..5, in the window's tab order
    QString group;    // framed group on its tab, "" for none
    QString label;    // label caption, or the tick box's text
    QString value;    // the default; for options "1" (ticked) or "0"
    bool editable = false;
    QString tooltip;  // "" for none
    Kind kind = Kind::Text;
};

// The parameter window's texts by their control names ("XtsjLj", "DygsLj",
// …): folder and file names relative to the server's working folder.
class ParameterTexts {
public:
    virtual ~ParameterTexts() = default;
    // "" for a name the set does not hold.
    virtual QString Text(const QString& name) const = 0;
};

class ParameterSet : public ParameterTexts {
public:
    // Bounds of the windows that walk all items (GetItemName) or all records
    // of an item (GetRecordName).
    static constexpr qint16 kItemBound = 100;
    static constexpr qint16 kRecordBound = 1000;

    ParameterSet();

    // The tab captions, tab 1 first.
    static const QList<QString>& TabCaptions();
    // The tab in front when the window is shown for the first time (1-based).
    static constexpr int kFrontTab = 4;

    // Every entry, tab by tab in window order, with its current value.
    const QList<ParameterEntry>& entries() const { return m_entries; }
    // nullptr for a name the set does not hold.
    const ParameterEntry* entry(const QString& name) const;

    // "" for a name the set does not hold.
    QString text(const QString& name) const;
    QString Text(const QString& name) const override { return text(name); }
    // 1 when ticked, 0 otherwise (also for a name the set does not hold).
    int option(const QString& name) const;

    // Run-only edits of the editable entries; false (and nothing changes)
    // for read-only entries, unknown names, or the wrong kind.
    bool setText(const QString& name, const QString& text);
    bool setOption(const QString& name, bool ticked);
    bool set(const QString& name, const QString& text) { return setText(name, text); }

    // Public bounds with read and write access; the set starts with 100 and
    // 1000. Users that check them on load restore them with RestoreBounds.
    qint16 MaxItemCount = kItemBound;
    qint16 MaxRecordCount = kRecordBound;
    // A MaxItemCount below 10 becomes 100, a MaxRecordCount below 10 1000.
    void RestoreBounds();

private:
    ParameterEntry* find(const QString& name);

    QList<ParameterEntry> m_entries;
    QHash<QString, int> m_index;
};

// The program's parameters.
ParameterSet& Parameters();

// Parameter texts held in a map, preset with the texts of a fresh parameter
// set; any entry can be changed, read-only ones too. Tests bind it.
class ParameterTextMap final : public ParameterTexts {
public:
    ParameterTextMap();
    QString Text(const QString& name) const override { return m_texts.value(name); }
    void set(const QString& name, const QString& text) { m_texts.insert(name, text); }

private:
    QHash<QString, QString> m_texts;
};

// The texts the shared services read: the object last set, else the
// program's set (Parameters()). Setting nullptr restores the default; a bound
// object must outlive its binding.
ParameterTexts& ParaTexts();
void SetParaTexts(ParameterTexts* texts);

}  // namespace hostra
