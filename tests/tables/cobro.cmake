# Charging, discount and tip: the writes (database) and their dialogs (offscreen, PDF tickets).
list(APPEND ZV_TEST_TABLES_SOURCES test_cobro.cpp test_descuento.cpp)
list(APPEND ZV_TEST_TABLES_UI_SOURCES test_cobrar.cpp)
