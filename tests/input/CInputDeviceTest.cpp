/*
 * Checks how keyboard, mouse and joystick devices name their controls, turn raw states into values
 * and carry on after failures. A test attaches headless devices and writes its files first,
 * because setup reads both; then it changes device states and runs frames. The values come from
 * controls looked up by device and control name. Text tables in the test folder supply the names
 * of the hat directions and the key translation.
 */
#include "input/CInputDevice.h"

#include "tests/input/InputTestWorld.h"

#include <cmath>
#include <filesystem>

namespace
{

const char* const STICK = "Hat Stick";

class CInputDeviceTest : public InputTestWorld
{
  protected:
    // The value of a control after one frame of the input system.
    float controlValue(const char* device, const char* control)
    {
        // Each call runs a whole frame, so two calls in a row see two successive device states,
        // and movement or taps are used up by the first.
        m_system.update();
        CInputControl* found = m_system.findControl(device, control);
        EXPECT_NE(found, nullptr) << device << " " << control;
        if (found == nullptr)
        {
            // NAN fails the caller's comparison whatever value it expects, and the null control is
            // not touched.
            return NAN;
        }
        found->update();
        return found->value();
    }
};

// The listing follows this order, and the one hat becomes four controls, one for each direction.
const std::vector<InputObject> STICK_OBJECTS = {
    {"Trigger", InputObjectKind::BUTTON, JOYSTICK_BUTTON_OFFSET},
    {"X Axis", InputObjectKind::AXIS, 0},
    {"POV", InputObjectKind::HAT, JOYSTICK_HAT_OFFSET},
};

} // namespace

TEST_F(CInputDeviceTest, ListingNamesEveryControlByDevice)
{
    write("simtext.txt", "118:Up\n119:Down\n120:Left\n121:Right\n");
    input().attachJoystick(STICK, STICK_OBJECTS);
    write("bindings.def", "");
    ASSERT_TRUE(setup());
    const std::string listing = m_folder.read("control.txt");
    // rfind with position 0 matches only at the start of the text, so this is a test for a prefix.
    EXPECT_EQ(listing.rfind("\n\nControls for Keyboard\n\nEsc\n1\n2\n", 0), 0u);
    const std::string tail = "\n\nControls for Mouse\n\nX Axis\nY Axis\nWheel\nButton 0\nButton 1\n"
                             "Button 2\n\n\nControls for Hat Stick\n\nTrigger\nX Axis\nPOV Up\n"
                             "POV Down\nPOV Left\nPOV Right\n";
    // Without this check the subtraction below could wrap round and make substr throw.
    ASSERT_GE(listing.size(), tail.size());
    EXPECT_EQ(listing.substr(listing.size() - tail.size()), tail);
    EXPECT_NE(listing.find("\nUp\nPage Up\nLeft\nRight\nEnd\nDown\n"), std::string::npos);
}

TEST_F(CInputDeviceTest, HatDirectionsWithoutTextTableUseEnglishWords)
{
    input().attachJoystick(STICK, STICK_OBJECTS);
    write("bindings.def", "");
    ASSERT_TRUE(setup());
    EXPECT_NE(m_system.findControl(STICK, "POV Left"), nullptr);
}

TEST_F(CInputDeviceTest, ControlValuesFromDeviceStates)
{
    write("simtext.txt", "118:Up\n119:Down\n120:Left\n121:Right\n");
    input().attachJoystick(STICK, STICK_OBJECTS);
    write("bindings.def", "");
    ASSERT_TRUE(setup());
    CHeadlessDevice& stick = input().joystick(0);
    CHeadlessDevice& mouse = input().mouse();

    // Hat angles are hundredths of a degree, clockwise from up. 4500 is 45 degrees, so up and
    // right each read cos 45 = 0.707, and the opposite directions read 0 rather than a negative
    // value.
    stick.setHat(0, 4500);
    const float diagonal = std::sqrt(0.5f);
    EXPECT_NEAR(controlValue(STICK, "POV Up"), diagonal, 1e-5f);
    EXPECT_NEAR(controlValue(STICK, "POV Right"), diagonal, 1e-5f);
    EXPECT_EQ(controlValue(STICK, "POV Down"), 0.0f);
    EXPECT_EQ(controlValue(STICK, "POV Left"), 0.0f);
    stick.setHat(0, 27000);
    EXPECT_NEAR(controlValue(STICK, "POV Left"), 1.0f, 1e-5f);
    // Only the low 16 bits decide: 0xFFFF there means centred, whatever the high bits hold.
    stick.setHat(0, 0x1234FFFF); // centred
    for (const char* direction : {"POV Up", "POV Down", "POV Left", "POV Right"})
    {
        EXPECT_EQ(controlValue(STICK, direction), 0.0f) << direction;
    }

    // The value is the position divided by 1000 with its sign turned: -500 gives 0.5.
    const struct
    {
        int32_t position;
        float value;
    } axes[] = {{1000, -1.0f}, {-500, 0.5f}, {0, 0.0f}};
    for (const auto& a : axes)
    {
        stick.setAxis(0, a.position);
        EXPECT_EQ(controlValue(STICK, "X Axis"), a.value) << a.position;
    }
    stick.setButton(0, true);
    EXPECT_EQ(controlValue(STICK, "Trigger"), 1.0f);

    // The values fit -counts / 50 held within -1 to 1: -25 gives 0.5, while 100 would give -2 and
    // stops at -1. The last step shows that movement is not carried into the next frame.
    const struct
    {
        int32_t counts;
        float value;
    } moves[] = {{100, -1.0f}, {-25, 0.5f}, {-1000, 1.0f}, {0, 0.0f}};
    for (const auto& m : moves)
    {
        mouse.moveMouse(m.counts, 0);
        EXPECT_EQ(controlValue("Mouse", "X Axis"), m.value) << m.counts;
    }
    mouse.setButton(1, true);
    // Device and control names are matched without regard to case.
    EXPECT_EQ(controlValue("mouse", "button 1"), 1.0f);
}

