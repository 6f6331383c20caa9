/*
 * Checks the input system from the bindings file to the values the player's vehicle reads. Setup
 * creates the named bindings, places them in the slots of gPlayerControls and binds them to device
 * controls by the triples in the file: binding, device, control. After that a test changes
 * headless key or axis states, runs a frame and reads the values. Two analog bindings can form a
 * pair that acts as one signed value, held by its first half. Joysticks must be attached before
 * setup, since it enumerates them.
 */
#include "input/CInputSystem.h"

#include "tests/input/InputTestWorld.h"

#include <cstring>
#include <fstream>

namespace
{

const char* const STICK = "Test Stick";

class CInputSystemTest : public InputTestWorld
{
  protected:
    // Runs before any setup, so each test has this stick as joystick 0.
    CInputSystemTest() { input().attachJoystick(STICK); }

    // Sets up with the file as "bindings.def" and no messages kept from before it is read.
    bool setupWith(const std::string& bindings)
    {
        write("bindings.def", bindings);
        return setup();
    }

    void frame() { m_system.update(); }
    CHeadlessDevice& keyboard() { return input().keyboard(); }
};

} // namespace

TEST_F(CInputSystemTest, SetupFillsThePlayersRecordWithTheBindings)
{
    ASSERT_TRUE(setupWith(""));
    ASSERT_NE(gPlayerControls, nullptr);
    const struct
    {
        int slot;
        const char* name;
        int32_t kind;
    } slots[] = {
        {0, "Accelerate", BINDTYPE_ANALOG},
        {1, "Steer Left", BINDTYPE_ANALOG},
        {2, "Reverse", BINDTYPE_PRESS},
        {3, "Weapon Fire", BINDTYPE_HOLD},
        {34, "Enter/Exit Vehicle", BINDTYPE_PRESS},
        {35, "Look Left", BINDTYPE_ANALOG},
        {39, "Escape Menu", BINDTYPE_PRESS},
        {41, "Track Distance Plus", BINDTYPE_HOLD},
        {42, "Track Distance Minus", BINDTYPE_HOLD},
    };
    for (const auto& s : slots)
    {
        SCOPED_TRACE(s.name);
        // The slots are declared as plain control values; the cast holds because setup has put
        // bindings in them, which is not so for a freshly made record.
        auto* slot = static_cast<CInputBinding*>(gPlayerControls->slots[s.slot]);
        ASSERT_NE(slot, nullptr);
        EXPECT_STREQ(slot->name(), s.name);
        EXPECT_EQ(slot->getKind(), s.kind);
        EXPECT_EQ(binding(s.name), slot);
    }
    EXPECT_EQ(gPlayerControls->slots[UNUSED_CONTROL_SLOT], nullptr);
    // The globals are further pointers to the bindings in the slots, not separate objects.
    EXPECT_EQ(gLookLeftBinding, gPlayerControls->slots[35]);
    EXPECT_EQ(gWeaponFireBinding, gPlayerControls->slots[3]);
    // The second half of a pair has its own name but is reached through the first. Lookup by name
    // ignores case.
    EXPECT_EQ(binding("look right"), gLookLeftBinding->pairSecond());
    EXPECT_STREQ(binding("BRAKE")->name(), "Brake");
    ASSERT_NE(gViewUserEntityBinding, nullptr);
    EXPECT_STREQ(gViewUserEntityBinding->name(), "View User Entity");
    EXPECT_NE(binding("Command Console Toggle"), nullptr);
    EXPECT_EQ(binding("Nitro"), nullptr);
}

TEST_F(CInputSystemTest, PairIsOnlyMadeOfAnalogBindings)
{
    ASSERT_TRUE(setupWith(""));
    // A pair yields one signed value from two directions, which an on/off kind cannot hold, so no
    // binding is made and a message is shown.
    EXPECT_EQ(m_system.createBinding("Up", "Down", BINDTYPE_HOLD), nullptr);
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "CInputSystem::createBinding: Only ANALOG type is valid for a "
                              "binding pair"});
}

