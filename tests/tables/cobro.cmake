# Charging, discount and tip: the writes (database) and their dialogs (offscreen, PDF tickets).
list(APPEND ZV_TEST_TABLES_SOURCES test_cobro.cpp test_descuento.cpp)
list(APPEND ZV_TEST_TABLES_UI_SOURCES test_cobrar.cpp)

# A station that dies in the middle of the commit of a cash-desk action, for the recovery tests.
add_executable(tables_estacion_muere ${CMAKE_CURRENT_LIST_DIR}/estacionmuere.cpp)
target_link_libraries(tables_estacion_muere PRIVATE zv_tables Firebird::fbclient)
list(APPEND ZV_TEST_TABLES_SOURCES test_estacioncaida.cpp)
