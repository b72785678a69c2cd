# The one check of every quantity a person types (sale lines, express sales, splits, stock
# movements, physical counts).
list(APPEND ZV_CORE_SOURCES cantidades.cpp cantidades.h)
