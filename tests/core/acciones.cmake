# The action guard and the users' writes; the windows' side of the guard (shown, reconnect).
list(APPEND ZV_TEST_CORE_SOURCES test_gestionusuarios.cpp)
list(APPEND ZV_TEST_CORE_UI_SOURCES test_accion.cpp)
