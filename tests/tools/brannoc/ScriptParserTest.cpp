/*
 * Compiles small scripts as text and compares the complete error log, and in a few tests the
 * tables and code that the compiler leaves behind. compileText returns the log, and gTables and
 * disassemble then show the result of that latest compilation, so they have to be read before the
 * next one. The with... helpers nest: a condition and statements become a transition, transitions
 * become a start state, and a state becomes a whole program. A case therefore spells out just the
 * piece that is wrong, and expectLogs runs a table of such cases.
 */
#include "tests/tools/brannoc/BrannocTestUtil.h"
#include "tools/brannoc/CodeGenerator.h"

#include <gtest/gtest.h>

namespace
{

const std::string PROTOTYPES =
    "prototype behavior Wait(timer t) prototype conditional Near(id who) "
    "prototype conditional Ready() prototype action Say(sound s) prototype action Set(int v) ";

// A program of the prototypes, one fsm F with the given body and an empty main block.
std::string withFsm(const std::string& body)
{
    return PROTOTYPES + "fsm F() { " + body + " } main { }";
}

// An fsm F whose start state holds the given transitions.
std::string withTransitions(const std::string& transitions)
{
    // The state has to be called start, because an fsm without one logs an error of its own that
    // would be added to the expected text.
    return withFsm("state start <Wait(1.0)> { " + transitions + " }");
}

std::string withTransition(const std::string& condition, const std::string& statements)
{
    // The destination end needs no definition, so the frame itself compiles without a message. An
    // empty statement list is accepted as well, which lets condition cases pass "".
    return withTransitions("if <" + condition + "> then { " + statements + " } transition(end)");
}

struct MessageCase
{
    std::string script;
    // The whole log in order, with every line break. An empty string means that the script has to
    // compile without a message.
    std::string log;
};

void expectLogs(const std::vector<MessageCase>& cases)
{
    for (const MessageCase& c : cases)
    {
        SCOPED_TRACE(c.script);
        // Comparing for equality catches surplus follow-up errors as well as missing ones. A
        // mismatch does not stop the loop, and the trace above names the script that failed.
        EXPECT_EQ(compileText(c.script), c.log);
    }
}

TEST(ScriptParser, CompilesEveryRuleCleanly)
{
    // Escort is first given as a bare heading because Guard calls it before its body appears.
    // States need no such heading: start names chase as its destination although chase is defined
    // further down. The script also covers a variable without a value, a negative argument, an
    // empty statement block and both spellings, trans and transition.
    const std::string script =
        "// every rule of the language\n"
        "prototype behavior Patrol(path route, timer pause, sound horn)\n"
        "prototype conditional Near(id who, int range)\n"
        "prototype action Say(sound s)\n"
        "fsm Escort(id leader, path route)\n"
        "fsm Guard(id target, path route)\n"
        "{\n"
        "    int count = 3\n"
        "    timer pause = 2.5\n"
        "    path home = \"Road1\"\n"
        "    id boss = \"Tank\"\n"
        "    sound horn = \"horn.wav\"\n"
        "    int spare\n"
        "    state start <Patrol(route, pause, horn)>\n"
        "    {\n"
        "        if <Near(target, 10) and not Near(boss, count) or (Near(\"Jeep\", -5))>\n"
        "        then { Say(\"boom.wav\") call <Escort(target, home)> }\n"
        "        transition(chase)\n"
        "    }\n"
        "    state chase <Patrol(\"Road2\", 1.0, \"siren.wav\")>\n"
        "    {\n"
        "        if <not (Near(target, 1) or Near(boss, 2))> then { } trans(start)\n"
        "        if <Near(target, 0)> then { Say(horn) } transition(end)\n"
        "    }\n"
        "}\n"
        "fsm Escort(id leader, path route) { state start <Patrol(route, 0.5, \"a.wav\")> { } }\n"
        "main\n"
        "{\n"
        "    id who = \"Tank\"\n"
        "    path road = \"Road1\"\n"
        "    Guard(who, road)\n"
        "    Escort(\"Jeep\", \"Road3\")\n"
        "}\n";
    EXPECT_EQ(compileText(script), "");
    // Only prototypes are listed here, in the order of their declaration. The names of fsms do not
    // appear.
    EXPECT_EQ(gTables.functionImports, (std::vector<std::string>{"Patrol", "Near", "Say"}));
    // The two calls in the main block each make an instance. The call to Escort inside Guard's
    // transition adds none, or the size would be 3.
    EXPECT_EQ(gTables.instances.size(), 2u);
}

TEST(ScriptParser, ReportsDeclarationErrors)
{
    expectLogs({
        {"", "Error: no main loop in program!\n"},
        {"main { } x", "Error: code after main loop!\n"},
        {"prototype main { }", "Error: prototype declaration not found at line 1\n"},
        {"prototype action main { }", "Error: function declaration not found at line 1\n"},
        {"prototype action f() prototype behavior f() main { }",
         "Error: prototype already declared for f at line 1\n"},
        {"prototype action f <int a) main { }",
         "Error: left paren not found in function declaration at line 1\n"},
        {"prototype action f(int a x main { }",
         "Error: right paren not found in function declaration at line 1\n"},
        {"prototype action f(int a\n\nx main { }",
         "Error: right paren not found in function declaration at line 3\n"},
        {"prototype action f(int a, ) main { }", "Error: parameter expected at line 1\n"},
        {"prototype action f(int a, , int b) main { }", "Error: parameter expected at line 1\n"},
        {"prototype action f(int) main { }",
         "Error: label not found in integer declaration at line 1\n"},
        {"prototype action f(timer) main { }",
         "Error: label not found in timer declaration at line 1\n"},
        {"prototype action f(path) main { }",
         "Error: label not found in path declaration at line 1\n"},
        {"prototype action f(id) main { }", "Error: label not found in id declaration at line 1\n"},
        {"prototype action f(sound) main { }",
         "Error: label not found in sound declaration at line 1\n"},
        {"prototype action f() prototype action g(int f) main { }",
         "Variable f at line 1 already declared as prototype\n"},
        {"fsm F() prototype action g(int F) main { }",
         "Variable F at line 1 already declared as fsm\n"},
        {"include main { }", "Error: no file specified in include statement at line 1\n"},
        {"include \"nofile\" main { }", "Error: file nofile could not be opened!\n"},
        {withTransition("Ready()", "Set(2147483647) Set(-2147483648)"), ""},
        {withTransition("Ready()", "Set(2147483648)"),
         "Error: integer literal 2147483648 out of range at line 1\n"},
        {withTransition("Ready()", "Set(-99999999999999999999)"),
         "Error: integer literal -99999999999999999999 out of range at line 1\n"},
        {"fsm main { }", "Error: fsm declaration not found at line 1\n"},
        {"fsm G(int a) fsm G(timer a) main { }",
         "Error: parameter 1 of the call to G at line 1 does not agree with the prototype\n"},
        {"fsm G(int a) fsm G(int a, int b) main { }",
         "Error: parameter count for the call to G at line 1 does not agree with the prototype\n"},
    });
}

TEST(ScriptParser, ReportsFsmAndStateErrors)
{
    // A wrong delimiter is used up in place of the expected one, so a replaced delimiter costs one
    // message while a left-out one shifts all that follow. In "<Wait(1.0> { }" the right paren
    // check takes the arrow, the arrow check takes the left brace, and the left brace check takes
    // the state's right brace. The state then closes on the fsm's brace, the fsm takes main, and
    // the program ends up with no main block and with code left over.
    expectLogs({
        {PROTOTYPES + "fsm F() { state start <Wait(1.0)> { } ) main { }",
         "Error: right brace not found in fsm definition at line 1\n"},
        {withFsm("state s <Wait(1.0)> { }"), "Error: state start not defined at line 1\n"},
        {withFsm("int a int a state start <Wait(1.0)> { }"),
         "Error: variable already declared for a at line 1\n"},
        {withFsm("int Say state start <Wait(1.0)> { }"),
         "Variable Say at line 1 already declared as prototype\n"},
        {withFsm("state <Wait(1.0)> { }"),
         "Error: no label specified for state definition at line 1\n"
         "Error: state start not defined at line 1\n"},
        {withFsm("state end <Wait(1.0)> { } state start <Wait(1.0)> { }"),
         "Error: the end state cannot be defined by the user - line 1\n"},
        {withFsm("state start <Wait(1.0)> { } state start <Wait(2.0)> { }"),
         "Error: state start at line 1 already defined\n"},
        {withFsm("state start ( Wait(1.0)> { }"),
         "Error: left arrow not found in state definition at line 1\n"},
        {withFsm("state start <> { }"),
         "Error: behavior call not found in state definition at line 1\n"},
        {withFsm("state start <Wait(1.0)( { }"),
         "Error: right arrow not found in state definition at line 1\n"},
        {withFsm("state start <Wait(1.0)> ( }"),
         "Error: left brace not found in state definition at line 1\n"},
        {withFsm("state start <Wait(1.0)> { ("),
         "Error: right brace not found in state definition at line 1\n"},
        {withFsm("state start <Nope()> { }"),
         "Error: function Nope at line 1 has not been prototyped\n"},
        {withFsm("state start <Say(\"a.wav\")> { }"),
         "Error: function Say at line 1 is not a behavior\n"},
        {withFsm("state start <Wait(1.0> { }"),
         "Error: right paren not found in function call at line 1\n"
         "Error: right arrow not found in state definition at line 1\n"
         "Error: left brace not found in state definition at line 1\n"
         "Error: right brace not found in fsm definition at line 1\n"
         "Error: no main loop in program!\n"
         "Error: code after main loop!\n"},
        {PROTOTYPES + "fsm G() fsm F() { state start <Wait(1.0)> { if <Ready()> then "
                      "{ call <G()> } transition(end) } } main { }",
         "Error: FSM G not defined at line 1\n"},
        {PROTOTYPES + "fsm F(" +
             []
             {
                 // The list runs from p0 to p40, which makes 41 parameters. Exceeding the limit is
                 // logged once, and the fsm is not entered in the tables, so the call F() in main
                 // fails as well.
                 std::string parameters = "int p0";
                 for (int i = 1; i <= 40; ++i)
                 {
                     parameters += ", int p";
                     parameters += std::to_string(i);
                 }
                 return parameters;
             }() +
             ") main { F() }",
         "Error: Too many parameters in fsm definition at line 1\n"
         "Error: FSM F at line 1 has not been prototyped\n"},
    });
}

TEST(ScriptParser, ReportsTransitionErrors)
{
    // Each case but the last replaces or leaves out one part of the rule, and the parser recovers
    // far enough to read the rest without another message. The last one is well formed, but no
    // state of the fsm is named gone.
    expectLogs({
        {withTransitions("if ( Ready()> then { } transition(end)"),
         "Error: left arrow not found in transition at line 1\n"},
        {withTransitions("if <> then { } transition(end)"),
         "Error: no conditional call in for transition at line 1\n"},
        {withTransitions("if <Ready()( then { } transition(end)"),
         "Error: right arrow not found in transition at line 1\n"},
        {withTransitions("if <Ready()> else { } transition(end)"),
         "Error: keyword THEN not found in transition at line 1\n"},
        {withTransitions("if <Ready()> then ( } transition(end)"),
         "Error: left brace not found in transition at line 1\n"},
        {withTransitions("if <Ready()> then { ( transition(end)"),
         "Error: right brace not found in transition at line 1\n"},
        {withTransitions("if <Ready()> then { } goto(end)"),
         "Error: keyword TRANSITION not found in transition at line 1\n"},
        {withTransitions("if <Ready()> then { } transition<end)"),
         "Error: left paren not found in transition at line 1\n"},
        {withTransitions("if <Ready()> then { } transition()"),
         "Error: destination state not found in transition at line 1\n"},
        {withTransitions("if <Ready()> then { } transition(end("),
         "Error: right paren not found in state definition at line 1\n"},
        {withTransitions("if <Ready()> then { } transition(gone)"),
         "Error: state gone not defined at line 1\n"},
    });
}

TEST(ScriptParser, ReportsConditionAndCallErrors)
{
    // An argument that cannot be resolved is not counted: Near(who) logs the unknown name and then
    // a parameter count that does not agree. Conditions and statements look names up as functions,
    // while call looks them up as fsms, hence the two wordings for Nope. F is already known inside
    // its own body, so call <F(1)> gets as far as the parameter check.
    expectLogs({
        {withTransition("Ready() and", ""), "Error: missing operand for AND at line 1\n"},
        {withTransition("Ready() or", ""), "Error: missing operand for OR at line 1\n"},
        {withTransition("not", ""), "Error: missing operand for NOT at line 1\n"},
        {withTransition("()", ""), "Error: no conditional in parentheses at line 1\n"},
        {withTransition("(Ready()(", ""), "Error: right paren not found at line 1\n"},
        {withTransition("Nope()", ""), "Error: function Nope at line 1 has not been prototyped\n"},
        {withTransition("Ready x)", ""),
         "Error: left paren not found in function call at line 1\n"},
        {withTransition("Near(\"a\", )", ""), "Error: parameter expected at line 1\n"},
        {withTransition("Near(who)", ""),
         "Error: parameter \"who\" not found in symbol tables at line 1\n"
         "Error: parameter count for the call to Near at line 1 does not agree with the "
         "prototype\n"},
        {withTransition("Near(5)", ""),
         "Error: parameter 1 of the call to Near at line 1 does not agree with the prototype\n"},
        {withTransition("Near(\"a\", \"b\")", ""),
         "Error: parameter count for the call to Near at line 1 does not agree with the "
         "prototype\n"
         "Error: We shouldn't be able to print this (generate_literal)!!\n"},
        {withTransition("Ready()", "Set(\"x\")"),
         "Error: parameter 1 of the call to Set at line 1 does not agree with the prototype\n"
         "Error: We shouldn't be able to print this (generate_literal)!!\n"},
        {withTransition("Ready()", "Nope()"),
         "Error: function Nope at line 1 has not been prototyped\n"},
        {withTransition("Ready()", "call ( F() >"),
         "Error: left arrow not found in FSM call at line 1\n"},
        {withTransition("Ready()", "call <>"), "Error: no fsm in for FSM call at line 1\n"},
        {withTransition("Ready()", "call <F()("),
         "Error: right arrow not found in FSM call at line 1\n"},
        {withTransition("Ready()", "call <Nope()>"),
         "Error: FSM Nope at line 1 has not been prototyped\n"},
        {withTransition("Ready()", "call <F(1)>"),
         "Error: parameter count for the call to F at line 1 does not agree with the "
         "prototype\n"},
    });
}

TEST(ScriptParser, LimitsTheNestingOfConditions)
{
    // The limit is inclusive: 100 open parentheses still compile, and 101 is the first depth to be
    // refused.
    EXPECT_EQ(
        compileText(withTransition(std::string(100, '(') + "Ready()" + std::string(100, ')'), "")),
        "");
    // The second depth is far beyond the limit, to show that the parser stops descending there.
    // Going one call deeper for each parenthesis could exhaust the stack.
    for (const size_t depth : {101, 100000})
    {
        SCOPED_TRACE(depth);
        const std::string log = compileText(
            withTransition(std::string(depth, '(') + "Ready()" + std::string(depth, ')'), ""));
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix. Whatever is logged after the first message is left open.
        EXPECT_EQ(log.rfind("Error: conditions nested more than 100 deep at line 1\n", 0), 0u);
    }
}

TEST(ScriptParser, ReportsMainBlockErrors)
{
    // G has a body and can be started from main. H is a heading only, so H(1) passes the parameter
    // check and still fails for want of a definition.
    const std::string fsmG =
        PROTOTYPES + "fsm G(int a, id b) { state start <Wait(1.0)> { } } fsm H(int a) ";
    // Checking goes on after the first mismatch: in G(1.5, 2) the float does not fit the int and
    // the int does not fit the id, so both parameters are reported. A third argument for G is
    // reported on its own and then again through the count.
    expectLogs({
        {"main ( }", "Error: left brace not found in main definition at line 1\n"},
        {"main { (", "Error: right brace not found in main definition at line 1\n"},
        {"main { Nope() }", "Error: FSM Nope at line 1 has not been prototyped\n"},
        {fsmG + "main { G(1, \"x\", 3) }",
         "Error: call to G at line 1 has too many parameters\n"
         "Error: parameter count for the call to G at line 1 does not agree with the "
         "prototype\n"},
        {fsmG + "main { G(1.5, 2) }",
         "Error: parameter 1 of the call to G at line 1 does not agree with the prototype\n"
         "Error: parameter 2 of the call to G at line 1 does not agree with the prototype\n"},
        {fsmG + "main { H(1) }", "Error: FSM H at line 1 has been prototyped, but not defined\n"},
        {fsmG + "main { int G }", "Variable G at line 1 already declared as fsm\n"},
    });
}

TEST(ScriptParser, FollowsIncludesTenDeep)
{
    CTempFolder folder;
    // The eleventh file does exist, so its refusal can come only from the nesting limit and not
    // from a failed open.
    for (int level = 1; level <= 11; ++level)
    {
        char name[16];
        // The longest text, for level 11, takes 41 characters and the closing null, and so fits
        // into 64.
        char text[64];
        std::snprintf(name, sizeof name, "inc%d.h", level);
        std::snprintf(text, sizeof text, "include \"inc%d.h\"\nprototype action f%d()\n", level + 1,
                      level);
        writeFile(name, std::string(text));
    }
    const std::string log = compileText("include \"inc1.h\" prototype action f0() main { }");
    EXPECT_EQ(log, "Error: no more than 10 nested includes allowed!\n");
    std::vector<std::string> expected;
    // Each file includes the next one before its own prototype, so the innermost prototype is read
    // first. The refused include in inc10.h does not end the compilation: f10 follows it, then the
    // files are left one by one down to f0 in the script itself. There is no f11, because inc11.h
    // is never entered.
    for (int level = 10; level >= 0; --level)
    {
        // The += yields a reference to the temporary string, which push_back copies before the
        // statement ends.
        expected.push_back(std::string("f") += std::to_string(level));
    }
    EXPECT_EQ(gTables.functionImports, expected);
}

TEST(ScriptParser, KeepsTheFirstPrototype)
{
    // The second prototype of f is rejected, which leaves f an action taking an int. Using it as
    // the behavior of a state adds to the errors, and the test asks only that the log is not
    // empty.
    EXPECT_NE(compileText("prototype action f(int a) prototype action g() "
                          "prototype behavior f(timer t) fsm F() { state start <f(1)> { } } "
                          "main { }"),
              "");
    // The rejected prototype neither adds a second f nor moves the first one behind g.
    EXPECT_EQ(gTables.functionImports, (std::vector<std::string>{"f", "g"}));
    // Code is still generated although errors were logged, and the argument 1 is pushed as the
    // integer that the first prototype asks for.
    EXPECT_EQ(disassemble(), "JUMP 1\nPUSHI 1\nCPUSH 1\nCEXEC 0\nPOP 1\nINTERRUPT 1\n");
}

} // namespace
