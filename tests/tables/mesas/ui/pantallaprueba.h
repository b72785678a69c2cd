#pragma once

#include <functional>
#include <memory>

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "platform/input/keylistener.h"
#include "tests/tables/mesaspantalla.h"

namespace TestMesas {

/// A table screen (`Pantalla`: TFMesas or TFMesasbar) as the program opens it: a child window of
/// a main window's client area, with the key listener, the menus it pops up recorded.
template <class Pantalla> class PantallaEnPrincipal : public SalonMesas
{
protected:
    void SetUp() override
    {
        SalonMesas::SetUp();
        m_services.teclado = &m_teclado;
    }
    void TearDown() override
    {
        m_principal.reset();
        SalonMesas::TearDown();
    }

    /// Opens the screen (after the sales a test wrote).
    Pantalla &abre()
    {
        m_principal = std::make_unique<QMainWindow>();
        auto *area = new QMdiArea(m_principal.get());
        m_principal->setCentralWidget(area);
        m_principal->resize(1200, 800);
        m_pantalla = new Pantalla(nullptr, m_services);
        m_pantalla->setMuestraMenu([this](QMenu &menu) { m_menus << menu.objectName(); });
        area->addSubWindow(m_pantalla);
        m_principal->show();
        m_pantalla->show();
        m_principal->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_principal.get()));
        QCoreApplication::processEvents();
        return *m_pantalla;
    }
    /// Runs `haz` on the next modal dialog once it is up (the screen waits in its exec()), and
    /// records its title.
    void enDialogo(std::function<void(QWidget &)> haz, int intentos = 300)
    {
        QTimer::singleShot(10, m_principal.get(), [this, haz = std::move(haz), intentos]() mutable {
            QWidget *w = QApplication::activeModalWidget();
            if (w == nullptr) {
                if (intentos > 0)
                    enDialogo(std::move(haz), intentos - 1);
                return;
            }
            m_dialogos << w->windowTitle();
            haz(*w);
        });
    }

    Input::KeyListener m_teclado;
    std::unique_ptr<QMainWindow> m_principal;
    Pantalla *m_pantalla = nullptr;
    QStringList m_menus;
    QStringList m_dialogos;
};

} // namespace TestMesas
