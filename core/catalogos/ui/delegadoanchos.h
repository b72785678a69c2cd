#pragma once

#include <QHash>
#include <QStyledItemDelegate>

/// Draws cells as the standard delegate does, but remembers the size of each text it measured
/// in each column: a grid sized to its contents on every reload measures the same texts again
/// and again, and shaping them is most of a reload's cost.
class DelegadoAnchos final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DelegadoAnchos)

public:
    explicit DelegadoAnchos(QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /// How many texts are remembered (for the tests).
    qsizetype recordados() const { return m_medidas.size(); }

private:
    struct Llave
    {
        int columna;
        QString texto;
        friend bool operator==(const Llave &a, const Llave &b) = default;
        friend size_t qHash(const Llave &llave, size_t semilla = 0) noexcept
        {
            return qHashMulti(semilla, llave.columna, llave.texto);
        }
    };

    mutable QHash<Llave, QSize> m_medidas;
    /// The font the sizes were measured in: another one measures again.
    mutable QFont m_letra;
};
