#pragma once

#include <functional>
#include <vector>

#include <QString>

#include "platform/fb/recordset.h"

namespace Fb {

class Dataset;

/// A table kept in memory: a record set (rows, current record, edit buffer, signals; see
/// Fb::RecordSet) with typed fields and sizes, and the events of the screen that owns it. Field
/// names are matched without regard to case, so `FOLIO` writes the field `Folio`. Writing a
/// field while browsing opens an edit of the current record; posting stays explicit.
class MemTable final : public RecordSet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemTable)

public:
    enum class Tipo
    {
        Entero,
        Texto, ///< cut to the field's size when written
        Numero, ///< an exact decimal (amounts, quantities)
        FechaHora,
        Memo,
        Logico
    };
    struct Campo
    {
        QString nombre;
        Tipo tipo = Tipo::Texto;
        int tamano = 0; ///< characters of a text field
    };

    explicit MemTable(std::vector<Campo> campos, QObject *parent = nullptr);
    ~MemTable() override;

    const std::vector<Campo> &campos() const { return m_campos; }
    /// Index of a field (lookups included after the stored fields); -1 when there is none.
    int indice(const QString &nombre) const;

    /// A field read from a list dataset: `campo` shows `resultado` of the list's row whose
    /// `llaveLista` equals this row's `llave`. Read-only.
    void addLookup(const QString &campo, Dataset *lista, const QString &llave, const QString &llaveLista,
        const QString &resultado);

    /// Activating starts empty; deactivating discards the rows.
    void open() override;
    void close() override;
    bool isActive() const { return isOpen(); }
    /// Removes every row without the delete events (the owner empties the table to refill it).
    void clear();

    /// Moves to the first row whose field holds the value; false (position unchanged) when none.
    bool locate(const QString &campo, const Value &valor);
    using RecordSet::locate;

    /// Events. A before-insert or before-delete returning false aborts silently.
    std::function<bool()> beforeInsert;
    std::function<bool()> beforeDelete;
    std::function<void()> beforePost;
    std::function<void()> afterPost;

protected:
    bool canInsert() override;
    bool canRemove() override;
    void aboutToPost() override;
    void posted() override;
    Value normalized(int column, const Value &value) const override;

private:
    RowSet emptyRows() const;

    std::vector<Campo> m_campos;
};

} // namespace Fb
