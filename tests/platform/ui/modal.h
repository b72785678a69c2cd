#pragma once

#include <functional>

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace Test {

/// Runs act on the next modal window once it is up (the code under test blocks in exec()).
inline void whenModal(std::function<void(QWidget *)> act)
{
    QTimer::singleShot(0, qApp, [act = std::move(act)]() mutable {
        if (QWidget *modal = QApplication::activeModalWidget())
            act(modal);
        else
            whenModal(std::move(act));
    });
}

} // namespace Test
