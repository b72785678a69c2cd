#include "platform/ui/moneyedit.h"

#include <QFocusEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

using namespace Qt::Literals::StringLiterals;

namespace Gui {

namespace {

constexpr int MAX_DECIMALS = 4;

} // namespace

MoneyEdit::MoneyEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    updateValidator();
    connect(this, &QLineEdit::returnPressed, this, [this] {
        // Enter commits the amount as a focus change would, so a capped value shows at once.
        if (capped(typed()) != typed())
            setText(editingText(capped(typed())));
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

void MoneyEdit::setLocaleFormat(const Text::LocaleFormat &locale)
{
    m_locale = locale;
    updateValidator();
    showValue();
}

void MoneyEdit::setMaximum(const Fb::Decimal &maximum)
{
    m_maximum = maximum;
    setValue(m_editing ? typed() : m_value);
}

void MoneyEdit::setAllowNegative(bool allow)
{
    m_allowNegative = allow;
    updateValidator();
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
    const std::optional<Fb::Decimal> parsed = Text::parseNumber(QLineEdit::text(), true, m_locale);
    if (!parsed)
        return Fb::Decimal(0, m_decimals);
    return parsed->rescaled(m_decimals, Fb::Rounding::HalfUp);
}

Fb::Decimal MoneyEdit::capped(Fb::Decimal value) const
{
    if (!m_allowNegative && value.isNegative())
        return Fb::Decimal(0, m_decimals);
    if (!m_maximum.isZero() && value > m_maximum)
        return m_maximum.rescaled(m_decimals, Fb::Rounding::Down);
    return value;
}

QString MoneyEdit::formatted(const Fb::Decimal &value) const
{
    // The edit's places rule the decimals; the mask gives the symbol and the grouping.
    return Text::formatMask(value, Text::maskWithPlaces(m_mask, m_decimals), m_locale);
}

QString MoneyEdit::editingText(const Fb::Decimal &value) const
{
    return Text::formatMask(value, Text::maskWithPlaces(QString(), m_decimals), m_locale);
}

void MoneyEdit::updateValidator()
{
    const QString point = QRegularExpression::escape(QString(m_locale.decimalSeparator));
    const QString sign = m_allowNegative ? u"-?"_s : QString();
    const QString pattern = m_decimals > 0
        ? u"%1\\d{0,15}(%2\\d{0,%3})?"_s.arg(sign, point, QString::number(m_decimals))
        : sign + u"\\d{0,15}"_s;
    if (!m_validator)
        m_validator = new QRegularExpressionValidator(this);
    m_validator->setRegularExpression(QRegularExpression(pattern));
    setValidator(m_validator);
}

void MoneyEdit::showValue()
{
    // The validator checks only what the user types, so the mask may show here.
    setText(m_editing ? editingText(m_value) : formatted(m_value));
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
