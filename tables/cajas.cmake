# The cash desk: final cut, withdrawals, money in the drawer, expenses and income.
list(APPEND ZV_TABLES_SOURCES serviciocaja.cpp serviciocaja.h)
