#include "core/catalogos/ui/delegadoanchos.h"

namespace {

/// Past this many texts the sizes are forgotten and measured again: a long list scrolled
/// through must not keep every text it ever showed.
constexpr qsizetype MAXIMO = 4096;

} // namespace

DelegadoAnchos::DelegadoAnchos(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QSize DelegadoAnchos::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Icons and check boxes change the size beyond the text: measured every time.
    if (index.data(Qt::DecorationRole).isValid() || index.data(Qt::CheckStateRole).isValid())
        return QStyledItemDelegate::sizeHint(option, index);
    if (option.font != m_letra || m_medidas.size() > MAXIMO) {
        m_medidas.clear();
        m_letra = option.font;
    }
    Llave llave { index.column(), index.data(Qt::DisplayRole).toString() };
    if (const auto medida = m_medidas.constFind(llave); medida != m_medidas.constEnd())
        return *medida;
    const QSize medida = QStyledItemDelegate::sizeHint(option, index);
    m_medidas.insert(std::move(llave), medida);
    return medida;
}
