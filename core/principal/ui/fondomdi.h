#pragma once

#include <QMdiArea>
#include <QPixmap>

/// The client area of the main window with its background picture: tiled (every other row
/// shifted, so the seams zigzag) or centred once on the area's own colour.
class FondoMdi final : public QMdiArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FondoMdi)

public:
    explicit FondoMdi(QWidget *parent = nullptr);
    ~FondoMdi() override;

    void setPicture(const QPixmap &picture, bool centred);
    /// Leaves `ancho` pixels at the right edge out of the viewport (child windows, maximized ones
    /// included, end before them).
    void reservaDerecha(int ancho);
    int reservaDerecha() const { return m_derecha; }
    QPixmap picture() const { return m_picture; }
    bool isCentred() const { return m_centred; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    bool m_centred = false;
    int m_derecha = 0;
};
