/*
 * Turns declarations, calls, jumps and literals into instructions and tables in gTables, from
 * which the compiled script is written. gFrame follows the run-time frame while compiling:
 * variables are declared first, endFsmVariables fixes their depth, and calls then push literal
 * temporaries above them and drop back to that depth. A jump or fsm call whose target has no
 * address yet is emitted with operand 0, and its index waits on a list until patchList fills it
 * in. A full table reports once and drops what does not fit, and the caller carries on.
 */
#include "tools/brannoc/CodeGenerator.h"

#include "tools/brannoc/CompilerLog.h"
#include "tools/brannoc/ScriptLexer.h"

#include <algorithm>
#include <cstdio>

CompileTables gTables;

namespace
{

// A slot number is the depth just after its word is counted, so the first variable gets slot 1 and
// slot 0 belongs to none.
struct FrameCounters
{
    int32_t depth = 0;      // words in the frame: variables and literal temporaries
    int32_t pending = 0;    // variables without initial value not yet reserved
    int32_t savedDepth = 0; // the depth after the variable declarations
};

FrameCounters gFrame;
int32_t gLabelCounter = 0;

// Which tables have reported their capacity; each reports once per compilation.
struct CapacityReports
{
    bool code = false;
    bool functionImports = false;
    bool ids = false;
    bool paths = false;
    bool resourceIds = false;
    bool instances = false;
    bool data = false;
};

CapacityReports gReported;

// Answers whether one more entry fits. Only the first refusal is logged, because the caller's flag
// stays set until resetCodeGenerator.
bool hasRoom(size_t size, size_t capacity, const char* what, bool& reported)
{
    if (size < capacity)
    {
        return true;
    }
    if (!reported)
    {
        logMessage("Error: more than %zu %s in the script at line %d\n", capacity, what,
                   lineNumber());
        reported = true;
    }
    return false;
}

// Names are not looked up first, so a name used twice gets two entries and two indices. When the
// table is full nothing is added and the answer equals the capacity, an index no entry has.
int32_t appendName(std::vector<std::string>& table,
                   const std::string& name,
                   size_t capacity,
                   const char* what,
                   bool& reported)
{
    const int32_t index = static_cast<int32_t>(table.size());
    if (hasRoom(table.size(), capacity, what, reported))
    {
        table.push_back(name);
    }
    return index;
}

// The word a literal stands for; false, with a message, for a string the checks left untyped.
bool literalValue(const ValueNode& node, uint32_t& value)
{
    switch (node.valueKind)
    {
    case VALUE_INT_LITERAL:
    case VALUE_FLOAT_LITERAL:
        value = node.value;
        return true;
    case VALUE_ID_NAME:
        value = static_cast<uint32_t>(addId(node.name));
        return true;
    case VALUE_PATH_NAME:
        value = static_cast<uint32_t>(addPath(node.name));
        return true;
    case VALUE_RESOURCE_ID:
        value = static_cast<uint32_t>(addResourceId(node.name));
        return true;
    // A VALUE_STRING ends up here, since isLiteral counts it as a literal; value then keeps what
    // the caller put in it.
    default:
        logMessage("Error: We shouldn't be able to print this (generate_literal)!!\n");
        return false;
    }
}

// Relies on the order of the kinds: 0 to 4 are variables and parameters, read from their slot, and
// 5 upwards are literals.
bool isLiteral(const ValueNode& node) { return node.valueKind >= VALUE_INT_LITERAL; }

uint32_t literalDataValue(const ValueNode& node)
{
    uint32_t value = 0;
    return literalValue(node, value) ? value : 0;
}

int32_t appendData(uint32_t word)
{
    const int32_t index = static_cast<int32_t>(gTables.data.size());
    if (hasRoom(gTables.data.size(), MAX_DATA, "data words", gReported.data))
    {
        gTables.data.push_back(word);
    }
    return index;
}

// Going back to savedDepth is exact only if the call started at that depth, so calls must come
// after endFsmVariables and must not leave temporaries behind.
void endTemporaries(int32_t count)
{
    if (count > 0)
    {
        emit(OP_POP, count);
        gFrame.depth = gFrame.savedDepth;
    }
}

// Pushes each argument for the following CEXEC; answers the literal temporaries pushed.
int32_t emitCallArguments(std::vector<ValueNode>& arguments)
{
    int32_t temporaries = 0;
    for (const ValueNode& argument : arguments)
    {
        if (!isLiteral(argument))
        {
            // Parameters have negative slots and variables positive ones, so the sign picks the
            // opcode.
            emit(argument.slot < 0 ? OP_CPUSHR : OP_CPUSH, argument.slot);
            continue;
        }
        uint32_t value = 0;
        if (literalValue(argument, value))
        {
            // A literal first becomes a word of the frame and is then passed by slot like a
            // variable. With two variables declared, the arguments (first variable, 7) give CPUSH
            // 1, PUSHI 7, CPUSH 3.
            emit(OP_PUSHI, static_cast<int32_t>(value));
            ++gFrame.depth;
            emit(OP_CPUSH, gFrame.depth);
            ++temporaries;
        }
    }
    return temporaries;
}

} // namespace

