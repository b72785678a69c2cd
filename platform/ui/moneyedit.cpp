#include "platform/ui/moneyedit.h"

#include <QFocusEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

using namespace Qt::Literals::StringLiterals;

namespace Gui {

namespace {

constexpr int MAX_DECIMALS = 4;

struct Mask
{
    QString prefix;
    QString suffix;
    bool grouping = false;
};

Mask parseMask(const QString &mask)
{
    static const QRegularExpression number(u"[#0,.]+"_s);
    const QRegularExpressionMatch match = number.match(mask);
    if (!match.hasMatch())
        return Mask{ mask, {}, false };
    return Mask{ mask.left(match.capturedStart()), mask.mid(match.capturedEnd()), match.captured().contains(u',') };
}

} // namespace

MoneyEdit::MoneyEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    updateValidator();
    connect(this, &QLineEdit::returnPressed, this, [this] {
        // Enter commits the amount as a focus change would, so a capped value shows at once.
        if (capped(typed()) != typed())
            setText(capped(typed()).toString());
    });
    showValue();
}

MoneyEdit::~MoneyEdit() = default;

void MoneyEdit::setDecimals(int decimals)
{
    m_decimals = std::clamp(decimals, 0, MAX_DECIMALS);
    updateValidator();
    setValue(m_value);
}

void MoneyEdit::setDisplayFormat(const QString &mask)
{
    m_mask = mask;
    showValue();
}

void MoneyEdit::setMaximum(const Fb::Decimal &maximum)
{
    m_maximum = maximum;
    setValue(m_editing ? typed() : m_value);
}

Fb::Decimal MoneyEdit::value() const
{
    return m_editing ? capped(typed()) : m_value;
}

void MoneyEdit::setValue(const Fb::Decimal &value)
{
    m_value = capped(value.rescaled(m_decimals, Fb::Rounding::HalfUp));
    showValue();
}

Fb::Decimal MoneyEdit::typed() const
{
    const QString text = QLineEdit::text().trimmed();
    const std::optional<Fb::Decimal> parsed = Fb::Decimal::parse(text);
    if (!parsed)
        return Fb::Decimal(0, m_decimals);
    return parsed->rescaled(m_decimals, Fb::Rounding::HalfUp);
}

Fb::Decimal MoneyEdit::capped(Fb::Decimal value) const
{
    if (!m_maximum.isZero() && value > m_maximum)
        return m_maximum.rescaled(m_decimals, Fb::Rounding::Down);
    return value;
}

QString MoneyEdit::formatted(const Fb::Decimal &value) const
{
    const Mask mask = parseMask(m_mask);
    QString number = value.rescaled(m_decimals, Fb::Rounding::HalfUp).toString();
    const bool negative = number.startsWith(u'-');
    if (negative)
        number.remove(0, 1);
    if (mask.grouping) {
        const qsizetype point = number.indexOf(u'.');
        for (qsizetype i = (point < 0 ? number.size() : point) - 3; i > 0; i -= 3)
            number.insert(i, u',');
    }
    return (negative ? u"-"_s : QString()) + mask.prefix + number + mask.suffix;
}

void MoneyEdit::updateValidator()
{
    const QString pattern = m_decimals > 0 ? u"-?\\d{0,15}(\\.\\d{0,%1})?"_s.arg(m_decimals) : u"-?\\d{0,15}"_s;
    if (!m_validator)
        m_validator = new QRegularExpressionValidator(this);
    m_validator->setRegularExpression(QRegularExpression(pattern));
    setValidator(m_validator);
}

void MoneyEdit::showValue()
{
    // The validator checks only what the user types, so the mask may show here.
    setText(m_editing ? m_value.toString() : formatted(m_value));
}

void MoneyEdit::focusInEvent(QFocusEvent *event)
{
    m_editing = true;
    showValue();
    QLineEdit::focusInEvent(event);
    selectAll();
}

void MoneyEdit::focusOutEvent(QFocusEvent *event)
{
    if (m_editing) {
        m_value = capped(typed());
        m_editing = false;
        showValue();
    }
    QLineEdit::focusOutEvent(event);
}

} // namespace Gui
