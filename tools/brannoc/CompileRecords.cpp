/*
 * Defines the compiler's five shared symbol tables and clears them together, so no record outlives
 * a reset.
 */
#include "tools/brannoc/CompileRecords.h"

SymbolTable<FsmRecord> gFsmTable;
SymbolTable<PrototypeRecord> gPrototypeTable;
SymbolTable<DeclRecord> gParameterTable;
SymbolTable<DeclRecord> gVariableTable;
SymbolTable<StateRecord> gStateTable;

void resetSymbolTables()
{
    symtabClear(gFsmTable);
    symtabClear(gPrototypeTable);
    symtabClear(gParameterTable);
    symtabClear(gVariableTable);
    symtabClear(gStateTable);
}
