#pragma once

#include <QComboBox>

#include "core/catalogos/llaves.h"

namespace Fb {
class Dataset;
}

/// A combo over a catalog list (key and name, the name shown) for the report filters: dropping
/// it down reopens the list with its first 7 rows (AbreLista), so entries added meanwhile appear;
/// closing it up or any key but Delete makes it show the list's current record
/// (SincronizaLookup); Delete empties it, which means "no filter".
class ComboLookup final : public QComboBox, public LookupCombo
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComboLookup)

public:
    explicit ComboLookup(QWidget *parent = nullptr);

    void setLista(Fb::Dataset *lista, const QString &campoClave, const QString &campoTexto);
    /// Refills the entries from the list's rows.
    void llena();
    bool vacio() const { return m_clave.isNull(); }

    Fb::Dataset *lookupList() const override { return m_lista; }
    QString lookupKeyField() const override { return m_campoClave; }
    Fb::Value keyValue() const override { return m_clave; }
    void setKeyValue(const Fb::Value &value) override;

    void showPopup() override;
    void hidePopup() override;

signals:
    /// The key changed (a chosen entry, or emptied with Delete).
    void claveCambiada();

protected:
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void cierra();

    Fb::Dataset *m_lista = nullptr;
    QString m_campoClave;
    QString m_campoTexto;
    Fb::Value m_clave;
};
