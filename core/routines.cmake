# Text, number and money routines; the number and money format itself is zv_text's.
list(APPEND ZV_CORE_SOURCES rutinas.cpp rutinas.h)
list(APPEND ZV_CORE_LIBS zv_text)
# Table kinds from the parameter lists, shared by the table service and the rate-band catalog.
list(APPEND ZV_CORE_SOURCES mesastipo.cpp mesastipo.h)
