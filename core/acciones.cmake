# The guard every user action runs through (its failure as the user reads it), and the users'
# writes; the windows' side of the guard shows the failure and offers to reconnect.
list(APPEND ZV_CORE_SOURCES accion.cpp accion.h gestionusuarios.cpp gestionusuarios.h)
list(APPEND ZV_CORE_UI_SOURCES ejecutaaccion.cpp ejecutaaccion.h)
