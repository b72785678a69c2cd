#pragma once

#include <functional>

#include <QComboBox>

/// The cashier combo: reads its list again each time it drops down, so a cashier just added in
/// the catalog window is listed.
class ListaCajeros final : public QComboBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListaCajeros)

public:
    explicit ListaCajeros(QWidget *parent = nullptr);

    std::function<void()> alDesplegar;

    void showPopup() override;
};
