# The consumption screen (billiard and bar), its line dialogs and the named-order dialogs.
list(APPEND ZV_TABLES_SOURCES consumo.cpp consumo.h)
list(APPEND ZV_TABLES_UI_SOURCES consumesa.cpp consumesa.h lineaconsumo.cpp lineaconsumo.h ordenconsumo.cpp
    ordenconsumo.h)
