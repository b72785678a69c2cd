#pragma once

#include <QObject>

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
