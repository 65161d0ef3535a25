// A status list: a drop-down list of log lines whose edit field shows the
// latest line. It shows the lines a ServerLog list keeps, brought up to date
// in one step however many lines came since the last one.
#pragma once

#include <QComboBox>
#include <QStringList>

namespace tavo {

class StatusList : public QComboBox {
    Q_OBJECT
public:
    explicit StatusList(QWidget* parent = nullptr);

    // kept: the log's newest lines (at most kStatusListLines); added: how many
    // lines the log ever added to that list. Only the new lines are appended
    // and the oldest dropped, so the list holds `kept`, in order.
    void showLines(const QStringList& kept, quint64 added);
    QStringList lines() const;
    QString latest() const;

private:
    quint64 m_added = 0;  // lines of the log shown so far
};

}  // namespace tavo
