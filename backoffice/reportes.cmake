# The list-report frame: statements, bounds and money texts of the reports (logic), and the
# filter dialog base (windows); its lookup combo is core's (core/catalogos/ui).
list(APPEND ZV_BACKOFFICE_SOURCES marcoreporte.cpp marcoreporte.h)
list(APPEND ZV_BACKOFFICE_LIBS zv_print)
list(APPEND ZV_BACKOFFICE_UI_SOURCES filtroreporte.cpp filtroreporte.h)
list(APPEND ZV_BACKOFFICE_UI_LIBS zv_print_ui)
