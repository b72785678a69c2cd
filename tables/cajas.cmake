# The cash desk: final cut, withdrawals, money in the drawer, expenses and income.
list(APPEND ZV_TABLES_SOURCES serviciocaja.cpp serviciocaja.h)
list(APPEND ZV_TABLES_UI_SOURCES ayudascaja.cpp ayudascaja.h conteo.cpp conteo.h)
list(APPEND ZV_TABLES_UI_SOURCES corte.cpp corte.h retiro.cpp retiro.h dinero.cpp dinero.h)
list(APPEND ZV_TABLES_UI_SOURCES gastosing.cpp gastosing.h)
list(APPEND ZV_TABLES_UI_SOURCES cortescaja.cpp cortescaja.h)
