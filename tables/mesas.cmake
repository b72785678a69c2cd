# The billiard-table screen: its actions without widgets, the parts shared with the bar screen,
# and the window.
list(APPEND ZV_TABLES_SOURCES accionesmesas.cpp accionesmesas.h)
list(APPEND ZV_TABLES_UI_SOURCES
    pantallamesas.cpp pantallamesas.h
    mesas.cpp mesas.h
    mesasbar.h
)
