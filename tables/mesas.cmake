# The table screens: the billiard screen's actions without widgets, the parts and the base both
# screens share, the billiard and the bar window.
list(APPEND ZV_TABLES_SOURCES accionesmesas.cpp accionesmesas.h)
list(APPEND ZV_TABLES_UI_SOURCES
    pantallamesas.cpp pantallamesas.h
    mesasbase.cpp mesasbase.h
    mesas.cpp mesas.h
    mesasbar.cpp mesasbar.h
)
