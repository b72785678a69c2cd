/*
 * Keeps a combo's entries parallel to the rows of a list dataset, entry i standing for row i,
 * while the chosen key is held apart in m_clave. setLista comes before llena, which reads the rows
 * through the stored field name. Choosing an entry moves the dataset to its row and hands over to
 * SincronizaLookup; setKeyValue goes the other way, from key to entry.
 */
#include "core/catalogos/ui/combolookup.h"

#include <QKeyEvent>

#include "platform/fb/dataset.h"

namespace {
constexpr int RENGLONES_LISTA = 7;
}

ComboLookup::ComboLookup(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this] { cierra(); });
}

void ComboLookup::setLista(Fb::Dataset *lista, const QString &campoClave, const QString &campoTexto)
{
    m_lista = lista;
    m_campoClave = campoClave;
    m_campoTexto = campoTexto;
}

void ComboLookup::llena()
{
    const QSignalBlocker quieto(this);
    clear();
    if (!m_lista || !m_lista->isOpen())
        return;
    for (int i = 0; i < m_lista->recordCount(); ++i)
        addItem(m_lista->valueAt(i, m_campoTexto).toString());
    // clear() lost the current entry, so the kept key is searched again: key 8 among rows 5, 8, 9
    // selects entry 1.
    setKeyValue(m_clave);
}

void ComboLookup::setKeyValue(const Fb::Value &value)
{
    // Two nulls count as equal and other keys compare as text, so setting the same key again emits
    // nothing.
    const bool cambio = !(value.isNull() && m_clave.isNull()) && value.toString() != m_clave.toString();
    m_clave = value;
    int indice = -1;
    if (m_lista && !value.isNull()) {
        for (int i = 0; i < m_lista->recordCount() && i < count(); ++i) {
            if (m_lista->valueAt(i, m_campoClave).toString() == value.toString()) {
                indice = i;
                break;
            }
        }
    }
    {
        const QSignalBlocker quieto(this);
        setCurrentIndex(indice);
    }
    if (cambio)
        emit claveCambiada();
}

void ComboLookup::showPopup()
{
    if (m_lista) {
        AbreLista(*m_lista, RENGLONES_LISTA);
        llena();
    }
    QComboBox::showPopup();
}

void ComboLookup::hidePopup()
{
    QComboBox::hidePopup();
    cierra();
}

void ComboLookup::cierra()
{
    // Index -1, nothing chosen, leaves the dataset where it is.
    if (!m_lista || currentIndex() < 0 || currentIndex() >= m_lista->recordCount())
        return;
    m_lista->setRecNo(currentIndex());
    SincronizaLookup(*this);
}

void ComboLookup::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete) {
        setKeyValue(Fb::Value());
        event->accept();
        return;
    }
    QComboBox::keyReleaseEvent(event);
    cierra();
}
