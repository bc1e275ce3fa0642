#pragma once

#include <QList>
#include <QPair>
#include <QWidget>

class QPushButton;

// A row of segments of which at most one is marked; a value that matches no segment marks none.
// A tap on a segment picks it, and so does its accessible action, which clicks it as a tap does;
// a tap on the marked segment leaves it marked and picks it again.
class SegmentedChoice final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SegmentedChoice)

public:
    SegmentedChoice(QWidget *parent, const QString &objectName, int spacing = 8);

    // The segments as (value, shown text); names each button objectName_value.
    void setSegments(const QList<QPair<QString, QString>> &segments);
    // Shows value as the marked segment; emits nothing.
    void setValue(const QString &value);
    [[nodiscard]] QString value() const { return _value; }
    [[nodiscard]] QPushButton *segment(const QString &value) const;

Q_SIGNALS:
    void picked(const QString &value);

private:
    QList<QPair<QString, QPushButton *>> _buttons;
    QString _value;
};
