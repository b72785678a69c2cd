# Opening the cash.
list(APPEND ZV_TABLES_SOURCES aperturacaja.cpp aperturacaja.h)
list(APPEND ZV_TABLES_UI_SOURCES abrircaja.cpp abrircaja.h abrircaja.ui)
