# The cash and receivables reports and the catalog list reports (logic), and the filter dialogs of
# the cash and receivables reports (windows).
list(APPEND ZV_BACKOFFICE_SOURCES reportesmas.cpp reportesmas.h reportescatalogos.cpp reportescatalogos.h)
list(APPEND ZV_BACKOFFICE_UI_SOURCES freportesmas.cpp freportesmas.h)
