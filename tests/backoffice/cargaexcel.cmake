# Loading products from a workbook.
list(APPEND ZV_TEST_BACKOFFICE_SOURCES test_importacionproductos.cpp)
list(APPEND ZV_TEST_BACKOFFICE_UI_SOURCES test_cargaexcel.cpp)

# A station that dies in the middle of the commit of an import, for the recovery test.
add_executable(backoffice_importa_muere ${CMAKE_CURRENT_LIST_DIR}/importamuere.cpp)
target_link_libraries(backoffice_importa_muere PRIVATE zv_backoffice Firebird::fbclient)
add_dependencies(test_backoffice backoffice_importa_muere)
