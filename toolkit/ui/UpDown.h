#pragma once

// A pair of arrow buttons bound to an edit field: its position, between a
// minimum and a maximum, is shown in the field; the arrows (and the Up and
// Down keys in the field) move it by one.

#include <QPointer>
#include <QWidget>

#include <QLineEdit>
class QToolButton;

namespace quendal {

class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);

    int Min() const { return m_min; }
    int Max() const { return m_max; }
    void SetRange(int min, int max);
    int Position() const { return m_position; }
    void SetPosition(int position); // kept within the range
    // Thousands separators in the field's text.
    bool Thousands() const { return m_thousands; }
    void SetThousands(bool on);
    // The field that shows the position.
    void SetAssociate(QLineEdit* edit);
    QLineEdit* Associate() const { return m_associate; }

    QToolButton* UpButton;
    QToolButton* DownButton;

signals:
    void positionChanged(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPosition();

    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
    bool m_thousands = true;
    QPointer<QLineEdit> m_associate;
};

} // namespace quendal
