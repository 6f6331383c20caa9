/*
 * Compiles a script by recursive descent: the functions for the grammar rules read the lexer's
 * current token, check names and types against the symbol tables and emit code as they go, with no
 * syntax tree in between. compileScript resets the shared tables and runs parseProgram, which
 * takes the declarations and then the main block. As a rule, a bool parse function answers false
 * when the current token cannot start it and true once it is under way, even after an error, so
 * that parsing goes on. Forward references to states and FSMs wait in the pending lists of their
 * records.
 */
#include "tools/brannoc/ScriptParser.h"

#include "tools/brannoc/CodeGenerator.h"
#include "tools/brannoc/CompileRecords.h"
#include "tools/brannoc/CompilerLog.h"
#include "tools/brannoc/ScriptLexer.h"

#include <bit>
#include <charconv>
#include <climits>
#include <cstring>

namespace
{

// A parsed call before it is checked: literal arguments are typed by their own look, and
// argumentAgrees may later retype the strings among them.
struct Call
{
    std::string name;
    std::vector<ValueNode> arguments;
};

// The labels of one condition: the false label of the and-term being compiled, the true label
// of the whole condition; empty until first used.
struct ConditionGroup
{
    std::string falseLabel;
    std::string trueLabel;
};

bool isKeyword(int32_t keyword) { return currentToken().kind == keyword; }

bool isPunct(char c) { return currentToken().kind == TK_PUNCT && currentToken().text[0] == c; }

// Where a rule names a character or keyword, whatever token stands there is taken for it.
void expectPunct(char c, const char* message)
{
    // The message is used as a format and must hold one %d for the line number.
    if (!isPunct(c))
    {
        logMessage(message, lineNumber());
    }
    nextToken();
}

void expectKeyword(int32_t keyword, const char* message)
{
    if (!isKeyword(keyword))
    {
        logMessage(message, lineNumber());
    }
    nextToken();
}

bool acceptKeyword(int32_t keyword)
{
    if (!isKeyword(keyword))
    {
        return false;
    }
    nextToken();
    return true;
}

bool isVariableKind(int32_t kind) { return kind >= TYPE_INT && kind <= TYPE_SOUND; }

// Types string literals by the parameter they stand against.
bool argumentAgrees(int32_t type, ValueNode& actual)
{
    if (actual.valueKind == type)
    {
        return true;
    }
    switch (actual.valueKind)
    {
    case VALUE_INT_LITERAL:
        return type == TYPE_INT;
    case VALUE_FLOAT_LITERAL:
        return type == TYPE_TIMER;
    case VALUE_STRING:
        if (type == TYPE_PATH || type == TYPE_ID)
        {
            // The caller's node is changed: a string against a path parameter becomes
            // VALUE_PATH_NAME. The retyped kinds have cases of their own below, because
            // parseInstance checks the same arguments twice.
            actual.valueKind = type == TYPE_PATH ? VALUE_PATH_NAME : VALUE_ID_NAME;
            return true;
        }
        return false;
    case VALUE_PATH_NAME:
        return type == TYPE_PATH;
    case VALUE_ID_NAME:
        return type == TYPE_ID;
    case VALUE_RESOURCE_ID:
        return type == TYPE_SOUND;
    default:
        return false;
    }
}

void checkArguments(const std::vector<ValueNode>& formals,
                    std::vector<ValueNode>& actuals,
                    const std::string& name)
{
    // The pairs that exist on both sides are checked first, so that strings get their type even
    // when the counts differ.
    const size_t common = std::min(formals.size(), actuals.size());
    for (size_t i = 0; i < common; ++i)
    {
        if (!argumentAgrees(formals[i].valueKind, actuals[i]))
        {
            logMessage("Error: parameter %d of the call to %s at line %d does not agree with the "
                       "prototype\n",
                       static_cast<int>(i + 1), name.c_str(), lineNumber());
        }
    }
    if (formals.size() != actuals.size())
    {
        logMessage("Error: parameter count for the call to %s at line %d does not agree with the "
                   "prototype\n",
                   name.c_str(), lineNumber());
    }
}

// A literal must fit the 32 bits of its data word; one that does not is an error (its value is
// then the nearest that fits, so the compilation goes on).
int32_t parseIntegerText(const char* text)
{
    // Read into 64 bits so that a value just outside 32 bits can be compared: 2147483648 is read,
    // logged and becomes 2147483647. A text too long for 64 bits fails in from_chars and takes the
    // same way.
    long long value = 0;
    const char* end = text + std::strlen(text);
    const bool read = std::from_chars(text, end, value).ec == std::errc{};
    if (!read || value < INT32_MIN || value > INT32_MAX)
    {
        logMessage("Error: integer literal %s out of range at line %d\n", text, lineNumber());
        return text[0] == '-' ? INT32_MIN : INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

float parseFloatText(const char* text)
{
    float value = 0.0f;
    // from_chars ignores the locale, so the decimal separator is a point everywhere; for a text
    // out of range, value stays 0.
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

// literal -> integer | float | string | resource id
bool parseLiteral(ValueNode& node)
{
    // Refers to the lexer's own token, so its text must be used before nextToken below overwrites
    // it.
    const Token& token = currentToken();
    node = ValueNode{};
    switch (token.kind)
    {
    case TK_INTLITERAL:
        node.valueKind = VALUE_INT_LITERAL;
        node.value = static_cast<uint32_t>(parseIntegerText(token.text));
        break;
    case TK_FLOATLITERAL:
        node.valueKind = VALUE_FLOAT_LITERAL;
        // The float's bit pattern is stored, not a converted integer: 1.0 becomes 0x3F800000.
        node.value = std::bit_cast<uint32_t>(parseFloatText(token.text));
        break;
    case TK_STRINGLITERAL:
        node.valueKind = VALUE_STRING;
        node.name = token.text;
        break;
    case TK_RESOURCEID:
        node.valueKind = VALUE_RESOURCE_ID;
        node.name = token.text;
        break;
    default:
        return false;
    }
    nextToken();
    return true;
}

// typed-name -> type-keyword identifier
bool parseTypedDecl(DeclRecord& decl)
{
    // Indexed by decl.type, so the order must be that of the keywords from KW_INT to KW_SOUND.
    static const char* const kindNames[] = {"integer", "timer", "path", "id", "sound"};
    const int32_t kind = currentToken().kind;
    // Answers false without a message and without consuming anything when no type keyword stands
    // here: this is how lists of variables and empty parameter lists end.
    if (kind < KW_INT || kind > KW_SOUND)
    {
        return false;
    }
    decl = DeclRecord{};
    // The keyword ids 11 to 15 become the types 0 to 4: timer is 12 and gives 1.
    decl.type = kind - KW_INT;
    nextToken();
    if (currentToken().kind != TK_LABEL)
    {
        logMessage("Error: label not found in %s declaration at line %d\n", kindNames[decl.type],
                   lineNumber());
        return false;
    }
    decl.name = currentToken().text;
    // Taken before nextToken, which may already move on to a later line.
    const int line = lineNumber();
    nextToken();
    if (symtabContains(gPrototypeTable, decl.name, 0))
    {
        logMessage("Variable %s at line %d already declared as prototype\n", decl.name.c_str(),
                   line);
        return false;
    }
    if (symtabContains(gFsmTable, decl.name, 0))
    {
        logMessage("Variable %s at line %d already declared as fsm\n", decl.name.c_str(), line);
        return false;
    }
    return true;
}

DeclRecord* enterDecl(SymbolTable<DeclRecord>& table, const DeclRecord& decl)
{
    symtabInsert(table, decl.name, 0);
    auto record = std::make_unique<DeclRecord>(decl);
    // Taken before the move below, which leaves record empty; parseSignature uses it to fill in
    // the slot later.
    DeclRecord* entered = record.get();
    symtabSet(table, decl.name, 0, std::move(record));
    return entered;
}

// signature -> identifier "(" [param-decl {"," param-decl}] ")"
bool parseSignature(std::string& name, std::vector<ValueNode>& parameters)
{
    if (currentToken().kind != TK_LABEL)
    {
        return false;
    }
    name = currentToken().text;
    nextToken();
    expectPunct('(', "Error: left paren not found in function declaration at line %d\n");
    // The table keeps the parameters of the latest signature, where parseArg finds them while an
    // FSM body that follows is compiled.
    symtabClear(gParameterTable);
    parameters.clear();
    std::vector<DeclRecord*> records;
    DeclRecord decl;
    auto addParameter = [&]()
    {
        records.push_back(enterDecl(gParameterTable, decl));
        ValueNode node;
        node.name = decl.name;
        node.valueKind = decl.type;
        parameters.push_back(node);
    };
    if (parseTypedDecl(decl))
    {
        addParameter();
        while (isPunct(','))
        {
            nextToken();
            if (parseTypedDecl(decl))
            {
                addParameter();
            }
            else
            {
                logMessage("Error: parameter expected at line %d\n", lineNumber());
            }
        }
    }
    const int32_t count = static_cast<int32_t>(parameters.size());
    // Slots count back from the last parameter and so need the final count: with three parameters
    // they are -4, -3 and -2. The table record and the list entry get the same slot.
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t slot = -(count - i + 1);
        parameters[static_cast<size_t>(i)].slot = slot;
        records[static_cast<size_t>(i)]->slot = slot;
    }
    expectPunct(')', "Error: right paren not found in function declaration at line %d\n");
    return true;
}

// argument -> identifier | literal
bool parseArg(ValueNode& node)
{
    // A token that is no argument, such as the right paren of an empty call, answers false without
    // a message.
    if (currentToken().kind != TK_LABEL)
    {
        return parseLiteral(node);
    }
    const std::string name = currentToken().text;
    // Parameters are looked up first, so one hides a variable of the same name.
    const DeclRecord* decl = symtabGet(gParameterTable, name, 0);
    if (decl == nullptr)
    {
        decl = symtabGet(gVariableTable, name, 0);
    }
    if (decl == nullptr)
    {
        logMessage("Error: parameter \"%s\" not found in symbol tables at line %d\n", name.c_str(),
                   lineNumber());
        nextToken();
        return false;
    }
    node = ValueNode{};
    node.name = decl->name;
    node.valueKind = decl->type;
    node.slot = decl->slot;
    nextToken();
    return true;
}

// call -> identifier "(" [argument {"," argument}] ")"
bool parseCall(Call& call)
{
    if (currentToken().kind != TK_LABEL)
    {
        return false;
    }
    call = Call{};
    call.name = currentToken().text;
    nextToken();
    expectPunct('(', "Error: left paren not found in function call at line %d\n");
    ValueNode node;
    if (parseArg(node))
    {
        call.arguments.push_back(node);
        while (isPunct(','))
        {
            nextToken();
            if (parseArg(node))
            {
                call.arguments.push_back(node);
            }
            else
            {
                logMessage("Error: parameter expected at line %d\n", lineNumber());
            }
        }
    }
    expectPunct(')', "Error: right paren not found in function call at line %d\n");
    // True once a name was found, whatever was wrong after it. parseTransition and parseMain loop
    // on such answers, and the consumed name makes each round advance.
    return true;
}

PrototypeRecord* findPrototype(const Call& call)
{
    PrototypeRecord* prototype = symtabGet(gPrototypeTable, call.name, 0);
    if (prototype == nullptr)
    {
        logMessage("Error: function %s at line %d has not been prototyped\n", call.name.c_str(),
                   lineNumber());
    }
    return prototype;
}

// A call of a native function in a condition or a statement; any function kind.
bool parseFunctionCall()
{
    Call call;
    if (!parseCall(call))
    {
        return false;
    }
    // Without a prototype nothing is emitted, but the call has been consumed, so the answer is
    // still true.
    if (const PrototypeRecord* prototype = findPrototype(call))
    {
        checkArguments(prototype->parameters, call.arguments, call.name);
        emitFunctionCall(*prototype, call.arguments);
    }
    return true;
}

bool parseCondition();

// Parenthesised conditions nest at most this deep, so no input can exhaust the stack.
constexpr int MAX_CONDITION_DEPTH = 100;
// Counts open parentheses across the recursion of parsePrimary and parseCondition. compileScript
// resets it, since a CErrorLimit thrown in between skips the decrement.
int gConditionDepth = 0;

// primary -> call | "(" condition ")"
bool parsePrimary()
{
    if (!isPunct('('))
    {
        return parseFunctionCall();
    }
    if (gConditionDepth >= MAX_CONDITION_DEPTH)
    {
        logMessage("Error: conditions nested more than %d deep at line %d\n", MAX_CONDITION_DEPTH,
                   lineNumber());
        return false;
    }
    nextToken();
    ++gConditionDepth;
    // The inner condition has a ConditionGroup of its own, so its labels do not mix with those
    // around it.
    const bool found = parseCondition();
    --gConditionDepth;
    if (!found)
    {
        logMessage("Error: no conditional in parentheses at line %d\n", lineNumber());
    }
    expectPunct(')', "Error: right paren not found at line %d\n");
    return true;
}

// not-term -> "not" primary | primary
bool parseNotTerm()
{
    if (!acceptKeyword(KW_NOT))
    {
        return parsePrimary();
    }
    if (!parsePrimary())
    {
        logMessage("Error: missing operand for NOT at line %d\n", lineNumber());
    }
    // Emitted after the operand it applies to. The operand is a primary, so "not a and b" negates
    // a alone.
    emit(OP_NOT, 0);
    return true;
}

// and-term -> not-term {"and" not-term}
bool parseAndTerm(ConditionGroup& group)
{
    if (!parseNotTerm())
    {
        return false;
    }
    // A left operand is followed by a branch to one shared label at the end of the term, so the
    // first false operand skips the rest. For "a and b and c" the order is a, branch, b, branch,
    // c, label; a term without "and" makes no label.
    while (acceptKeyword(KW_AND))
    {
        if (group.falseLabel.empty())
        {
            group.falseLabel = newLabel();
        }
        emitToLabel(OP_BRANCH, group.falseLabel);
        if (!parseNotTerm())
        {
            logMessage("Error: missing operand for AND at line %d\n", lineNumber());
        }
    }
    if (!group.falseLabel.empty())
    {
        defineLabel(group.falseLabel);
        // The next and-term skips to its own end, not back to this one's.
        group.falseLabel.clear();
    }
    return true;
}

// condition -> and-term {"or" and-term}
bool parseCondition()
{
    ConditionGroup group;
    if (!parseAndTerm(group))
    {
        return false;
    }
    while (acceptKeyword(KW_OR))
    {
        // The branch is taken when the term so far is false and passes over the jump behind it:
        // with codeSize() at 10 the branch stands at 10, the jump at 11, and the target 12 is the
        // next term. When the term is true, the jump goes to the end of the condition. "a or b"
        // thus becomes a, branch, jump, b, label.
        emit(OP_BRANCH, codeSize() + 2);
        if (group.trueLabel.empty())
        {
            group.trueLabel = newLabel();
        }
        emitToLabel(OP_JUMP, group.trueLabel);
        if (!parseAndTerm(group))
        {
            logMessage("Error: missing operand for OR at line %d\n", lineNumber());
        }
    }
    if (!group.trueLabel.empty())
    {
        defineLabel(group.trueLabel);
    }
    return true;
}

FsmRecord* findFsm(const Call& call)
{
    FsmRecord* fsm = symtabGet(gFsmTable, call.name, 0);
    if (fsm == nullptr)
    {
        logMessage("Error: FSM %s at line %d has not been prototyped\n", call.name.c_str(),
                   lineNumber());
    }
    return fsm;
}

// statement -> call | "call" "<" call ">"
bool parseStatement()
{
    if (!acceptKeyword(KW_CALL))
    {
        return parseFunctionCall();
    }
    expectPunct('<', "Error: left arrow not found in FSM call at line %d\n");
    Call call;
    if (!parseCall(call))
    {
        logMessage("Error: no fsm in for FSM call at line %d\n", lineNumber());
    }
    else if (FsmRecord* fsm = findFsm(call))
    {
        checkArguments(fsm->parameters, call.arguments, call.name);
        // The record is passed, so a call may come before the FSM's body; parseProgram reports the
        // FSMs whose pending list is still filled at the end.
        emitFsmCall(*fsm, call.arguments);
    }
    expectPunct('>', "Error: right arrow not found in FSM call at line %d\n");
    return true;
}

// transition -> "if" "<" condition ">" "then" "{" {statement} "}" "transition" "(" identifier ")"
void parseTransition()
{
    expectPunct('<', "Error: left arrow not found in transition at line %d\n");
    if (!parseCondition())
    {
        logMessage("Error: no conditional call in for transition at line %d\n", lineNumber());
    }
    // Target for a false condition: the statements and the jump to the new state are passed over
    // and the next transition is tried.
    const std::string skip = newLabel();
    emitToLabel(OP_BRANCH, skip);
    expectPunct('>', "Error: right arrow not found in transition at line %d\n");
    expectKeyword(KW_THEN, "Error: keyword THEN not found in transition at line %d\n");
    expectPunct('{', "Error: left brace not found in transition at line %d\n");
    while (parseStatement())
    {
    }
    expectPunct('}', "Error: right brace not found in transition at line %d\n");
    expectKeyword(KW_TRANSITION, "Error: keyword TRANSITION not found in transition at line %d\n");
    expectPunct('(', "Error: left paren not found in transition at line %d\n");
    if (currentToken().kind == TK_LABEL)
    {
        // The state may be defined further down; parseFsmBody reports the ones that are still
        // missing after the last state.
        emitJumpToState(currentToken().text);
        nextToken();
    }
    else
    {
        logMessage("Error: destination state not found in transition at line %d\n", lineNumber());
    }
    expectPunct(')', "Error: right paren not found in state definition at line %d\n");
    defineLabel(skip);
}

// Enters or places the state's label; a label in error gives no state record.
void defineState(int32_t address)
{
    if (currentToken().kind != TK_LABEL)
    {
        logMessage("Error: no label specified for state definition at line %d\n", lineNumber());
        return;
    }
    const std::string name = currentToken().text;
    // A record can already exist because an earlier transition jumps to this state; its address is
    // NO_ADDRESS until the definition is reached.
    StateRecord* state = symtabGet(gStateTable, name, 0);
    if (name == "end")
    {
        logMessage("Error: the end state cannot be defined by the user - line %d\n", lineNumber());
    }
    else if (state == nullptr)
    {
        symtabInsert(gStateTable, name, 0);
        auto record = std::make_unique<StateRecord>();
        record->name = name;
        record->address = address;
        symtabSet(gStateTable, name, 0, std::move(record));
    }
    else if (state->address == NO_ADDRESS)
    {
        // No code has been emitted since parseState took the address, so the label lands on the
        // same place.
        defineLabel(name);
    }
    else
    {
        logMessage("Error: state %s at line %d already defined\n", name.c_str(), lineNumber());
    }
    nextToken();
}

// state -> "state" identifier "<" call ">" "{" {transition} "}"
void parseState()
{
    // Taken before any code of the state is emitted: jumps to the state arrive here, and
    // emitBehaviorCall gets this address at the end.
    const int32_t address = codeSize();
    defineState(address);
    expectPunct('<', "Error: left arrow not found in state definition at line %d\n");
    Call behavior;
    const PrototypeRecord* prototype = nullptr;
    if (!parseCall(behavior))
    {
        logMessage("Error: behavior call not found in state definition at line %d\n", lineNumber());
    }
    else if ((prototype = findPrototype(behavior)) != nullptr)
    {
        if (prototype->functionKind != FUNCTION_BEHAVIOR)
        {
            logMessage("Error: function %s at line %d is not a behavior\n", behavior.name.c_str(),
                       lineNumber());
        }
        checkArguments(prototype->parameters, behavior.arguments, behavior.name);
    }
    expectPunct('>', "Error: right arrow not found in state definition at line %d\n");
    expectPunct('{', "Error: left brace not found in state definition at line %d\n");
    while (acceptKeyword(KW_IF))
    {
        parseTransition();
    }
    expectPunct('}', "Error: right brace not found in state definition at line %d\n");
    // The behavior stands before the transitions in the source, but its code comes after theirs,
    // so the parsed call is kept until the closing brace.
    if (prototype != nullptr)
    {
        emitBehaviorCall(*prototype, behavior.arguments, address);
    }
}

// variable-declaration -> typed-name ["=" literal]; the initial value is kept only when it agrees
// with the variable's type. Answers false at the first token that starts no typed name.
bool parseVariable(DeclRecord& decl, ValueNode& initial, bool& hasInitial)
{
    if (!parseTypedDecl(decl))
    {
        return false;
    }
    hasInitial = false;
    if (currentToken().kind == TK_EQUALS)
    {
        nextToken();
        hasInitial = parseLiteral(initial);
    }
    if (symtabContains(gVariableTable, decl.name, 0))
    {
        logMessage("Error: variable already declared for %s at line %d\n", decl.name.c_str(),
                   lineNumber());
        // An empty name marks a duplicate: the declaration was read, so the answer is true and the
        // list goes on, but the callers enter nothing for it.
        decl.name.clear();
        return true;
    }
    hasInitial = hasInitial && argumentAgrees(decl.type, initial);
    return true;
}

void parseFsmVariables()
{
    // Variables belong to one FSM; those of the FSM before are forgotten here.
    symtabClear(gVariableTable);
    resetFrame();
    DeclRecord decl;
    ValueNode initial;
    bool hasInitial = false;
    while (parseVariable(decl, initial, hasInitial))
    {
        if (!decl.name.empty())
        {
            decl.slot = emitFsmVariable(hasInitial ? &initial : nullptr);
            enterDecl(gVariableTable, decl);
        }
    }
    endFsmVariables();
}

void parseMainVariables()
{
    symtabClear(gVariableTable);
    DeclRecord decl;
    ValueNode initial;
    bool hasInitial = false;
    while (parseVariable(decl, initial, hasInitial))
    {
        if (!decl.name.empty())
        {
            // Main variables live in data words, not in an FSM's frame, so their slot is a data
            // index. storeInstanceArguments relies on that when it leaves a variable's slot alone.
            decl.slot = addDataWords(1, hasInitial ? &initial : nullptr);
            enterDecl(gVariableTable, decl);
        }
    }
}

// fsm-body -> "{" {variable-declaration} {state} "}"
void parseFsmBody()
{
    nextToken();
    parseFsmVariables();
    // State names are local to one FSM, so two FSMs may use the same ones.
    symtabClear(gStateTable);
    emitJumpToStart();
    while (acceptKeyword(KW_STATE))
    {
        parseState();
    }
    expectPunct('}', "Error: right brace not found in fsm definition at line %d\n");
    symtabForEach(gStateTable,
                  [](SymbolEntry<StateRecord>& entry, StateRecord* state)
                  {
                      if (state != nullptr && !state->pending.empty())
                      {
                          logMessage("Error: state %s not defined at line %d\n", entry.name.c_str(),
                                     lineNumber());
                      }
                  });
}

// fsm-declaration -> "fsm" signature [fsm-body]
void parseFsm()
{
    std::string name;
    std::vector<ValueNode> parameters;
    if (!parseSignature(name, parameters))
    {
        logMessage("Error: fsm declaration not found at line %d\n", lineNumber());
        return;
    }
    FsmRecord* fsm = symtabGet(gFsmTable, name, 0);
    if (fsm != nullptr)
    {
        checkArguments(parameters, fsm->parameters, name);
        fsm->entryAddress = codeSize();
        // Calls made before this point wait in pending and now get the address.
        patchList(fsm->entryAddress, fsm->pending);
    }
    else if (parameters.size() > MAX_FSM_PARAMETERS)
    {
        // Refused: an instance record holds at most this many parameter words.
        logMessage("Error: Too many parameters in fsm definition at line %d\n", lineNumber());
    }
    else
    {
        symtabInsert(gFsmTable, name, 0);
        auto record = std::make_unique<FsmRecord>();
        record->name = name;
        record->parameters = parameters;
        fsm = record.get();
        // Entered before the body is parsed, so the FSM can call itself and its variables cannot
        // take its name.
        symtabSet(gFsmTable, name, 0, std::move(record));
    }
    if (isPunct('{'))
    {
        // Null for a refused FSM; its body is still parsed, so the errors in it are logged and the
        // tokens after it are read in step.
        if (fsm != nullptr)
        {
            fsm->entryAddress = codeSize();
        }
        parseFsmBody();
    }
}

// prototype -> "prototype" function-kind signature
void parsePrototype()
{
    int32_t functionKind = 0;
    if (acceptKeyword(KW_BEHAVIOR))
    {
        functionKind = FUNCTION_BEHAVIOR;
    }
    else if (acceptKeyword(KW_ACTION))
    {
        functionKind = FUNCTION_ACTION;
    }
    else if (acceptKeyword(KW_CONDITIONAL))
    {
        functionKind = FUNCTION_CONDITIONAL;
    }
    else
    {
        logMessage("Error: prototype declaration not found at line %d\n", lineNumber());
        return;
    }
    std::string name;
    std::vector<ValueNode> parameters;
    if (!parseSignature(name, parameters))
    {
        logMessage("Error: function declaration not found at line %d\n", lineNumber());
        return;
    }
    // Tested before addFunctionImport, so a repeated prototype adds no second import.
    if (symtabContains(gPrototypeTable, name, 0))
    {
        logMessage("Error: prototype already declared for %s at line %d\n", name.c_str(),
                   lineNumber());
        return;
    }
    symtabInsert(gPrototypeTable, name, 0);
    auto record = std::make_unique<PrototypeRecord>();
    record->name = name;
    record->functionKind = functionKind;
    record->functionIndex = addFunctionImport(name);
    record->parameters = parameters;
    symtabSet(gPrototypeTable, name, 0, std::move(record));
}

// include -> "include" (string | resource id)
void parseInclude()
{
    const Token& token = currentToken();
    if (token.kind != TK_STRINGLITERAL && token.kind != TK_RESOURCEID)
    {
        logMessage("Error: no file specified in include statement at line %d\n", lineNumber());
        return;
    }
    // The included file's tokens come first; the including file goes on after it ends.
    const std::string name = token.text;
    // On success pushInclude has already made the first token of the included file current; when
    // it fails, the file name is still current and must be stepped over. Reading on before the
    // push would take a token of the including file too early.
    if (!pushInclude(name.c_str()))
    {
        nextToken();
    }
}

// declaration -> prototype | include | fsm-declaration
bool parseDeclaration()
{
    if (acceptKeyword(KW_PROTOTYPE))
    {
        parsePrototype();
    }
    else if (acceptKeyword(KW_INCLUDE))
    {
        parseInclude();
    }
    else if (acceptKeyword(KW_FSM))
    {
        parseFsm();
    }
    else
    {
        return false;
    }
    return true;
}

// Stores the literal arguments that agree with their parameters as data words; every argument
// gets the data index of its value, or none when it is in error.
void storeInstanceArguments(const FsmRecord& fsm, Call& call)
{
    // For an FSM taking (int, path), the call f(5, "p", 7) stores 5 as a data word, turns "p" into
    // a path name and stores it, and gives the third argument NO_DATA_INDEX. The message about
    // surplus arguments comes once, at the first of them.
    for (size_t i = 0; i < call.arguments.size(); ++i)
    {
        ValueNode& argument = call.arguments[i];
        if (i >= fsm.parameters.size())
        {
            if (i == fsm.parameters.size())
            {
                logMessage("Error: call to %s at line %d has too many parameters\n",
                           call.name.c_str(), lineNumber());
            }
            argument.slot = static_cast<int32_t>(NO_DATA_INDEX);
        }
        else if (!argumentAgrees(fsm.parameters[i].valueKind, argument))
        {
            argument.slot = static_cast<int32_t>(NO_DATA_INDEX);
        }
        else if (!isVariableKind(argument.valueKind))
        {
            argument.slot = addDataFromNode(1, argument);
        }
    }
}

void parseInstance(Call& call)
{
    const FsmRecord* fsm = findFsm(call);
    if (fsm == nullptr)
    {
        return;
    }
    // Runs before the check, which logs the type mismatches that are passed over here without a
    // message.
    storeInstanceArguments(*fsm, call);
    checkArguments(fsm->parameters, call.arguments, call.name);
    if (fsm->entryAddress == NO_ADDRESS)
    {
        logMessage("Error: FSM %s at line %d has been prototyped, but not defined\n",
                   call.name.c_str(), lineNumber());
    }
    addInstance(fsm->entryAddress, call.arguments);
}

// main-block -> "main" "{" {variable-declaration} {call} "}"
bool parseMain()
{
    if (!acceptKeyword(KW_MAIN))
    {
        return false;
    }
    expectPunct('{', "Error: left brace not found in main definition at line %d\n");
    // Without this, parseArg would find the parameters of the last signature parsed.
    symtabClear(gParameterTable);
    parseMainVariables();
    Call call;
    while (parseCall(call))
    {
        parseInstance(call);
    }
    expectPunct('}', "Error: right brace not found in main definition at line %d\n");
    return true;
}

// program -> {declaration} main-block
void parseProgram()
{
    while (parseDeclaration())
    {
    }
    if (!parseMain())
    {
        logMessage("Error: no main loop in program!\n");
    }
    if (currentToken().kind != TK_END)
    {
        logMessage("Error: code after main loop!\n");
    }
    // Checked last, as an FSM may be called before its body is reached.
    symtabForEach(gFsmTable,
                  [](SymbolEntry<FsmRecord>& entry, FsmRecord* fsm)
                  {
                      if (fsm != nullptr && !fsm->pending.empty())
                      {
                          logMessage("Error: FSM %s not defined at line %d\n", entry.name.c_str(),
                                     lineNumber());
                      }
                  });
}

} // namespace

// Takes the file over and closes it. The answer is true even when errors were logged, so the log
// tells whether the script compiled without them.
bool compileScript(FILE* file)
{
    resetSymbolTables();
    resetCodeGenerator();
    gConditionDepth = 0;
    setStopAtErrorLimit(true);
    try
    {
        // Inside the try because the first token is read here and a message from it can throw.
        setSourceFile(file);
        parseProgram();
    }
    catch (const CErrorLimit&)
    {
        // The log says where it stopped; what was generated so far is kept.
    }
    // Messages logged after this, such as those of the link file, come outside the try and must
    // not throw.
    setStopAtErrorLimit(false);
    // After CErrorLimit the script and its includes can still be open.
    closeSourceFiles();
    return true;
}
