#include "core/program.h"

// Built empty, in this order, before the driver starts; destroyed in reverse order at exit.
INTERN_TABLE<std::string> constantTable;
INTERN_TABLE<int32_t> integerTable;
INTERN_TABLE<COMPLEX_TERM> complexTermTable;
INTERN_TABLE<std::string> functionSymbolTable;
PREDICATE_TABLE predicateTable;
ATOM_STORE atomStore;

void resetInterningTables() {
    atomStore.clear();
    predicateTable.clear();
    functionSymbolTable.clear();
    complexTermTable.clear();
    integerTable.clear();
    constantTable.clear();
}
