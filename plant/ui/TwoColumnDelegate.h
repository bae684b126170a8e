#pragma once

// Draws an entry of a drop-down list as two columns: the text is split at
// "|", the first part on the left of a vertical line drawn at 1/Delta of the
// width, the second after it (the surprise-inspection tab lists its
// parameters with Delta 5 and its points with Delta 4).

#include <QComboBox>
#include <QStyledItemDelegate>

namespace quendal {

class TwoColumnDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TwoColumnDelegate(int delta, QObject* parent = nullptr);

    int delta() const { return m_delta; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Draws one entry's text into `rect` (the card's ComboBoxDrawItem).
    static void ComboBoxDrawItem(QPainter* painter, const QRect& rect, const QString& text, const QBrush& background,
                                 const QColor& textColour, int delta);

private:
    int m_delta;
};

// A drop-down list whose entries ("code|label") are drawn in two columns,
// the closed list too (empty while nothing is selected).
class TwoColumnCombo : public QComboBox {
    Q_OBJECT
public:
    TwoColumnCombo(int delta, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_delta;
};

} // namespace quendal
