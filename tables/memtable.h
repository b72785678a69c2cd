#pragma once

#include <functional>
#include <vector>

#include <QObject>
#include <QString>

#include "platform/fb/value.h"

namespace Fb {
class Dataset;
}

/// A table kept in memory: fields with types and sizes, rows of values, a current record and an
/// edit buffer, and the events of the screen that owns it. Field names are matched without
/// regard to case, so `FOLIO` writes the field `Folio`.
class MemTable : public QObject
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
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };

    explicit MemTable(std::vector<Campo> campos, QObject *parent = nullptr);
    ~MemTable() override;

    const std::vector<Campo> &campos() const { return m_campos; }
    /// Index of a field (lookups included after the stored fields); -1 when there is none.
    int indice(const QString &nombre) const;

    /// A field read from a list dataset: `campo` shows `resultado` of the list's row whose
    /// `llaveLista` equals this row's `llave`. Read-only.
    void addLookup(const QString &campo, Fb::Dataset *lista, const QString &llave, const QString &llaveLista,
        const QString &resultado);

    /// Activating starts empty; deactivating discards the rows.
    void open();
    void close();
    bool isActive() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    /// Removes every row without the delete events (the owner empties the table to refill it).
    void clear();

    int recordCount() const { return static_cast<int>(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    int recNo() const { return m_current; }
    void setRecNo(int index);
    void first();
    void next();
    bool eof() const { return m_eof; }
    /// Moves to the first row whose field holds the value; false (position unchanged) when none.
    bool locate(const QString &campo, const Fb::Value &valor);

    /// Value of the current record (of the edit buffer while editing); NULL when empty.
    Fb::Value value(const QString &campo) const;
    Fb::Value valueAt(int row, const QString &campo) const;
    /// Writes into the edit buffer: opens an edit of the current record when browsing. Texts are
    /// cut to the field's size; numbers are kept as exact decimals.
    void setValue(const QString &campo, const Fb::Value &valor);

    /// Starts a new row at the end; false when the before-insert event refused it.
    bool append();
    void edit();
    /// Applies the edit buffer (before-post, store, after-post).
    void post();
    void cancel();
    /// Deletes the current row; false when the before-delete event refused it.
    bool remove();

    /// Events. A before-insert or before-delete returning false aborts silently.
    std::function<bool()> beforeInsert;
    std::function<bool()> beforeDelete;
    std::function<void()> beforePost;
    std::function<void()> afterPost;

signals:
    void reset();
    void currentChanged(int recNo);
    void rowChanged(int row);
    void rowInserted(int row);
    void rowRemoved(int row);

private:
    struct Lookup
    {
        QString campo;
        Fb::Dataset *lista = nullptr;
        QString llave;
        QString llaveLista;
        QString resultado;
    };

    int indiceGuardado(const QString &nombre) const;
    const Lookup *lookup(const QString &nombre) const;
    Fb::Value normaliza(int indice, const Fb::Value &valor) const;
    Fb::Value valorDe(const std::vector<Fb::Value> &row, const QString &campo) const;
    void setCurrent(int index);
    void requireActive() const;

    std::vector<Campo> m_campos;
    std::vector<Lookup> m_lookups;
    std::vector<std::vector<Fb::Value>> m_rows;
    std::vector<Fb::Value> m_buffer;
    State m_state = State::Inactive;
    int m_current = -1;
    bool m_eof = true;
};
