# Users windows, parameters, themes and the about box.
list(APPEND ZV_TEST_CORE_UI_SOURCES test_usuarios.cpp test_param.cpp test_temas.cpp test_acercade.cpp)
