/*
 * Compiles small scripts and checks what they leave in gTables: the instruction listing, the name
 * tables, the data words and the fsm instances of main. Each test goes through compileText, whose
 * returned log is compared as well, so an unexpected message fails a test even when the tables are
 * right. The expected listings use absolute instruction addresses, counted from 0 at the first
 * line, so one added or dropped instruction shifts the jump targets after it.
 */
#include "tools/brannoc/CodeGenerator.h"

#include "tests/tools/brannoc/BrannocTestUtil.h"
#include "tools/brannoc/CompileRecords.h"

#include <gtest/gtest.h>

namespace
{

// The order of the prototypes fixes the CEXEC operands in the listings: W is 0, A is 1, B is 2, C
// is 3 and D is 4. A prototype that a case adds after these becomes 5.
const std::string CONDITIONS = "prototype behavior W() prototype conditional A() "
                               "prototype conditional B() prototype conditional C() "
                               "prototype conditional D() ";

// One state that runs W and has a single transition, so the listing differs only by the code of
// the condition and the jump to the destination.
std::string transitionTo(const std::string& condition, const std::string& destination)
{
    return CONDITIONS + "fsm F() { state start <W()> { if <" + condition +
           "> then { } transition(" + destination + ") } } main { }";
}

// BRANCH jumps when the last condition was false. For "A() and B() or C()", a false A goes from 2
// to the branch at 4, which sees the same result and goes on to 6 to try C. If A and B hold, JUMP
// 7 skips C, and BRANCH 9 falls through to the transition's JUMP 1. INTERRUPT 1 leads back to the
// first test of the state.
TEST(CodeGenerator, GeneratesKnownCode)
{
    // Variables are numbered from 1 in order of declaration, so d in the first case is CPUSH 4.
    // Fsm parameters are reached with negative operands, the last one at -2: with a, b and c, a is
    // -4 and c is -2. In the fsm call, "Tank" and 2.0 are pushed first as temporaries 2 and 3
    // above x, then all four arguments are pushed in order, and POP 2 removes the two temporaries
    // after the call.
    const struct
    {
        std::string script;
        std::string code;
    } cases[] = {
        // Variables: pending reserves are flushed before each initialised one.
        {"prototype behavior B(int x) fsm F() { int a int b timer c = 1.5 int d "
         "state start <B(d)> { } } main { }",
         "RESERVE 2\nPUSHI 1069547520\nRESERVE 1\nJUMP 4\nCPUSH 4\nCEXEC 0\nINTERRUPT 4\n"},
        // A literal argument is a temporary above the variables.
        {"prototype behavior b(int n, int m) fsm F() { int x state start <b(3, x)> { } } main { }",
         "RESERVE 1\nJUMP 2\nPUSHI 3\nCPUSH 2\nCPUSH 1\nCEXEC 0\nPOP 1\nINTERRUPT 2\n"},
        {transitionTo("A() and B() or C()", "start"),
         "JUMP 1\nCEXEC 1\nBRANCH 4\nCEXEC 2\nBRANCH 6\nJUMP 7\nCEXEC 3\nBRANCH 9\nJUMP 1\n"
         "CEXEC 0\nINTERRUPT 1\n"},
        // Each and-term skips to its own end.
        {transitionTo("A() and B() or C() and D()", "start"),
         "JUMP 1\nCEXEC 1\nBRANCH 4\nCEXEC 2\nBRANCH 6\nJUMP 9\nCEXEC 3\nBRANCH 9\nCEXEC 4\n"
         "BRANCH 11\nJUMP 1\nCEXEC 0\nINTERRUPT 1\n"},
        {transitionTo("not (A() or B()) and not C()", "start"),
         "JUMP 1\nCEXEC 1\nBRANCH 4\nJUMP 5\nCEXEC 2\nNOT 0\nBRANCH 9\nCEXEC 3\nNOT 0\n"
         "BRANCH 11\nJUMP 1\nCEXEC 0\nINTERRUPT 1\n"},
        // A state further down is patched when it is placed.
        {CONDITIONS + "fsm F() { state start <W()> { if <A()> then { } transition(later) } "
                      "state later <W()> { } } main { }",
         "JUMP 1\nCEXEC 1\nBRANCH 4\nJUMP 6\nCEXEC 0\nINTERRUPT 1\nCEXEC 0\nINTERRUPT 6\n"},
        {CONDITIONS + "prototype behavior P(int a, int c) fsm F(int a, int b, int c) "
                      "{ state start <P(a, c)> { if <A()> then { } transition(end) } } main { }",
         "JUMP 1\nCEXEC 1\nBRANCH 4\nFSMRETURN 3\nCPUSHR -4\nCPUSHR -2\nCEXEC 5\nINTERRUPT 1\n"},
        // An fsm called before its body is patched to the body's first instruction.
        {CONDITIONS + "fsm G(int n, id who, timer t, path p) fsm F(path route) { int x "
                      "state start <W()> { if <A()> then { call <G(x, \"Tank\", 2.0, route)> } "
                      "transition(start) } } "
                      "fsm G(int n, id who, timer t, path p) { state start <W()> { } } main { }",
         "RESERVE 1\nJUMP 2\nCEXEC 1\nBRANCH 13\nPUSHI 0\nPUSHI 1073741824\nPUSH 1\nPUSH 2\n"
         "PUSH 3\nPUSHR -2\nFSMCALL 15\nPOP 2\nJUMP 2\nCEXEC 0\nINTERRUPT 2\nJUMP 16\nCEXEC 0\n"
         "INTERRUPT 16\n"},
        // An initial value that does not agree with its variable is dropped.
        {"prototype behavior W() fsm F() { int a = 1.5 id who = \"Tank\" state start <W()> { } } "
         "main { }",
         "RESERVE 1\nPUSHI 0\nJUMP 3\nCEXEC 0\nINTERRUPT 3\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        // The log must be empty for the dropped initial value too: a value of the wrong type there
        // is passed over without a message.
        EXPECT_EQ(compileText(c.script), "");
        EXPECT_EQ(disassemble(), c.code);
    }
}

// Using a name twice gives two table entries, not a shared one. The if in F takes $label0 and the
// one in G takes $label1, because the label number does not restart with the next fsm.
TEST(CodeGenerator, AppendsEveryUseOfANameAndCountsLabelsOverTheRun)
{
    const std::string script =
        "prototype behavior W(path p, id who, sound s) prototype conditional A() "
        "fsm F() { state start <W(\"Road1\", \"Tank\", \"a.wav\")> { if <A()> then { } "
        "transition(start) } } "
        "fsm G() { state start <W(\"Road1\", \"Tank\", \"a.wav\")> { if <A()> then { } "
        "transition(start) } } main { }";
    EXPECT_EQ(compileText(script), "");
    EXPECT_EQ(gTables.paths, (std::vector<std::string>{"Road1", "Road1"}));
    EXPECT_EQ(gTables.ids, (std::vector<std::string>{"Tank", "Tank"}));
    EXPECT_EQ(gTables.resourceIds, (std::vector<std::string>{"a.wav", "a.wav"}));
    // The state table now holds G's states and labels only.
    EXPECT_TRUE(symtabContains(gStateTable, "$label1", 0));
    EXPECT_FALSE(symtabContains(gStateTable, "$label0", 0));
}

// Each variable of main takes one data word in order: v, horn, bad, road and unset fill 0 to 4.
// Strings are stored as an index into their own table, so horn holds 0 and "x.wav" holds 1.
// Literal arguments follow as new words, "x.wav" at 5 and the 3 at 6, while the surplus 4 is not
// stored at all.
TEST(CodeGenerator, StoresMainDataAndInstances)
{
    const std::string script =
        "prototype behavior W() fsm G(int a, sound s) { state start <W()> { } } fsm H() "
        "main { int v = 7 sound horn = \"horn.wav\" timer bad = 2.5 path road = \"Road1\" "
        "int unset G(v, horn) G(bad, \"x.wav\") G(3, horn, 4) H() }";
    EXPECT_EQ(compileText(script),
              "Error: parameter 1 of the call to G at line 1 does not agree with the prototype\n"
              "Error: call to G at line 1 has too many parameters\n"
              "Error: parameter count for the call to G at line 1 does not agree with the "
              "prototype\n"
              "Error: FSM H at line 1 has been prototyped, but not defined\n");
    EXPECT_EQ(gTables.data, (std::vector<uint32_t>{7, 0, floatBits(2.5f), 0, 0, 1, 3}));
    EXPECT_EQ(gTables.resourceIds, (std::vector<std::string>{"horn.wav", "x.wav"}));
    EXPECT_EQ(gTables.paths, (std::vector<std::string>{"Road1"}));
    ASSERT_EQ(gTables.instances.size(), 4u);
    // Calls with errors still make an instance. An argument that is refused leaves NO_DATA_INDEX
    // in its slot, and H, which has no body, gets NO_ADDRESS. G is the only fsm with code, so its
    // entry is 0.
    const struct
    {
        int32_t entry;
        std::vector<uint32_t> parameters;
    } expected[] = {
        {0, {0, 1}},
        {0, {NO_DATA_INDEX, 5}},
        {0, {6, 1, NO_DATA_INDEX}},
        {NO_ADDRESS, {}},
    };
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(i);
        const FsmInstance& instance = gTables.instances[i];
        EXPECT_EQ(instance.entryAddress, expected[i].entry);
        ASSERT_EQ(instance.parameterCount, expected[i].parameters.size());
        // The whole fixed array is compared, not just the used part, so the slots past the
        // parameter count must be zero.
        std::vector<uint32_t> words(instance.parameters, instance.parameters + MAX_FSM_PARAMETERS);
        std::vector<uint32_t> wanted = expected[i].parameters;
        wanted.resize(MAX_FSM_PARAMETERS, 0);
        EXPECT_EQ(words, wanted);
    }
}

// The text serves as a printf format that is given the index, so it may hold at most one %d and no
// other conversion. "int v%d " with a count of 3 gives "int v0 int v1 int v2 ". An item longer
// than 95 characters would be cut.
std::string repeated(const std::string& format, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        char item[96];
        std::snprintf(item, sizeof item, format.c_str(), i);
        text += item;
    }
    return text;
}

