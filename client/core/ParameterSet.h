// The system parameters of the client: fixed defaults, looked up by name;
// nothing loads or saves them. Holds only the entries the client uses so far.
#pragma once

#include <QHash>
#include <QString>

namespace hostra {

class ParameterSet {
public:
    ParameterSet();

    // "" for a name the set does not hold.
    QString text(const QString& name) const { return m_texts.value(name); }
    void set(const QString& name, const QString& text) { m_texts.insert(name, text); }

private:
    QHash<QString, QString> m_texts;
};

// The program's parameters.
ParameterSet& Parameters();

}  // namespace hostra
