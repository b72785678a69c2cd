# Table dialogs: moving a sale to a table, the opening's change and the split account.
list(APPEND ZV_TABLES_SOURCES movimesas.cpp movimesas.h separacion.cpp separacion.h)
list(APPEND ZV_TABLES_UI_SOURCES
    mesadestino.cpp mesadestino.h
    momesas.cpp momesas.h
    separacta.cpp separacta.h
)