// Each script goes past one limit and leaves the other tables below theirs. The single line of
// expected log shows that the first entry too many is reported once and nothing after it is. One
// name repeated is enough to fill a name table, since each use adds an entry.
TEST(CodeGenerator, StopsEachTableAtItsCapacity)
{
    const std::string fsm = "prototype behavior W() prototype action S() prototype conditional A() "
                            "fsm F() { state start <W()> { } } ";
    const struct
    {
        std::string script;
        std::string log;
        size_t capacity;
    } cases[] = {
        {repeated("prototype action f%d() ", 1001) + "main { }",
         "Error: more than 1000 function imports in the script at line 1\n", MAX_FUNCTION_IMPORTS},
        {fsm + "fsm G() { state start <W()> { if <A()> then { " + repeated("S() ", 15010) +
             "} transition(end) } } main { }",
         "Error: more than 15000 instructions in the script at line 1\n", MAX_CODE},
        {"main { " + repeated("id v%d = \"Tank\" ", 1001) + "}",
         "Error: more than 1000 ID names in the script at line 1\n", MAX_IDS},
        {"main { " + repeated("path v%d = \"Road\" ", 1001) + "}",
         "Error: more than 1000 path names in the script at line 1\n", MAX_PATHS},
        {"main { " + repeated("sound v%d = \"a.wav\" ", 1001) + "}",
         "Error: more than 1000 resource ids in the script at line 1\n", MAX_RESOURCE_IDS},
        {fsm + "main { " + repeated("F() ", 1001) + "}",
         "Error: more than 1000 fsm instances in the script at line 1\n", MAX_INSTANCES},
        {"main { " + repeated("int v%d ", 20001) + "}",
         "Error: more than 20000 data words in the script at line 1\n", MAX_DATA},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].log);
        EXPECT_EQ(compileText(cases[i].script), cases[i].log);
        // The order must match the cases, because case i is checked against size i. The size
        // equals the capacity exactly: the table is filled, and the entry that did not fit is not
        // stored.
        const size_t sizes[] = {gTables.functionImports.size(),
                                gTables.code.size(),
                                gTables.ids.size(),
                                gTables.paths.size(),
                                gTables.resourceIds.size(),
                                gTables.instances.size(),
                                gTables.data.size()};
        EXPECT_EQ(sizes[i], cases[i].capacity);
    }
}

} // namespace
