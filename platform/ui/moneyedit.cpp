#include "platform/ui/moneyedit.h"

#include <algorithm>
#include <stdexcept>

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
    connect(this, &QLineEdit::textEdited, this, [this] { m_typed = true; });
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
    m_typed = false;
    m_typedText.clear();
    m_value = capped(value.rescaled(m_decimals, Fb::Rounding::HalfUp));
    showValue();
}

QString MoneyEdit::typedText() const
{
    if (!m_typed)
        return {};
    return m_editing ? QLineEdit::text() : m_typedText;
}

bool MoneyEdit::typedIsNumber() const
{
    if (!m_typed)
        return true;
    const std::optional<Fb::Decimal> parsed = Text::parseNumber(typedText(), true, m_locale);
    return parsed && parsed->rescaled(std::min(m_decimals, parsed->scale()), Fb::Rounding::Down) == *parsed;
}

Fb::Decimal MoneyEdit::typed() const
{
    const std::optional<Fb::Decimal> parsed = Text::parseNumber(QLineEdit::text(), true, m_locale);
    if (!parsed)
        return Fb::Decimal(0, m_decimals);
    try {
        return parsed->rescaled(m_decimals, Fb::Rounding::HalfUp);
    } catch (const std::overflow_error &) {
        // More digits than the places leave room for: refused when the window checks what was typed.
        return Fb::Decimal(0, m_decimals);
    }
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
    // Both separators of the format may be typed, so "1,5" where the comma groups thousands shows
    // as typed and is refused when the window checks it, instead of losing the comma and reading 15.
    QString separators = QRegularExpression::escape(QString(m_locale.decimalSeparator));
    if (m_locale.thousandsSeparator.size() == 1)
        separators += QRegularExpression::escape(m_locale.thousandsSeparator);
    const QString sign = m_allowNegative ? u"-?"_s : QString();
    const QString pattern = u"%1[0-9%2]{0,24}"_s.arg(sign, separators);
    if (!m_validator)
        m_validator = new QRegularExpressionValidator(this);
    m_validator->setRegularExpression(QRegularExpression(pattern));
    setValidator(m_validator);
}

void MoneyEdit::showValue()
{
    // What a person typed that is no number stays as typed, for them to see and correct.
    if (!typedIsNumber())
        return;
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
        m_typedText = QLineEdit::text();
        m_editing = false;
        showValue();
    }
    QLineEdit::focusOutEvent(event);
}

} // namespace Gui
