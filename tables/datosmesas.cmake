# The data of a table screen: datasets and memory tables.
list(APPEND ZV_TABLES_SOURCES
    memtable.cpp memtable.h
    datosmesas.cpp datosmesas.h
)
