/*
 * Draws the toolbar icons with vector shapes on a transparent 32 by 32 pixmap, one switch case for
 * each picture. The cases that show windows share one helper, which changes the painter's pen and
 * brush, so whatever is drawn after it must set its own.
 */
#include "core/principal/ui/iconosbarra.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace {

// Draws a small window with a coloured title strip. It leaves the painter without a pen and with
// `titulo` as its brush.
void ventanita(QPainter &p, const QRectF &r, const QColor &titulo)
{
    p.setPen(QPen(QColor(0x30, 0x40, 0x58), 1.2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(titulo);
    // The strip is inset by half the 1.2 outline so that the border stays visible. It takes a
    // quarter of the height but at least 3: a window 22 high gets 5.5.
    p.drawRect(QRectF(r.left() + 0.6, r.top() + 0.6, r.width() - 1.2, qMax(3.0, r.height() / 4)));
}

} // namespace

QIcon IconoBarra(DibujoBarra dibujo)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor azul(0x3a, 0x6e, 0xb5);
    switch (dibujo) {
    case DibujoBarra::Salida: {
        p.setPen(QPen(QColor(0x6b, 0x4a, 0x2b), 1.5));
        p.setBrush(QColor(0xb0, 0x7a, 0x45));
        p.drawRect(QRectF(5, 3, 14, 26)); // the door
        p.setBrush(QColor(0xf2, 0xd0, 0x6b));
        p.drawEllipse(QPointF(16, 16), 1.3, 1.3);
        p.setPen(QPen(QColor(0xc0, 0x30, 0x30), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(20, 16), QPointF(29, 16));
        p.drawPolyline(QPolygonF({ QPointF(25, 11.5), QPointF(29.5, 16), QPointF(25, 20.5) }));
        break;
    }
    case DibujoBarra::Calculadora: {
        p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1.2));
        p.setBrush(QColor(0x55, 0x5f, 0x6d));
        p.drawRoundedRect(QRectF(6, 2, 20, 28), 3, 3);
        p.setBrush(QColor(0xcf, 0xe8, 0xc8));
        p.drawRect(QRectF(9, 5, 14, 6));
        p.setPen(Qt::NoPen);
        for (int fila = 0; fila < 4; ++fila) {
            for (int col = 0; col < 3; ++col) {
                // The bottom right key is the one in orange. Columns start at x 9, 14 and 19, and
                // rows at y 13.5 to 25.5, so the last key ends at 28.3, inside the body that ends
                // at 30.
                p.setBrush(col == 2 && fila == 3 ? QColor(0xf0, 0x8c, 0x2a) : QColor(0xee, 0xee, 0xee));
                p.drawRoundedRect(QRectF(9 + col * 5, 13.5 + fila * 4, 3.6, 2.8), 0.8, 0.8);
            }
        }
        break;
    }
    case DibujoBarra::Cascada:
        // Painted from back to front: each later window covers part of the one before.
        ventanita(p, QRectF(2, 2, 17, 13), azul);
        ventanita(p, QRectF(7.5, 8.5, 17, 13), azul);
        ventanita(p, QRectF(13, 15, 17, 13), azul);
        break;
    case DibujoBarra::Restaurar:
        ventanita(p, QRectF(10, 3, 19, 16), azul);
        ventanita(p, QRectF(3, 12, 19, 16), azul);
        break;
    case DibujoBarra::Cerrar:
        ventanita(p, QRectF(3, 4, 26, 22), azul);
        // The cross needs a new pen here, because ventanita() has just switched the pen off.
        p.setPen(QPen(QColor(0xc8, 0x2a, 0x2a), 3.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11, 13), QPointF(21, 22));
        p.drawLine(QPointF(21, 13), QPointF(11, 22));
        break;
    }
    return QIcon(pixmap);
}
