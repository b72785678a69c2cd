# The action guard and the users' writes.
list(APPEND ZV_TEST_CORE_SOURCES test_accion.cpp test_gestionusuarios.cpp)
