#pragma once

#include <array>
#include <memory>
#include <optional>

#include <QDialog>

#include "core/rutinas/rutinas.h"
#include "core/services.h"

class QLineEdit;
namespace Fb {
class Dataset;
}
namespace Ui {
class TFParam;
}

/// The three lists of special tables, in the order they are checked: carambola, domino, plus.
/// Each is 45 slots of two characters followed by a comma.
using ListasMesas = std::array<QString, 3>;
inline constexpr int SLOTS_MESAS = 45;

/// The table number at slot `i` (from 1) of a list; 0 for an empty slot or one that is no number.
int MesaEnSlot(const QString &lista, int i, const LocaleFormat &locale);

/// A stored list as the window shows it: its table numbers in slot order, "3, 7, 12" (empty
/// slots and zeros left out).
QString MesasVisibles(const QString &lista, const LocaleFormat &locale);

/// The numbers typed in a list field ("3, 7, 12", blanks and empty entries allowed, the stored
/// slot form too) as the stored list of SLOTS_MESAS slots, in the order typed; nullopt when an
/// entry is not a table number of two digits or there are more tables than slots.
std::optional<QString> MesasGuardadas(const QString &visibles);

/// The kind ("carambola", "domino", "plus") of the other two lists that also holds table `mesa`;
/// `tipo` is "C", "D" or "P" for the list the table comes from. Slot by slot from the first, the
/// first of the two other lists is looked at before the second; empty when neither holds it.
QString Verimesa(int mesa, QChar tipo, const ListasMesas &listas, const LocaleFormat &locale);

/// The first fault of the lists, slot by slot and within a slot carambola, domino, plus: a table
/// above `mesasZorvel` or one listed as another kind too. `lista` is 0 to 2.
struct FaltaMesas
{
    QString mensaje;
    int lista = 0;
};
std::optional<FaltaMesas> RevisaMesas(const ListasMesas &listas, int mesasZorvel, const LocaleFormat &locale);

/// The printer list's index for the stored "Imp_Win" value: the same index while it names one of
/// the `impresoras` printers, otherwise none (-1), never another printer.
int IndiceImpresora(int guardado, int impresoras);

/// "Parametros": the one row of PARAMETROS (except the cash state, which belongs to the cash
/// desk) and the station's ticket printer and background picture.
class TFParam final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFParam)

public:
    TFParam(QWidget *parent, const Services &services);
    ~TFParam() override;

    Fb::Dataset &QryParametros() { return *m_qryParametros; }

    /// The save button: checks the table lists and the picture, writes the row and the settings,
    /// refreshes the program's money format and closes.
    void modificar();

private:
    void carga();
    void cambio();
    void examinaImagen();
    QLineEdit *editLista(int lista) const;

    std::unique_ptr<Ui::TFParam> m_ui;
    Services m_services;
    Fb::Dataset *m_qryParametros = nullptr;
};
