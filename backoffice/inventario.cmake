# Stock: stock rows and movements, initial stock, stock levels and physical inventories (logic and
# reports), and their windows.
list(APPEND ZV_BACKOFFICE_SOURCES inventario.cpp inventario.h)
list(APPEND ZV_BACKOFFICE_UI_SOURCES
    finventario.cpp finventario.h finvfisico.cpp finvfisico.h lectorcodigos.cpp lectorcodigos.h ocupado.cpp ocupado.h
)
