// What the two employee editors (the record card and the table editor) do
// alike with their entry fields: the amounts that follow their operands, the
// dates that follow each other, and the swipe of a new attendance card. Each
// editor keeps its own controls and passes them in.
#pragma once

#include <QHash>
#include <QString>

#include <optional>

class QDateEdit;
class QLineEdit;
class QObject;
class QWidget;

namespace hostra {

class ProtocolApi;

// Counts the program's own fills and corrections: the change rules of the
// dates and the amounts leave what the program sets.
class ProgramSets {
public:
    explicit ProgramSets(int& depth) : m_depth(depth) { ++m_depth; }
    ~ProgramSets() { --m_depth; }
    ProgramSets(const ProgramSets&) = delete;
    ProgramSets& operator=(const ProgramSets&) = delete;

private:
    int& m_depth;
};

// The welfare shares and total (Fljs, Fldw/Flgr → FldwJe/FlgrJe → Flhj) and
// the material amount (Lysl × Lydj → Lyje) follow what is typed; nothing
// follows while programSets is above zero. The controls must outlive owner.
void ConnectEntryAmounts(QObject* owner, const QHash<QString, QWidget*>& controls, const int& programSets);
// Lyje = Lysl × Lydj, when both are numbers.
void ComputeMaterialAmount(const QHash<QString, QWidget*>& controls);

// 工龄 from the start of work; the contract's dates kept a year apart.
void FollowWorkStart(int programSets, const QDateEdit& cjgz, QLineEdit& yggl);
void FollowContractEnd(int& programSets, QDateEdit& htsx, const QDateEdit& htjz);
void FollowContractStart(int& programSets, const QDateEdit& htsx, QDateEdit& htjz);

// Asks for a new attendance card swiped twice; the card's number, or nothing
// when it was left unchanged, is already someone's, or the swipes differ
// (each told to the operator). The owner may be gone on return: callers
// check it.
std::optional<QString> AskNewAttendanceCard(ProtocolApi& api, const QString& old, QWidget* owner);

}  // namespace hostra
