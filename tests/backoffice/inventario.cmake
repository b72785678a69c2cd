# Stock and physical inventories: logic against the databases; windows, scans and reports.
list(APPEND ZV_TEST_BACKOFFICE_SOURCES test_inventario.cpp)
list(APPEND ZV_TEST_BACKOFFICE_UI_SOURCES test_finventario.cpp)
