#pragma once

#include <optional>

#include <QDialog>
#include <QStringList>

class DatosMesas;
class QLineEdit;
class QPushButton;

/// Characters of VENTAS.ORDEN.
inline constexpr int LARGO_ORDEN = 15;

/// "Mesas/Consumos [Añadir consumo]": a named order (a sale with a name and no table) of waiter
/// `mesero`. `ordenes` are the captions of the orders the table screen lists (the waiter's); the
/// screen adds the new order to its list from `folio()` and `orden()`.
class TFAlconsumesa final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFAlconsumesa)

public:
    TFAlconsumesa(QWidget *parent, DatosMesas &datos, QStringList ordenes, int mesero);
    ~TFAlconsumesa() override;

    std::optional<int> folio() const { return m_folio; }
    QString orden() const { return m_orden; }

private:
    void anade();

    DatosMesas &m_datos;
    QStringList m_ordenes;
    int m_mesero;
    QLineEdit *m_campo = nullptr;
    std::optional<int> m_folio;
    QString m_orden;
};

/// "Mesas/Consumos [Modificar nombre]": renames the open order `folio`. `otras` are the captions
/// of the other orders listed. Written only while the sale is still open (FLG 0) with the name
/// shown (`orden`); otherwise the dialog closes with nothing written. `renombrada()` tells the
/// screen to change its caption.
class TFMoconsumesa final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFMoconsumesa)

public:
    TFMoconsumesa(QWidget *parent, DatosMesas &datos, int folio, const QString &orden, QStringList otras);
    ~TFMoconsumesa() override;

    bool renombrada() const { return m_renombrada; }
    QString orden() const { return m_orden; }

private:
    void modifica();

    DatosMesas &m_datos;
    int m_folio;
    QString m_mostrada;
    QStringList m_otras;
    QLineEdit *m_campo = nullptr;
    QPushButton *m_acepta = nullptr;
    bool m_renombrada = false;
    QString m_orden;
};

/// Whether `texto` equals one of `ordenes` without regard to case.
bool OrdenRepetida(const QStringList &ordenes, const QString &texto);
