#pragma once

#include <QLineEdit>

#include "platform/fb/decimal.h"
#include "platform/text/moneyformat.h"

class QRegularExpressionValidator;

namespace Gui {

/// A money edit: the amount is typed with the locale's decimal separator and at most decimals()
/// places; away from the focus it is shown through the display mask ("$,0.00": symbol, grouping)
/// with the locale's separators, as the grids show money.
/// Any digits and both separators of the format may be typed; text that is no number in that
/// format, or has more places than the edit keeps, stays as typed (typedIsNumber() tells) for
/// the window to refuse it; it reads as 0, or rounded to the edit's places.
/// With a maximum other than 0 an amount above it is taken as the maximum. An edit that allows
/// no negative amount takes no minus sign and shows 0 for a negative amount given.
class MoneyEdit final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoneyEdit)

public:
    explicit MoneyEdit(QWidget *parent = nullptr);
    ~MoneyEdit() override;

    /// Decimal places of the amount (0 to 4).
    void setDecimals(int decimals);
    int decimals() const { return m_decimals; }
    /// The display mask: what comes before and after the number ("$" in "$,0.00") is shown
    /// around it, a ',' in the mask groups thousands. Empty: the plain number.
    void setDisplayFormat(const QString &mask);
    QString displayFormat() const { return m_mask; }
    /// The separators the amount is shown and typed with; LocaleFormat::system() until set.
    void setLocaleFormat(const Text::LocaleFormat &locale);
    Text::LocaleFormat localeFormat() const { return m_locale; }
    /// The highest amount; 0 means no limit. A lower maximum also lowers the amount in the edit.
    void setMaximum(const Fb::Decimal &maximum);
    Fb::Decimal maximum() const { return m_maximum; }
    /// Whether a negative amount may be typed or shown (it may until set otherwise).
    void setAllowNegative(bool allow);
    bool allowNegative() const { return m_allowNegative; }

    /// The amount at decimals() places, capped at the maximum (and at 0 when no negative amount is
    /// allowed); 0 when the edit is empty.
    Fb::Decimal value() const;
    /// Shows an amount, rounded half up to decimals() places and capped at the maximum.
    void setValue(const Fb::Decimal &value);

    /// What a person typed since the program last set the amount (the text while it is typed);
    /// empty when the amount is the program's.
    QString typedText() const;
    /// Whether typedText() reads as a number in the edit's format with no more places than
    /// decimals() keeps (true when nothing was typed).
    bool typedIsNumber() const;

    /// The amount as the display mask shows it.
    QString formatted(const Fb::Decimal &value) const;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    Fb::Decimal typed() const;
    Fb::Decimal capped(Fb::Decimal value) const;
    /// The amount as typed: no symbol nor grouping, the locale's decimal separator.
    QString editingText(const Fb::Decimal &value) const;
    void updateValidator();
    void showValue();

    int m_decimals = 2;
    QString m_mask;
    Text::LocaleFormat m_locale = Text::LocaleFormat::system();
    Fb::Decimal m_maximum;
    bool m_allowNegative = true;
    Fb::Decimal m_value;
    bool m_editing = false;
    bool m_typed = false;
    QString m_typedText;
    QRegularExpressionValidator *m_validator = nullptr;
};

} // namespace Gui
