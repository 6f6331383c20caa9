#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Types of declarations, in the order of their keywords.
enum ValueType : int32_t
{
    TYPE_INT = 0,
    TYPE_TIMER = 1,
    TYPE_PATH = 2,
    TYPE_ID = 3,
    TYPE_SOUND = 4,
};

// Value kinds of a node: 0-4 a variable or parameter of that type, then the literals.
enum ValueKind : int32_t
{
    VALUE_INT_LITERAL = 5,
    VALUE_FLOAT_LITERAL = 6,
    VALUE_STRING = 7, // not yet typed
    VALUE_ID_NAME = 8,
    VALUE_PATH_NAME = 9,
    VALUE_RESOURCE_ID = 10,
};

enum FunctionKind : int32_t
{
    FUNCTION_BEHAVIOR = 0,
    FUNCTION_ACTION = 1,
    FUNCTION_CONDITIONAL = 2,
};

constexpr int32_t NO_ADDRESS = -1;
constexpr uint32_t NO_DATA_INDEX = 0xFFFFFFFF; // an instance argument in error

struct DeclRecord
{
    std::string name;
    int32_t type = TYPE_INT;
    int32_t slot = 0; // frame slot, data index of a "main" variable, or negative parameter slot
};

// One parameter of a signature or one argument of a call.
struct ValueNode
{
    std::string name;   // also the text of a string or resource-id literal
    uint32_t value = 0; // integer, float bits, or a table index
    int32_t valueKind = VALUE_INT_LITERAL;
    int32_t slot = 0; // slot or data index
};

struct PrototypeRecord
{
    std::string name;
    int32_t functionKind = FUNCTION_BEHAVIOR;
    int32_t functionIndex = 0;
    std::vector<ValueNode> parameters;
};

struct FsmRecord
{
    std::string name;
    int32_t entryAddress = NO_ADDRESS;
    std::vector<ValueNode> parameters;
    std::vector<int32_t> pending; // instructions waiting for the entry address
};

// A user state, the implicit "start" state, or a generated label.
struct StateRecord
{
    std::string name;
    int32_t address = NO_ADDRESS;
    std::vector<int32_t> pending;
};

#include "tools/brannoc/SymbolTable.h"

extern SymbolTable<FsmRecord> gFsmTable;
extern SymbolTable<PrototypeRecord> gPrototypeTable;
extern SymbolTable<DeclRecord> gParameterTable; // the signature parsed last
extern SymbolTable<DeclRecord> gVariableTable;  // the fsm body or "main" being compiled
extern SymbolTable<StateRecord> gStateTable;    // states and labels of the current fsm body

void resetSymbolTables();
