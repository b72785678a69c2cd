# The sales reports (by product, cuts, by waiter, by customer): their dialogs, PDFs and exports.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(test_reportesventas test_reportesventas.cpp)
target_link_libraries(test_reportesventas PRIVATE zv_backoffice_ui zv_testsupport Qt6::Test PkgConfig::LIBZIP zv_testguimain)
zv_add_tests(test_reportesventas DATABASE GUI)
