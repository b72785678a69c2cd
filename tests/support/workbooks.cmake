# Workbooks written by the tests themselves (libxlsxwriter).
list(APPEND ZV_SUPPORT_SOURCES workbookwriter.cpp workbookwriter.h)
list(APPEND ZV_SUPPORT_LIBS PkgConfig::XLSXWRITER Qt6::Core)
