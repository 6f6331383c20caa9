/*
 * Declares the opcodes, the table limits and the functions that fill gTables, the state shared by
 * one whole compilation. Within an fsm body the order matters: resetFrame, then emitFsmVariable
 * for the variables, then endFsmVariables, and only after that the calls with their temporaries.
 */
#pragma once

#include "tools/brannoc/CompileRecords.h"

#include <cstdint>
#include <string>
#include <vector>

// These numbers go into the compiled file unchanged, so renumbering one changes the file format.
enum Opcode : uint32_t
{
    OP_NOOP = 0,
    OP_PUSHI = 1,
    OP_PUSH = 2,
    OP_PUSHR = 3,
    OP_CPUSH = 4,
    OP_CPUSHR = 5,
    OP_RESERVE = 6,
    OP_POP = 7,
    OP_JUMP = 8,
    OP_BRANCH = 9,
    OP_INTERRUPT = 10,
    OP_FSMCALL = 11,
    OP_FSMRETURN = 12,
    OP_CEXEC = 13,
    OP_NOT = 14,
};

constexpr size_t MAX_CODE = 15000; // instructions
constexpr size_t MAX_FUNCTION_IMPORTS = 1000;
constexpr size_t MAX_IDS = 1000;
constexpr size_t MAX_PATHS = 1000;
constexpr size_t MAX_RESOURCE_IDS = 1000;
constexpr size_t MAX_INSTANCES = 1000;
constexpr size_t MAX_DATA = 20000; // words
// An instance is written with all 40 parameter words whatever its count, so this limit is also
// part of the file layout.
constexpr size_t MAX_FSM_PARAMETERS = 40;

struct Instruction
{
    uint32_t opcode = OP_NOOP;
    int32_t operand = 0;
};

struct FsmInstance
{
    int32_t entryAddress = NO_ADDRESS;
    uint32_t parameterCount = 0;
    uint32_t parameters[MAX_FSM_PARAMETERS] = {}; // data indices, 0 beyond the count
};

// What the compiled script file is written from.
struct CompileTables
{
    std::vector<Instruction> code;
    std::vector<std::string> functionImports;
    std::vector<std::string> ids;
    std::vector<std::string> paths;
    std::vector<std::string> resourceIds;
    std::vector<FsmInstance> instances;
    std::vector<uint32_t> data;
};

extern CompileTables gTables;

// Empties the tables, the frame counters and the label counter.
void resetCodeGenerator();

// Answers the index of the instruction, which is what the pending lists hold.
int32_t emit(uint32_t opcode, int32_t operand);
int32_t codeSize();
// Empties the list after patching, so an instruction is not patched again for a later address.
void patchList(int32_t address, std::vector<int32_t>& pending);
int32_t addFunctionImport(const std::string& name);
int32_t addId(const std::string& name);
int32_t addPath(const std::string& name);
int32_t addResourceId(const std::string& name);
void addInstance(int32_t entryAddress, const std::vector<ValueNode>& arguments);
// Answers the index of the first word; a null literal gives zeros.
int32_t addDataWords(int32_t wordCount, const ValueNode* literal);
int32_t addDataFromNode(int32_t wordCount, const ValueNode& node);

// Fsm frames: variables take slots 1, 2, 3 ...; literal temporaries the slots above them.
void resetFrame();
int32_t emitFsmVariable(const ValueNode* initialValue);
void endFsmVariables();
void emitJumpToStart();
void emitJumpToState(const std::string& name);

std::string newLabel();
void emitToLabel(uint32_t opcode, const std::string& label);
void defineLabel(const std::string& label);

void emitFunctionCall(const PrototypeRecord& prototype, std::vector<ValueNode>& arguments);
void emitBehaviorCall(const PrototypeRecord& prototype,
                      std::vector<ValueNode>& arguments,
                      int32_t stateAddress);
// Overwrites the slots of literal arguments with those of their temporaries.
void emitFsmCall(FsmRecord& fsm, std::vector<ValueNode>& arguments);
