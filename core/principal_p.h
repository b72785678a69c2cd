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

/// The toggle states of Num Lock, Caps Lock and Insert as well as this program can know them:
/// the keyboard lights when the system shows them, otherwise what the keys typed into the
/// program tell (an upper-case letter without Shift means Caps Lock is on). Insert is the
/// program's own overwrite toggle. Watches every key the application processes.
class EstadoTeclas final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EstadoTeclas)

public:
    explicit EstadoTeclas(QObject *parent = nullptr);
    ~EstadoTeclas() override;

    bool numLock() const { return m_num; }
    bool capsLock() const { return m_caps; }
    bool sobreescribir() const { return m_sobreescribir; }
    /// Reads the keyboard lights again, when the system has them.
    void leeLuces();

signals:
    void cambio();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_num = false;
    bool m_caps = false;
    bool m_sobreescribir = false;
};
