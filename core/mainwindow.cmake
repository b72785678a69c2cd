# Start-up, main window and calculator.
list(APPEND ZV_CORE_SOURCES arranque.cpp arranque.h)
# The station's state: connections, rights, values, key listener; owned by main().
list(APPEND ZV_CORE_SOURCES estacion.cpp estacion.h)
list(APPEND ZV_CORE_LIBS zv_input zv_messages)
list(APPEND ZV_CORE_UI_SOURCES principal.cpp principal.h principal.ui
    fondomdi.cpp fondomdi.h estadoteclas.cpp estadoteclas.h iconosbarra.cpp iconosbarra.h
    asistenteprincipal.cpp asistenteprincipal.h
    calculadora.cpp calculadora.h calculadora.ui)
# The main window owns the program-wide key listener that the windows' key captures use.
list(APPEND ZV_CORE_UI_LIBS zv_input)
# The cash state in the parameter row, read by the main window and the cash opening.
list(APPEND ZV_CORE_SOURCES caja.cpp caja.h)
# Two-database transactions left half committed by a station that died, resolved at start-up.
list(APPEND ZV_CORE_SOURCES pendientes.cpp pendientes.h)
# The frame of the catalog windows: grid, buttons, search, and the add/modify dialog.
list(APPEND ZV_CORE_UI_SOURCES ventanacatalogo.cpp ventanacatalogo.h)
