# The cash desk: final cut, withdrawals, money in the drawer, expenses and income.
list(APPEND ZV_TEST_TABLES_SOURCES test_serviciocaja.cpp)
list(APPEND ZV_TEST_TABLES_UI_SOURCES test_ventanascaja.cpp)
