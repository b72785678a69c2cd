# The guard every user action runs through, and the users' writes.
list(APPEND ZV_CORE_SOURCES accion.cpp accion.h gestionusuarios.cpp gestionusuarios.h)