TEST_F(CInputDeviceTest, TappedKeyReadsDownForOneFrame)
{
    write("bindings.def", "");
    ASSERT_TRUE(setup());
    // The key goes down and up again before any frame runs; the press must still show in the next
    // frame, and only there.
    input().keyboard().tapKey(KEY_S);
    EXPECT_EQ(controlValue("Keyboard", "S"), 1.0f);
    EXPECT_EQ(controlValue("Keyboard", "S"), 0.0f);
}

TEST_F(CInputDeviceTest, LostDevicesAreAcquiredAgain)
{
    input().attachJoystick(STICK, STICK_OBJECTS);
    write("bindings.def", "");
    ASSERT_TRUE(setup());
    input().keyboard().pressKey(KEY_S);
    // Input is lost after the key is pressed, so the one update in controlValue has to acquire the
    // device again and read it in the same frame, without a message.
    input().keyboard().loseInput();
    input().joystick(0).setButton(0, true);
    input().joystick(0).loseInput();
    EXPECT_EQ(controlValue("Keyboard", "S"), 1.0f);
    EXPECT_EQ(controlValue(STICK, "Trigger"), 1.0f);
    EXPECT_TRUE(input().keyboard().isForeground());
    EXPECT_TRUE(messages().empty());
}

TEST_F(CInputDeviceTest, FailuresAreReportedAndConstructionGoesOn)
{
    CHeadlessDevice& stick = input().attachJoystick(STICK, STICK_OBJECTS);
    stick.failListObjects = true;
    input().keyboard().failAcquire = true;
    input().failMouse = true;
    write("bindings.def", "");
    ASSERT_TRUE(setup());
    // Setup still succeeds, and the messages come in the order of construction: keyboard, mouse,
    // joystick.
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "Fatal DirectInput Error: Unable to acquire keyboard",
                              "Fatal DirectInput Error: Unable to create mouse device",
                              "Fatal DirectInput Error: Joystick Object Enumeration Failure"}));
    // A keyboard that cannot be acquired keeps its controls; a mouse that was not created has
    // none, nor has a joystick whose objects could not be listed.
    EXPECT_NE(m_system.findControl("Keyboard", "S"), nullptr);
    EXPECT_EQ(m_system.findControl("Mouse", "X Axis"), nullptr);
    EXPECT_EQ(m_system.findControl(STICK, "Trigger"), nullptr);

    clearMessages();
    input().keyboard().failRead = true;
    stick.failPoll = true;
    m_system.update();
    // The joystick is still polled although it has no controls, and it reports before the
    // keyboard. The mouse that was never created reports nothing.
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"CJoystickDevice::update: Joystick Polling Failure",
                                        "CKeyboardDevice::update: Unable to read keyboard"}));
}

TEST_F(CInputDeviceTest, JoystickEnumerationFailureLeavesKeyboardAndMouse)
{
    input().attachJoystick(STICK, STICK_OBJECTS);
    input().failEnumeration = true;
    write("bindings.def", "");
    ASSERT_TRUE(setup());
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Fatal DirectInput Error: Joystick enumeration failure"});
    EXPECT_EQ(m_system.findControl(STICK, "Trigger"), nullptr);
    EXPECT_NE(m_system.findControl("Mouse", "Wheel"), nullptr);
}

TEST_F(CInputDeviceTest, KeyTranslationByPairsOfStrings)
{
    // Each pair maps the first key to the second in both cases: Z to Y, so 'z' gives 'y' and 'Z'
    // gives 'Y'. The last string has no partner, so '1' translates to itself. The bytes above 0x7F
    // are Latin-1 letters.
    write("keytrans.def", "\"Z\" \"Y\"  \"Y\" \"z\"\n\"\xC4\" \"\xC9\" \"Q\" \"\xC0\" \"1\"");
    write("bindings.def", "");
    ASSERT_TRUE(setup());
    ASSERT_NE(gKeyboardDevice, nullptr);
    const struct
    {
        int character;
        bool shifted;
        int translated;
    } cases[] = {
        {'z', false, 'y'},  {'Z', true, 'Y'},   {'y', true, 'Z'},
        {'y', false, 'z'},  {'a', true, 'a'},   {0xE4, false, 0xE9},
        {0xE4, true, 0xC9}, {'q', false, 0xC0}, {'1', false, '1'},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.character);
        EXPECT_EQ(gKeyboardDevice->translateKey(c.character, c.shifted), c.translated);
    }
}

TEST_F(CInputDeviceTest, SetupGoesOnWithoutTheListing)
{
    // The path is relative, so this works only while the current directory is the one that setup
    // writes to.
    std::filesystem::create_directory("control.txt"); // cannot be replaced by a file
    write("bindings.def", "\"Horn\" \"Keyboard\" \"H\"");
    ASSERT_TRUE(setup());
    EXPECT_EQ(boundTo("Horn"), "H");
    EXPECT_TRUE(messages().empty());
}
