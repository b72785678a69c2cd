# Charging, discount and tip: the writes without widgets, and their dialogs.
list(APPEND ZV_TABLES_SOURCES cobro.cpp cobro.h descuento.cpp descuento.h)
list(APPEND ZV_TABLES_UI_SOURCES
    cobrar.cpp cobrar.h cobrar_p.h cobrar.ui
    desc.cpp desc.h desc.ui
    propina.cpp propina.h propina.ui
)
