/*
 * Dialog that collects a first and last product key and a first and last day, then prints the
 * stock report of the owning inventory window, from which it takes its services and presentation.
 */
#pragma once

#include <QDialog>

class ComboLookup;
class QDateEdit;
class TFInventario;

namespace Fb {
class Dataset;
}

/// "Inventario de productos [Imprimir]": key range and day range of the stock report.
class TFRepoinv final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFRepoinv)

public:
    TFRepoinv(TFInventario &inventario);
    ~TFRepoinv() override;

    ComboLookup *inicial() const { return m_inicial; }
    ComboLookup * final() const { return m_final; }
    QDateEdit *fechaInicial() const { return m_fechaInicial; }
    QDateEdit *fechaFinal() const { return m_fechaFinal; }
    void imprime();

private:
    TFInventario &m_inventario;
    Fb::Dataset *m_qryProductos3 = nullptr;
    // Starts at the key chosen in m_inicial, and is closed while none is chosen.
    Fb::Dataset *m_qryProductos4 = nullptr;
    ComboLookup *m_inicial = nullptr;
    ComboLookup *m_final = nullptr;
    QDateEdit *m_fechaInicial = nullptr;
    QDateEdit *m_fechaFinal = nullptr;
};