void resetCodeGenerator()
{
    gTables = CompileTables{};
    gFrame = FrameCounters{};
    gLabelCounter = 0;
    gReported = CapacityReports{};
}

int32_t emit(uint32_t opcode, int32_t operand)
{
    const int32_t index = codeSize();
    if (hasRoom(gTables.code.size(), MAX_CODE, "instructions", gReported.code))
    {
        gTables.code.push_back({opcode, operand});
    }
    return index;
}

int32_t codeSize() { return static_cast<int32_t>(gTables.code.size()); }

void patchList(int32_t address, std::vector<int32_t>& pending)
{
    for (const int32_t index : pending)
    {
        // An instruction dropped for lack of room was given an index equal to codeSize(), which
        // this check skips.
        if (index >= 0 && index < codeSize())
        {
            gTables.code[static_cast<size_t>(index)].operand = address;
        }
    }
    pending.clear();
}

int32_t addFunctionImport(const std::string& name)
{
    return appendName(gTables.functionImports, name, MAX_FUNCTION_IMPORTS, "function imports",
                      gReported.functionImports);
}

int32_t addId(const std::string& name)
{
    return appendName(gTables.ids, name, MAX_IDS, "ID names", gReported.ids);
}

int32_t addPath(const std::string& name)
{
    return appendName(gTables.paths, name, MAX_PATHS, "path names", gReported.paths);
}

int32_t addResourceId(const std::string& name)
{
    return appendName(gTables.resourceIds, name, MAX_RESOURCE_IDS, "resource ids",
                      gReported.resourceIds);
}

void addInstance(int32_t entryAddress, const std::vector<ValueNode>& arguments)
{
    if (!hasRoom(gTables.instances.size(), MAX_INSTANCES, "fsm instances", gReported.instances))
    {
        return;
    }
    FsmInstance instance;
    instance.entryAddress = entryAddress;
    // Arguments past the fortieth are left out, as the parameter array has no place for them.
    instance.parameterCount = static_cast<uint32_t>(std::min(arguments.size(), MAX_FSM_PARAMETERS));
    for (uint32_t i = 0; i < instance.parameterCount; ++i)
    {
        // For an instance the slot is a data index; a slot of -1 becomes NO_DATA_INDEX in this
        // cast.
        instance.parameters[i] = static_cast<uint32_t>(arguments[i].slot);
    }
    gTables.instances.push_back(instance);
}

int32_t addDataWords(int32_t wordCount, const ValueNode* literal)
{
    const int32_t index = static_cast<int32_t>(gTables.data.size());
    for (int32_t i = 0; i < wordCount; ++i)
    {
        // The literal is resolved again for each word, so an ID, path or resource name adds one
        // table entry per word.
        appendData(literal != nullptr ? literalDataValue(*literal) : 0);
    }
    return index;
}

int32_t addDataFromNode(int32_t wordCount, const ValueNode& node)
{
    return addDataWords(wordCount, &node);
}

void resetFrame() { gFrame = FrameCounters{}; }

int32_t emitFsmVariable(const ValueNode* initialValue)
{
    uint32_t value = 0;
    if (initialValue == nullptr || !literalValue(*initialValue, value))
    {
        // Only the slot number is given out now; the RESERVE is held back so that neighbouring
        // variables share one.
        ++gFrame.pending;
        return ++gFrame.depth;
    }
    // The words held back lie below this variable and must be reserved before its PUSHI, or its
    // slot number would be wrong. Two plain variables followed by one set to 5 take slots 1, 2 and
    // 3 and give RESERVE 2, PUSHI 5.
    if (gFrame.pending != 0)
    {
        emit(OP_RESERVE, gFrame.pending);
        gFrame.pending = 0;
    }
    emit(OP_PUSHI, static_cast<int32_t>(value));
    return ++gFrame.depth;
}