TEST_F(CInputSystemTest, BindingFileBindsByNames)
{
    const std::string BAD_BINDING = "CInputSystem::loadBindings: Binding Nitro does not exist";
    const std::string PRESS_ONLY =
        "CInputBinding::bindControl: Only button controls may assigned to BINDTYPE_PRESS";
    const struct
    {
        const char* text;
        const char* horn;
        const char* eBrake;
        const char* accelerate;
        const char* brake;
        std::vector<std::string> messages;
    } cases[] = {
        {"\"Horn\" \"Keyboard\" \"H\"", "H", "", "", "", {}},
        {"// comments and separators\r\n\"horn\", \"KEYBOARD\"; \"h\"\n", "H", "", "", "", {}},
        {"\"Horn\" \"Keyboard\" \"H", "H", "", "", "", {}},
        {"\"Nitro\" \"Keyboard\" \"N\" \"Horn\" \"Keyboard\" \"H\"",
         "H",
         "",
         "",
         "",
         {BAD_BINDING}},
        {"\"Horn\" \"Keyboard\" \"Q\" \"Horn\" \"Keyboard\" \"Nope\"",
         "",
         "",
         "",
         "",
         {"CInputSystem::loadBindings: Control Nope does not exist"}},
        {"\"Horn\" \"Keyboard\"",
         "",
         "",
         "",
         "",
         {"CInputSystem::loadBindings: Control  does not exist"}},
        {"\"Horn\" \"Keyboard\" \"H\" \"E Brake\" \"Keyboard\" \"H\"", "", "H", "", "", {}},
        {"\"Horn\" \"Mouse\" \"X Axis\"", "", "", "", "", {PRESS_ONLY}},
        {"\"Brake\" \"Test Stick\" \"Y Axis\"", "", "", "Y Axis", "", {}},
        {"\"Accelerate\" \"Test Stick\" \"Y Axis\" \"Brake\" \"Keyboard\" \"S\"",
         "",
         "",
         "",
         "S",
         {}},
        {"\"Accelerate\" \"Keyboard\" \"Up\" \"Brake\" \"Keyboard\" \"Down\"",
         "",
         "",
         "Up",
         "Down",
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        write("bindings.def", c.text);
        // The file system is started anew for each case, after the file is written, and shut down
        // at the end of the loop. Messages are cleared after that, so only those of setup are
        // compared.
        initFileSystem("cache.ini");
        clearMessages();
        EXPECT_TRUE(m_system.setup());
        EXPECT_EQ(boundTo("Horn"), c.horn);
        EXPECT_EQ(boundTo("E Brake"), c.eBrake);
        EXPECT_EQ(boundTo("Accelerate"), c.accelerate);
        EXPECT_EQ(boundTo("Brake"), c.brake);
        EXPECT_EQ(messages(), c.messages);
        shutdownFileSystem();
    }
}

TEST_F(CInputSystemTest, UserFileComesFirst)
{
    const struct
    {
        const char* user;     // null: no user file
        const char* defaults; // null: no default file
        bool loaded;
        const char* horn;
    } cases[] = {
        {"\"Horn\" \"Keyboard\" \"U\"", "\"Horn\" \"Keyboard\" \"D\"", true, "U"},
        {"no triple at all", "\"Horn\" \"Keyboard\" \"D\"", true, ""},
        {nullptr, "\"Horn\" \"Keyboard\" \"D\"", true, "D"},
        {nullptr, nullptr, false, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << (c.user ? c.user : "-") << " / " << (c.defaults ? c.defaults : "-"));
        // Files left by the case before would otherwise be found in the cases that must have none.
        std::filesystem::remove("bindings.usr");
        std::filesystem::remove("bindings.def");
        if (c.user != nullptr)
        {
            write("bindings.usr", c.user);
        }
        if (c.defaults != nullptr)
        {
            write("bindings.def", c.defaults);
        }
        clearMessages();
        EXPECT_EQ(setup(), c.loaded);
        EXPECT_EQ(boundTo("Horn"), c.horn);
        EXPECT_EQ(messages().empty(), c.loaded);
        if (!c.loaded)
        {
            EXPECT_EQ(messages(), std::vector<std::string>{
                                      "CInputSystem::loadBindings: Cannot open bindings file"});
        }
        shutdownFileSystem();
    }
}

TEST_F(CInputSystemTest, PressFiresOncePerPushAndHoldFollowsTheKey)
{
    ASSERT_TRUE(setupWith("\"Reverse\" \"Keyboard\" \"A\" \"Horn\" \"Keyboard\" \"H\""));
    const struct
    {
        const char* action; // "down", "up", "tap" or "" for nothing
        uint8_t key;
        float reverse;
        // Reverse is a PRESS binding: it reads 1 only in the frame of the push and needs a release
        // before it can fire again. A tap within one frame counts as a push. Horn reads 1 for as
        // long as its key is held.
        float horn;
    } steps[] = {
        {"down", KEY_A, 1.0f, 0.0f}, {"", 0, 0.0f, 0.0f},         {"up", KEY_A, 0.0f, 0.0f},
        {"down", KEY_A, 1.0f, 0.0f}, {"up", KEY_A, 0.0f, 0.0f},   {"tap", KEY_A, 1.0f, 0.0f},
        {"", 0, 0.0f, 0.0f},         {"down", KEY_H, 0.0f, 1.0f}, {"", 0, 0.0f, 1.0f},
        {"up", KEY_H, 0.0f, 0.0f},
    };
    int step = 0;
    for (const auto& s : steps)
    {
        SCOPED_TRACE(step++);
        if (std::strcmp(s.action, "down") == 0)
        {
            keyboard().pressKey(s.key);
        }
        else if (std::strcmp(s.action, "up") == 0)
        {
            keyboard().releaseKey(s.key);
        }
        else if (std::strcmp(s.action, "tap") == 0)
        {
            keyboard().tapKey(s.key);
        }
        frame();
        EXPECT_EQ(value("Reverse"), s.reverse);
        EXPECT_EQ(value("Horn"), s.horn);
    }
}

TEST_F(CInputSystemTest, KeyPairRampsAndDecays)
{
    ASSERT_TRUE(setupWith("\"Accelerate\" \"Keyboard\" \"Up\" \"Brake\" \"Keyboard\" \"Down\""));
    // Slot 0 holds the first half of the pair, whose value covers both directions: Up drives it
    // towards 1, Down towards -1.
    CControlValue* throttle = gPlayerControls->slots[0];
    const struct
    {
        bool up;
        bool down;
        float value; // after the frame, 0.1 s each
    } steps[] = {
        {true, false, 0.3f},  {true, false, 0.5f},  {true, false, 0.7f},  {true, false, 0.9f},
        {true, false, 1.0f},  {false, false, 0.6f}, {false, false, 0.2f}, {false, false, 0.0f},
        {false, true, -0.3f}, {false, true, -0.5f}, {true, true, -0.1f},  {true, true, 0.0f},
    };
    int step = 0;
    for (const auto& s : steps)
    {
        SCOPED_TRACE(step++);
        s.up ? keyboard().pressKey(KEY_UP) : keyboard().releaseKey(KEY_UP);
        s.down ? keyboard().pressKey(KEY_DOWN) : keyboard().releaseKey(KEY_DOWN);
        frame();
        EXPECT_NEAR(throttle->getValue(), s.value, 1e-5f);
    }
}

TEST_F(CInputSystemTest, PairFollowsAJoystickAxisThroughItsFirstHalf)
{
    ASSERT_TRUE(setupWith("\"Steer Right\" \"Test Stick\" \"X Axis\""));
    // The file names the second half, but the axis is bound to the first, which carries the value
    // of the pair.
    EXPECT_EQ(boundTo("Steer Left"), "X Axis");
    input().joystick(0).setAxis(0, -500);
    frame();
    // The axis value arrives unchanged: -500 gives 0.5, not the squared 0.25 that analogResponse
    // would make of it.
    EXPECT_EQ(gPlayerControls->slots[1]->getValue(), 0.5f);
    input().joystick(0).setAxis(0, 1000);
    frame();
    EXPECT_EQ(gPlayerControls->slots[1]->getValue(), -1.0f);
}

TEST_F(CInputSystemTest, PairWithUnboundFirstHalfIsNotUpdated)
{
    // Only the second half gets a key. The pair is driven through its first half, so holding Down
    // has no effect.
    ASSERT_TRUE(setupWith("\"Brake\" \"Keyboard\" \"Down\""));
    keyboard().pressKey(KEY_DOWN);
    frame();
    frame();
    EXPECT_EQ(value("Accelerate"), 0.0f);
}

TEST_F(CInputSystemTest, DisabledBindingsReadZeroAndFireNoPressWhenEnabled)
{
    // The two literals join with nothing between "H" and "Accelerate"; the quotes alone are enough
    // to separate the strings.
    ASSERT_TRUE(setupWith("\"Reverse\" \"Keyboard\" \"A\" \"Horn\" \"Keyboard\" \"H\""
                          "\"Accelerate\" \"Keyboard\" \"Up\""));
    keyboard().pressKey(KEY_H);
    keyboard().pressKey(KEY_UP);
    frame();
    EXPECT_EQ(value("Horn"), 1.0f);
    m_system.setEnabled(false);
    // Disabling takes effect at once, without a frame in between, although both keys are still
    // held.
    EXPECT_EQ(value("Horn"), 0.0f);
    EXPECT_EQ(value("Accelerate"), 0.0f);
    // The key goes down while bindings are disabled. That push must be used up unseen, or Reverse
    // would fire as soon as they are enabled again.
    keyboard().pressKey(KEY_A);
    frame();
    EXPECT_EQ(value("Reverse"), 0.0f);
    m_system.setEnabled(true);
    EXPECT_EQ(value("Reverse"), 0.0f); // A is still held: no new press
    // A HOLD binding follows the state of its key, so it returns to 1 on enabling, before the next
    // frame.
    EXPECT_EQ(value("Horn"), 1.0f);
    frame();
    EXPECT_EQ(value("Reverse"), 0.0f);
}

TEST_F(CInputSystemTest, SameProductNameFindsTheJoystickEnumeratedLast)
{
    // This second stick has the same name as the one from the constructor. Names are all a triple
    // has to tell devices apart, and the later stick wins: joystick 0 leaves Horn at 0, joystick 1
    // drives it.
    input().attachJoystick(STICK);
    ASSERT_TRUE(setupWith("\"Horn\" \"Test Stick\" \"Button 0\""));
    input().joystick(0).setButton(0, true);
    frame();
    EXPECT_EQ(value("Horn"), 0.0f);
    input().joystick(1).setButton(0, true);
    frame();
    EXPECT_EQ(value("Horn"), 1.0f);
}

TEST_F(CInputSystemTest, SetupAgainReplacesEverything)
{
    ASSERT_TRUE(setupWith("\"Horn\" \"Keyboard\" \"H\""));
    // Taken after a complete setup, so an equal count after the second one shows that the old
    // bindings and record were freed, not added to.
    const uint32_t blocks = gControlsHeap.blockCount();
    ASSERT_TRUE(m_system.setup());
    EXPECT_EQ(gControlsHeap.blockCount(), blocks);
    EXPECT_EQ(boundTo("Horn"), "H");
    keyboard().pressKey(KEY_H);
    frame();
    // Read through the global again, not through a pointer kept from before, because the second
    // setup replaces the record. Slot 11 is Horn.
    EXPECT_EQ(gPlayerControls->slots[11]->getValue(), 1.0f);
}

TEST_F(CInputSystemTest, WithoutInputServiceDevicesReadNothing)
{
    CHeadlessPlatform bare;
    // Passes on the clock and the user interface of the headless platform but leaves the input
    // service as CPlatform defines it, so the system has to run with no devices.
    struct CNoInputPlatform : CPlatform
    {
        explicit CNoInputPlatform(CHeadlessPlatform& real) : base(real) {}
        CClock& clock() override { return base.clock(); }
        CUserInterface& userInterface() override { return base.userInterface(); }
        CHeadlessPlatform& base;
    } platform(bare);
    // Makes this platform the current one until the end of the test. It is declared last, so it
    // ends before the platforms it refers to.
    CPlatformScope scope(platform);
    ASSERT_TRUE(setupWith("\"Horn\" \"Keyboard\" \"H\""));
    std::vector<std::string> shown;
    // The boxes are read from the platform behind the wrapper, because that is where its user
    // interface sends them.
    for (const RecordedMessageBox& box : bare.userInterface().messageBoxes())
    {
        shown.push_back(box.caption + ": " + box.text);
    }
    // Setup still returns true: without the service there is no keyboard, so the triple fails only
    // for want of its control.
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Fatal DirectInput Error: Unable to create DirectInput object",
                         "CInputSystem::loadBindings: Control H does not exist"}));
    m_system.update();
    m_system.cacheKeyboardState();
    // The key table must exist even without a keyboard, with all 256 codes reading as up.
    ASSERT_NE(gKeyState, nullptr);
    for (int code = 0; code < 256; ++code)
    {
        EXPECT_EQ(gKeyState[code], 0);
    }
}

TEST(AnalogResponse, SquaresKeepingTheSign)
{
    const struct
    {
        float x;
        // y is x times its own magnitude, so -0.5 gives -0.25. These numbers are exact in binary,
        // which allows EXPECT_EQ.
        float y;
    } cases[] = {{0.5f, 0.25f}, {-0.5f, -0.25f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {-1.0f, -1.0f}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(analogResponse(c.x), c.y);
    }
}

TEST_F(CInputSystemTest, SampleBindingFileBindsEveryTriple)
{
    // Reads the real bindings file from the source tree; binary mode keeps its line ends as they
    // are.
    std::ifstream in(std::string(GS_SOURCE_DIR) + "/data/bindings.def", std::ios::binary);
    ASSERT_TRUE(in);
    ASSERT_TRUE(setupWith(std::string(std::istreambuf_iterator<char>(in), {})));
    // A binding or control name that does not exist would leave a message, so an empty list means
    // that the names in the file were found.
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(boundTo("Look Right"), "Num 6");
    // The C++ literal stands for a single backslash, the name of that key.
    EXPECT_EQ(boundTo("View User Entity"), "\\");
}
