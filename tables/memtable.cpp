#include "tables/memtable.h"

#include "platform/fb/dataset.h"
#include "platform/fb/error.h"

using namespace Qt::Literals::StringLiterals;

MemTable::MemTable(std::vector<Campo> campos, QObject *parent)
    : QObject(parent)
    , m_campos(std::move(campos))
{
}

MemTable::~MemTable() = default;

int MemTable::indiceGuardado(const QString &nombre) const
{
    for (size_t i = 0; i < m_campos.size(); ++i) {
        if (m_campos[i].nombre.compare(nombre, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

const MemTable::Lookup *MemTable::lookup(const QString &nombre) const
{
    for (const Lookup &l : m_lookups) {
        if (l.campo.compare(nombre, Qt::CaseInsensitive) == 0)
            return &l;
    }
    return nullptr;
}

int MemTable::indice(const QString &nombre) const
{
    const int i = indiceGuardado(nombre);
    if (i >= 0)
        return i;
    for (size_t j = 0; j < m_lookups.size(); ++j) {
        if (m_lookups[j].campo.compare(nombre, Qt::CaseInsensitive) == 0)
            return static_cast<int>(m_campos.size() + j);
    }
    return -1;
}

void MemTable::addLookup(
    const QString &campo, Fb::Dataset *lista, const QString &llave, const QString &llaveLista, const QString &resultado)
{
    m_lookups.push_back({ campo, lista, llave, llaveLista, resultado });
}

void MemTable::open()
{
    if (isActive())
        return;
    m_rows.clear();
    m_state = State::Browse;
    setCurrent(-1);
    emit reset();
}

void MemTable::close()
{
    m_rows.clear();
    m_buffer.clear();
    m_state = State::Inactive;
    setCurrent(-1);
    emit reset();
}

void MemTable::clear()
{
    requireActive();
    m_rows.clear();
    m_buffer.clear();
    m_state = State::Browse;
    setCurrent(-1);
    emit reset();
}

void MemTable::requireActive() const
{
    if (!isActive())
        throw Fb::Error(Fb::Error::Kind::NoData, u"Memory table is not active"_s);
}

void MemTable::setCurrent(int index)
{
    m_current = index;
    m_eof = index < 0 || index >= recordCount();
    emit currentChanged(m_current);
}

void MemTable::setRecNo(int index)
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    if (m_rows.empty())
        return;
    setCurrent(std::clamp(index, 0, recordCount() - 1));
}

void MemTable::first()
{
    setRecNo(0);
}

void MemTable::next()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    if (m_current + 1 < recordCount())
        setCurrent(m_current + 1);
    else
        m_eof = true;
}

bool MemTable::locate(const QString &campo, const Fb::Value &valor)
{
    for (int i = 0; i < recordCount(); ++i) {
        if (valueAt(i, campo) == valor) {
            setRecNo(i);
            return true;
        }
    }
    return false;
}

Fb::Value MemTable::valorDe(const std::vector<Fb::Value> &row, const QString &campo) const
{
    const int i = indiceGuardado(campo);
    if (i >= 0)
        return row.at(static_cast<size_t>(i));
    const Lookup *l = lookup(campo);
    if (!l)
        throw Fb::Error(Fb::Error::Kind::NoData, u"Unknown field "_s + campo);
    const Fb::Value llave = valorDe(row, l->llave);
    if (!l->lista || !l->lista->isOpen() || llave.isNull())
        return {};
    for (int r = 0; r < l->lista->recordCount(); ++r) {
        if (l->lista->valueAt(r, l->llaveLista).toString() == llave.toString())
            return l->lista->valueAt(r, l->resultado);
    }
    return {};
}

Fb::Value MemTable::value(const QString &campo) const
{
    if (m_state == State::Edit || m_state == State::Insert)
        return valorDe(m_buffer, campo);
    if (m_current < 0 || m_current >= recordCount()) {
        if (indice(campo) < 0)
            throw Fb::Error(Fb::Error::Kind::NoData, u"Unknown field "_s + campo);
        return {};
    }
    return valorDe(m_rows[static_cast<size_t>(m_current)], campo);
}

Fb::Value MemTable::valueAt(int row, const QString &campo) const
{
    if ((m_state == State::Edit || m_state == State::Insert) && row == m_current)
        return valorDe(m_buffer, campo);
    return valorDe(m_rows.at(static_cast<size_t>(row)), campo);
}

Fb::Value MemTable::normaliza(int indice, const Fb::Value &valor) const
{
    if (valor.isNull())
        return {};
    const Campo &c = m_campos[static_cast<size_t>(indice)];
    switch (c.tipo) {
    case Tipo::Texto: return c.tamano > 0 ? Fb::Value(valor.toString().left(c.tamano)) : Fb::Value(valor.toString());
    case Tipo::Memo: return valor.toString();
    case Tipo::Entero: return valor.toInt();
    case Tipo::Numero: return valor.toDecimal();
    case Tipo::FechaHora: return valor.toDateTime();
    case Tipo::Logico: {
        // A bool as it is, a number by being non-zero, a text by the "S" flag or a non-zero number.
        if (const auto *b = std::get_if<bool>(&valor.variant()))
            return Fb::Value(*b);
        if (const auto *t = std::get_if<QString>(&valor.variant()))
            return Fb::Value(valor.isFlagSet() || Fb::Decimal::parse(*t).value_or(Fb::Decimal()) != Fb::Decimal());
        return Fb::Value(valor.toDecimal() != Fb::Decimal());
    }
    }
    return valor;
}

void MemTable::setValue(const QString &campo, const Fb::Value &valor)
{
    requireActive();
    const int i = indiceGuardado(campo);
    if (i < 0)
        throw Fb::Error(Fb::Error::Kind::NoData, u"Field is not writable: "_s + campo);
    if (m_state == State::Browse)
        edit();
    m_buffer[static_cast<size_t>(i)] = normaliza(i, valor);
}

bool MemTable::append()
{
    requireActive();
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    if (beforeInsert && !beforeInsert())
        return false;
    m_buffer.assign(m_campos.size(), Fb::Value());
    m_rows.push_back(m_buffer);
    m_state = State::Insert;
    setCurrent(recordCount() - 1);
    emit rowInserted(m_current);
    return true;
}

void MemTable::edit()
{
    requireActive();
    if (m_state != State::Browse)
        return;
    if (m_current < 0 || m_current >= recordCount())
        throw Fb::Error(Fb::Error::Kind::NoData, u"No record to edit"_s);
    m_buffer = m_rows[static_cast<size_t>(m_current)];
    m_state = State::Edit;
}

void MemTable::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    if (beforePost)
        beforePost();
    m_rows[static_cast<size_t>(m_current)] = m_buffer;
    m_state = State::Browse;
    emit rowChanged(m_current);
    if (afterPost)
        afterPost();
}

void MemTable::cancel()
{
    if (m_state == State::Insert) {
        const int row = m_current;
        m_rows.erase(m_rows.begin() + row);
        m_state = State::Browse;
        emit rowRemoved(row);
        setCurrent(std::min(row, recordCount() - 1));
    } else if (m_state == State::Edit) {
        m_state = State::Browse;
        emit rowChanged(m_current);
    }
    m_buffer.clear();
}

bool MemTable::remove()
{
    requireActive();
    if (m_rows.empty())
        return false;
    if (beforeDelete && !beforeDelete())
        return false;
    if (m_state == State::Insert) {
        cancel();
        return true;
    }
    m_state = State::Browse;
    const int row = m_current;
    m_rows.erase(m_rows.begin() + row);
    emit rowRemoved(row);
    setCurrent(std::min(row, recordCount() - 1));
    return true;
}