// Reserves the variables still held back at the end of the declarations; without this the first
// literal temporary would land in one of their slots.
void endFsmVariables()
{
    if (gFrame.pending != 0)
    {
        emit(OP_RESERVE, gFrame.pending);
        gFrame.pending = 0;
    }
    gFrame.savedDepth = gFrame.depth;
}

// Gives "start" a fresh record with no address, so this jump waits on it until defineLabel places
// the state.
void emitJumpToStart()
{
    symtabInsert(gStateTable, "start", 0);
    auto start = std::make_unique<StateRecord>();
    start->name = "start";
    symtabSet(gStateTable, "start", 0, std::move(start));
    emitToLabel(OP_JUMP, "start");
}

void emitJumpToState(const std::string& name)
{
    if (name == "end")
    {
        // "end" is a return rather than a state. The operand counts the entries of
        // gParameterTable, so that table must still hold the signature of the fsm being compiled.
        emit(OP_FSMRETURN, symtabCount(gParameterTable));
        return;
    }
    emitToLabel(OP_JUMP, name);
}

// The counter runs on through resetFrame, so $label0, $label1 and so on stay distinct for a whole
// compilation.
std::string newLabel()
{
    char name[32];
    std::snprintf(name, sizeof name, "$label%d", gLabelCounter++);
    symtabInsert(gStateTable, name, 0);
    auto label = std::make_unique<StateRecord>();
    label->name = name;
    symtabSet(gStateTable, name, 0, std::move(label));
    return name;
}

// A jump to a placed state or label, or a jump to 0 waiting for it to be placed.
void emitToLabel(uint32_t opcode, const std::string& label)
{
    StateRecord* state = symtabGet(gStateTable, label, 0);
    if (state == nullptr)
    {
        symtabInsert(gStateTable, label, 0);
        auto created = std::make_unique<StateRecord>();
        created->name = label;
        state = created.get();
        symtabSet(gStateTable, label, 0, std::move(created));
    }
    if (state->address != NO_ADDRESS)
    {
        emit(opcode, state->address);
        return;
    }
    const int32_t index = emit(opcode, 0);
    state->pending.push_back(index);
}

// Places the label at the next instruction to be emitted. If a jump at index 4 is waiting and the
// code holds 9 instructions, instruction 4 gets operand 9, and later jumps take the 9 directly. A
// name without a record changes nothing.
void defineLabel(const std::string& label)
{
    StateRecord* state = symtabGet(gStateTable, label, 0);
    if (state != nullptr)
    {
        state->address = codeSize();
        patchList(state->address, state->pending);
    }
}

void emitFunctionCall(const PrototypeRecord& prototype, std::vector<ValueNode>& arguments)
{
    const int32_t temporaries = emitCallArguments(arguments);
    emit(OP_CEXEC, prototype.functionIndex);
    endTemporaries(temporaries);
}

void emitBehaviorCall(const PrototypeRecord& prototype,
                      std::vector<ValueNode>& arguments,
                      int32_t stateAddress)
{
    emitFunctionCall(prototype, arguments);
    emit(OP_INTERRUPT, stateAddress);
}

// Works in two passes because the depth counter does not count the PUSH instructions: every
// literal must have its slot before the first argument is pushed. With two variables, the
// arguments (first variable, 7) give PUSHI 7, PUSH 1, PUSH 3, FSMCALL, POP 1.
void emitFsmCall(FsmRecord& fsm, std::vector<ValueNode>& arguments)
{
    int32_t temporaries = 0;
    for (ValueNode& argument : arguments)
    {
        if (!isLiteral(argument))
        {
            continue;
        }
        uint32_t value = 0;
        // A literal that yields no word keeps slot 0 and is still pushed below, so the number of
        // pushed arguments stays the same.
        argument.slot = 0;
        if (literalValue(argument, value))
        {
            emit(OP_PUSHI, static_cast<int32_t>(value));
            argument.slot = ++gFrame.depth;
            ++temporaries;
        }
    }
    for (const ValueNode& argument : arguments)
    {
        emit(argument.slot < 0 ? OP_PUSHR : OP_PUSH, argument.slot);
    }
    if (fsm.entryAddress != NO_ADDRESS)
    {
        emit(OP_FSMCALL, fsm.entryAddress);
    }
    else
    {
        fsm.pending.push_back(emit(OP_FSMCALL, 0));
    }
    endTemporaries(temporaries);
}
