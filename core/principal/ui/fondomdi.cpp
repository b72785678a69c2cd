/*
 * Paints a picture behind the child windows and can keep a strip at the right edge free of them.
 * The setters store their value and make the viewport refresh, and paintEvent() then chooses
 * between the plain area, one centred picture and tiles.
 */
#include "core/principal/ui/fondomdi.h"

#include <QPainter>

FondoMdi::FondoMdi(QWidget *parent)
    : QMdiArea(parent)
{
}

FondoMdi::~FondoMdi() = default;

void FondoMdi::setPicture(const QPixmap &picture, bool centred)
{
    m_picture = picture;
    m_centred = centred;
    viewport()->update();
}

void FondoMdi::reservaDerecha(int ancho)
{
    if (ancho == m_derecha)
        return;
    m_derecha = ancho;
    setViewportMargins(0, 0, ancho, 0);
}

void FondoMdi::paintEvent(QPaintEvent *event)
{
    if (m_picture.isNull()) {
        QMdiArea::paintEvent(event);
        return;
    }
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    painter.fillRect(area, background());
    if (m_centred) {
        // A picture larger than the area gets a negative origin and is cropped equally on both
        // sides: width 1000 in an area of 800 starts at -100.
        const QPoint origin((area.width() - m_picture.width()) / 2, (area.height() - m_picture.height()) / 2);
        painter.drawPixmap(origin, m_picture);
        return;
    }
    // Tiles of the picture's own size; every other row is shifted so the seams zigzag.
    constexpr int SHIFT = 10;
    const int w = m_picture.width();
    const int h = m_picture.height();
    for (int row = 0, y = 0; y < area.height(); ++row, y += h) {
        // For a picture 100 wide, odd rows start at -90 and continue at 10, 110 and so on, which
        // moves the seam by 10 without a gap at the left.
        const int offset = row % 2 == 0 ? 0 : SHIFT - w;
        for (int x = offset; x < area.width(); x += w)
            painter.drawPixmap(x, y, m_picture);
    }
}
