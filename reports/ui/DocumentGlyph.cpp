/*
 * Draws a small document icon at 16, 24 and 32 pixels: a white page with an outline and a coloured
 * band along its top, ruled as a grid for a spreadsheet and as text lines for any other kind. One
 * of four colours is picked by the kind and the libreOffice flag. All geometry scales with u, so
 * every size is the same 16-unit drawing.
 */
#include "reports/ui/DocumentGlyph.h"

#include <QPainter>
#include <QPixmap>

namespace quendal {

QIcon documentGlyph(reports::DocumentKind kind, bool libreOffice)
{
    const QColor colour = kind == reports::DocumentKind::Spreadsheet
        ? (libreOffice ? QColor(0x18, 0xa3, 0x03) : QColor(0x21, 0x73, 0x46))
        : (libreOffice ? QColor(0x2a, 0x60, 0x99) : QColor(0x2b, 0x57, 0x9a));
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing, false);
        // One unit of the 16-unit drawing; at 24 px u is 1.5, so the page runs from x 3 to x 20,
        // and the -1 keeps its right and bottom outline inside the pixmap.
        const qreal u = size / 16.0;
        const QRectF page(2 * u, 1 * u, 12 * u - 1, 14 * u - 1);
        p.setPen(QPen(colour.darker(130), 1));
        p.setBrush(Qt::white);
        p.drawRect(page);
        p.fillRect(QRectF(page.left() + 1, page.top() + 1, page.width() - 1, 3 * u), colour);
        p.setPen(QPen(colour, 1));
        if (kind == reports::DocumentKind::Spreadsheet) {
            // Rows every 3u starting 6u below the top, under the band; at 16 px the page top is 1,
            // so rows fall at y 7, 10 and 13.
            for (qreal y = page.top() + 6 * u; y < page.bottom(); y += 3 * u)
                p.drawLine(QPointF(page.left() + 1, y), QPointF(page.right() - 1, y));
            // Columns every 4u; at 16 px they fall at x 6 and 10, since 14 is past the page's
            // right edge of 13.
            for (qreal x = page.left() + 4 * u; x < page.right(); x += 4 * u)
                p.drawLine(QPointF(x, page.top() + 4 * u), QPointF(x, page.bottom() - 1));
        } else {
            // Text lines every 2u, indented 2u on both sides and stopping a unit above the bottom;
            // at 16 px they fall at y 7, 9 and 11.
            for (qreal y = page.top() + 6 * u; y < page.bottom() - u; y += 2 * u)
                p.drawLine(QPointF(page.left() + 2 * u, y), QPointF(page.right() - 2 * u, y));
        }
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace quendal
