# Form and process routines: processes, environment, outside programs, serial ports (zv_core);
# the window counts (zv_core_ui).
list(APPEND ZV_CORE_SOURCES procesos.cpp procesos.h)
list(APPEND ZV_CORE_UI_SOURCES procesos_formas.cpp)
