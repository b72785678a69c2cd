# Stock: stock rows and movements, initial stock, stock levels and physical inventories (logic and
# reports), and their windows.
list(APPEND ZV_BACKOFFICE_SOURCES inventario.cpp inventario.h)
