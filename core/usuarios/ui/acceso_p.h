#pragma once

#include <functional>

#include <QObject>

struct Services;
class QLabel;
class QString;
class QWidget;

/// The enter/leave behaviour of the access dialogs' fields: entering and leaving follow focus
/// moves inside the dialog (not window activation, not a popup), and Enter may be given a
/// meaning of its own.
class CampoAcceso final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CampoAcceso)

public:
    /// Filters `field`'s events; the callbacks that are not set are left out.
    CampoAcceso(
        QWidget *field, std::function<void()> onEnter, std::function<void()> onLeave, std::function<void()> onEnterKey);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_onEnter;
    std::function<void()> m_onLeave;
    std::function<void()> m_onEnterKey;
};

/// Moves the focus to `widget` for the dialog itself: no field's enter or leave callback runs,
/// since the user neither entered nor left a field.
void enfocaSinCampos(QWidget *widget);

/// Shows the animated key picture "llave.gif" of `folder`, looping forever. Nothing when the
/// picture is missing.
void muestraLlave(QLabel *label, const QString &folder);

/// The first showing of an access dialog: centred on the screen when it has no parent, with
/// the key picture of the program folder.
void primeraVistaAcceso(QWidget *dialog, QLabel *llave, const Services &services);

/// The window flags both access dialogs share: on top, no window buttons.
void preparaVentanaAcceso(QWidget *dialog);
