# The list-report frame: statements, bounds and money texts of the reports (logic), and the
# filter dialog base with its lookup combo (windows).
list(APPEND ZV_BACKOFFICE_SOURCES marcoreporte.cpp marcoreporte.h)
list(APPEND ZV_BACKOFFICE_LIBS zv_print)
list(APPEND ZV_BACKOFFICE_UI_SOURCES filtroreporte.cpp filtroreporte.h combolookup.cpp combolookup.h)
list(APPEND ZV_BACKOFFICE_UI_LIBS zv_print_ui)
