/*
 * Checks how keys and controllers become the set of input states the game reads. Key events go
 * either straight into the reader's keyboard or, in the tests with windows, through Qt and the
 * feed; controllers are SDL virtual joysticks moved by hand. A test changes a device, lets the
 * reader update once and compares the whole set, so a state too many fails as surely as one
 * missing. States follow what is held at the update, and only while the reader is in the
 * foreground. The reader starts SDL's controller support, so it generally has to exist before a
 * joystick is attached; the tests that need SDL earlier start it themselves.
 */
#include "input/DXInput.h"
#include "input/KeyMap.h"
#include "input/KeyboardFeed.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTest>
#include <QWidget>

#include <SDL.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

namespace {

// Builds the exact set to compare with: states not named are off, and an empty list means that
// nothing is held.
InputStates Only(std::initializer_list<InputState> states)
{
    InputStates set;
    for (InputState state : states)
        set.set(IndexOf(state));
    return set;
}

// The scan code stands for the physical key and the key for what it means at the moment; the tests
// of changing codes and repeats need both. The native virtual key and modifiers stay 0.
QKeyEvent Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, quint32 scanCode = 0,
              bool autoRepeat = false)
{
    return QKeyEvent(type, key, modifiers, scanCode, 0, 0, QString(), autoRepeat);
}

// Goes past Qt's event delivery and the feed, so no window or focus is needed. The scan code is 0
// here.
void Press(TDXInput& input, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    input.Keyboard().Press(Key(QEvent::KeyPress, key, modifiers));
}

void Release(TDXInput& input, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    input.Keyboard().Release(Key(QEvent::KeyRelease, key, modifiers));
}

// A reader in the foreground, as while the player plays.
class ReaderTest : public testing::Test {
protected:
    // The two steps are independent switches: without the first no controller is read, without the
    // second nothing at all.
    ReaderTest()
    {
        input.OpenController();
        input.SetForeground(true);
    }

    // States changes only through Update, so a test has to sample again after each change to a
    // device.
    InputStates Sample()
    {
        input.Update();
        return input.States();
    }

    // A member of the fixture, so it is made before the joysticks in a test's body and destroyed
    // after them.
    TDXInput input;
};

// The rows hold Windows virtual-key codes, up to three for a state, with 0 for an unused place.
// Up, for instance, is K (0x4B), the up arrow (0x26) and keypad 8 (0x68). States not listed here
// stay all zero in the expected table, so a key given to another state fails too.
TEST(AssignsTest, HoldsTheGameKeyTable)
{
    AssignTable expected{};
    expected[IndexOf(InputState::Up)] = {0x4B, 0x26, 0x68};
    expected[IndexOf(InputState::Down)] = {0x4A, 0x28, 0x62};
    expected[IndexOf(InputState::Left)] = {0x48, 0x25, 0x64};
    expected[IndexOf(InputState::Right)] = {0x4C, 0x27, 0x66};
    expected[IndexOf(InputState::Button1)] = {0x5A, 0x20, 0};
    expected[IndexOf(InputState::Button2)] = {0x58, 0x0D, 0};
    expected[IndexOf(InputState::Button9)] = {0x71, 0, 0};
    EXPECT_EQ(TDXInput::Assigns, expected);
}

struct KeyCodeCase {
    int key;
    Qt::KeyboardModifiers modifiers;
    // 0 means that the key has no code here.
    std::uint32_t virtualKey;
};

// Letters and digits keep their ASCII codes, and Shift makes no difference to Z. The keypad
// modifier moves digits from 0x30 to 0x60, but leaves an arrow its own code. F1 to F12 run from
// 0x70 to 0x7B, and F13, just past the end, gives 0.
TEST(KeyMapTest, GivesWindowsCodesAtTheEndsOfEachRange)
{
    const KeyCodeCase cases[] = {
        {Qt::Key_A, Qt::NoModifier, 0x41},      {Qt::Key_Z, Qt::ShiftModifier, 0x5A},
        {Qt::Key_0, Qt::NoModifier, 0x30},      {Qt::Key_9, Qt::NoModifier, 0x39},
        {Qt::Key_0, Qt::KeypadModifier, 0x60},  {Qt::Key_9, Qt::KeypadModifier, 0x69},
        {Qt::Key_F1, Qt::NoModifier, 0x70},     {Qt::Key_F12, Qt::NoModifier, 0x7B},
        {Qt::Key_F13, Qt::NoModifier, 0},       {Qt::Key_Left, Qt::NoModifier, 0x25},
        {Qt::Key_Down, Qt::KeypadModifier, 0x28}, {Qt::Key_Enter, Qt::KeypadModifier, 0x0D},
        {Qt::Key_Escape, Qt::NoModifier, 0},    {Qt::Key_Clear, Qt::KeypadModifier, 0},
    };
    for (const KeyCodeCase& c : cases) {
        // Names the key in a failure, as the loop would otherwise not tell which row it was in.
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        EXPECT_EQ(VirtualKeyOf(c.key, c.modifiers), c.virtualKey);
    }
}

struct AssignedKey {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    InputState state;
};

// With NumLock off the keypad's 2, 4, 6 and 8 arrive as arrows carrying the keypad modifier.
const AssignedKey AssignedKeys[] = {
    {"H", Qt::Key_H, Qt::NoModifier, InputState::Left},
    {"LeftArrow", Qt::Key_Left, Qt::NoModifier, InputState::Left},
    {"Keypad4NumLockOn", Qt::Key_4, Qt::KeypadModifier, InputState::Left},
    {"Keypad4NumLockOff", Qt::Key_Left, Qt::KeypadModifier, InputState::Left},
    {"L", Qt::Key_L, Qt::NoModifier, InputState::Right},
    {"RightArrow", Qt::Key_Right, Qt::NoModifier, InputState::Right},
    {"Keypad6NumLockOn", Qt::Key_6, Qt::KeypadModifier, InputState::Right},
    {"Keypad6NumLockOff", Qt::Key_Right, Qt::KeypadModifier, InputState::Right},
    {"K", Qt::Key_K, Qt::NoModifier, InputState::Up},
    {"UpArrow", Qt::Key_Up, Qt::NoModifier, InputState::Up},
    {"Keypad8NumLockOn", Qt::Key_8, Qt::KeypadModifier, InputState::Up},
    {"Keypad8NumLockOff", Qt::Key_Up, Qt::KeypadModifier, InputState::Up},
    {"J", Qt::Key_J, Qt::NoModifier, InputState::Down},
    {"DownArrow", Qt::Key_Down, Qt::NoModifier, InputState::Down},
    {"Keypad2NumLockOn", Qt::Key_2, Qt::KeypadModifier, InputState::Down},
    {"Keypad2NumLockOff", Qt::Key_Down, Qt::KeypadModifier, InputState::Down},
    {"ShiftedH", Qt::Key_H, Qt::ShiftModifier, InputState::Left},
    {"Z", Qt::Key_Z, Qt::NoModifier, InputState::Button1},
    {"Space", Qt::Key_Space, Qt::NoModifier, InputState::Button1},
    {"X", Qt::Key_X, Qt::NoModifier, InputState::Button2},
    {"Return", Qt::Key_Return, Qt::NoModifier, InputState::Button2},
    {"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, InputState::Button2},
    {"F2", Qt::Key_F2, Qt::NoModifier, InputState::Button9},
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace; without
// it a failing case is printed as raw bytes.
void PrintTo(const AssignedKey& c, std::ostream* out)
{
    *out << c.name;
}

class AssignedKeyTest : public ReaderTest, public testing::WithParamInterface<AssignedKey> {};

// Sampled twice while held, as a state lasts as long as its key is down and is not a single report
// of the press.
TEST_P(AssignedKeyTest, IsInTheSetWhileHeld)
{
    const AssignedKey& c = GetParam();
    Press(input, c.key, c.modifiers);
    EXPECT_EQ(Sample(), Only({c.state}));
    EXPECT_EQ(Sample(), Only({c.state})) << "the key is still held";
    Release(input, c.key, c.modifiers);
    EXPECT_EQ(Sample(), Only({}));
}

// The press is not kept for the next update: a tap that begins and ends between two updates is
// lost, and callers cannot count on seeing it.
TEST_P(AssignedKeyTest, PressedAndReleasedBetweenUpdatesLeavesNothing)
{
    const AssignedKey& c = GetParam();
    Press(input, c.key, c.modifiers);
    Release(input, c.key, c.modifiers);
    EXPECT_EQ(Sample(), Only({}));
}

// GoogleTest accepts only letters, digits and underscores in these names, and no name twice, which
// is why the table says LeftArrow and not "Left arrow".
INSTANTIATE_TEST_SUITE_P(Keys, AssignedKeyTest, testing::ValuesIn(AssignedKeys),
                         [](const testing::TestParamInfo<AssignedKey>& info) { return std::string(info.param.name); });

TEST_F(ReaderTest, UnassignedKeysChangeNothing)
{
    for (int key : {Qt::Key_A, Qt::Key_G, Qt::Key_1, Qt::Key_F1, Qt::Key_F3, Qt::Key_Escape, Qt::Key_Shift, Qt::Key_Tab})
        Press(input, key);
    // Keypad 5 lies between the steering keys and steers nowhere, with NumLock on or, as Clear,
    // with it off.
    Press(input, Qt::Key_5, Qt::KeypadModifier);
    Press(input, Qt::Key_Clear, Qt::KeypadModifier);
    EXPECT_EQ(Sample(), Only({}));
}

// The reader does not settle opposite directions; it reports both and leaves them to whoever reads
// the set.
TEST_F(ReaderTest, BothDirectionsHeldAreBothInTheSet)
{
    Press(input, Qt::Key_H);
    Press(input, Qt::Key_Right);
    EXPECT_EQ(Sample(), Only({InputState::Left, InputState::Right}));
    Release(input, Qt::Key_H);
    EXPECT_EQ(Sample(), Only({InputState::Right}));
}

// H and the left arrow belong to the same row. The state is gone only when none of the row's keys
// is down, so letting go of one must not clear it.
TEST_F(ReaderTest, AnyKeyOfARowKeepsItsStateWhileAnotherIsLetGo)
{
    Press(input, Qt::Key_H);
    Press(input, Qt::Key_Left);
    Release(input, Qt::Key_H);
    EXPECT_EQ(Sample(), Only({InputState::Left}));
}

// A release marked as a repeat must not lift the key. If it did, a sample falling between the two
// events of a pair would see the steering stop for a moment.
TEST_F(ReaderTest, AutoRepeatKeepsAHeldKeyDown)
{
    constexpr quint32 ScanCodeOfH = 43;
    KeyboardState& keyboard = input.Keyboard();
    keyboard.Press(Key(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier, ScanCodeOfH));
    // X11 repeats a held key as release and press pairs, both marked as repeats.
    for (int repeat = 0; repeat < 3; ++repeat) {
        keyboard.Release(Key(QEvent::KeyRelease, Qt::Key_H, Qt::NoModifier, ScanCodeOfH, true));
        EXPECT_EQ(Sample(), Only({InputState::Left}));
        keyboard.Press(Key(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier, ScanCodeOfH, true));
    }
    // The same event without the repeat mark is the real release.
    keyboard.Release(Key(QEvent::KeyRelease, Qt::Key_H, Qt::NoModifier, ScanCodeOfH));
    EXPECT_EQ(Sample(), Only({}));
}

// The release is matched by scan code, not by key: the press came in as keypad 4 and the release
// as the left arrow. Matched by key, keypad 4 would stay down and the game would steer left for
// good.
TEST_F(ReaderTest, KeypadKeyReleasedAfterItsCodeChangedDoesNotStayDown)
{
    constexpr quint32 ScanCodeOfKeypad4 = 83;
    KeyboardState& keyboard = input.Keyboard();
    keyboard.Press(Key(QEvent::KeyPress, Qt::Key_4, Qt::KeypadModifier, ScanCodeOfKeypad4));
    // Shift pressed meanwhile: the same physical key is released as the Left arrow.
    keyboard.Release(Key(QEvent::KeyRelease, Qt::Key_Left, Qt::KeypadModifier | Qt::ShiftModifier, ScanCodeOfKeypad4));
    EXPECT_EQ(Sample(), Only({}));

    // Here the code changes while the key is held: the repeat arrives as the left arrow and must
    // replace keypad 4, or one release would leave the other code down.
    keyboard.Press(Key(QEvent::KeyPress, Qt::Key_4, Qt::KeypadModifier, ScanCodeOfKeypad4));
    keyboard.Press(Key(QEvent::KeyPress, Qt::Key_Left, Qt::KeypadModifier, ScanCodeOfKeypad4, true));
    EXPECT_TRUE(keyboard.IsDown(VirtualKey::Left));
    EXPECT_FALSE(keyboard.IsDown(VirtualKey::Numpad4)) << "one physical key is one code at a time";
}

// Leaving the foreground forgets the keys, since their releases may go to another window. A key
// pressed in the background is noted but not reported; L therefore shows up as Right on the
// return, while H does not come back.
TEST_F(ReaderTest, NothingIsReadOutsideTheForegroundAndKeysAreForgotten)
{
    Press(input, Qt::Key_H);
    input.SetForeground(false);
    EXPECT_EQ(Sample(), Only({}));
    Press(input, Qt::Key_L);
    EXPECT_EQ(Sample(), Only({})) << "a key reaching a reader in the background";

    input.SetForeground(true);
    EXPECT_EQ(Sample(), Only({InputState::Right})) << "H was let go while away";
}

// A joystick SDL lets tests move by hand. It holds no handle of its own between
// moves, so that the reader meets it as it would meet a real one. Declared
// after the reader, which starts SDL, so that it goes first.
class VirtualController {
public:
    // SDL's joystick support has to be running already. A constructor cannot use the fatal
    // assertions, so a failed attach is only recorded as a failure and the id stays -1.
    VirtualController(SDL_JoystickType type, int buttons, int hats = 0)
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = static_cast<Uint16>(type);
        desc.naxes = AxisCount;
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.nhats = static_cast<Uint16>(hats);
        desc.name = "Test controller";
        // The index shifts as devices come and go, so the instance id is kept in its place and the
        // index looked up when needed.
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0)
            ADD_FAILURE() << "no virtual joystick: " << SDL_GetError();
        else
            id_ = SDL_JoystickGetDeviceInstanceID(index);
    }
    // After an explicit Unplug this finds no device with the id and does nothing.
    ~VirtualController() { Unplug(); }
    // A copy would detach the same device a second time.
    VirtualController(const VirtualController&) = delete;
    VirtualController& operator=(const VirtualController&) = delete;

    void SetAxis(int axis, Sint16 value)
    {
        Move([=](SDL_Joystick* joystick) { return SDL_JoystickSetVirtualAxis(joystick, axis, value); });
    }
    void SetButton(int button, bool down)
    {
        Move([=](SDL_Joystick* joystick) { return SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0); });
    }
    void SetHat(int hat, Uint8 position)
    {
        Move([=](SDL_Joystick* joystick) { return SDL_JoystickSetVirtualHat(joystick, hat, position); });
    }

    // The device's GUID as a mapping names it: without the checksum of its name.
    std::string MappingGuid() const
    {
        // Asked by index, so the controller has to be plugged in still.
        SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(DeviceIndex());
        guid.data[NameChecksumByte] = 0;
        guid.data[NameChecksumByte + 1] = 0;
        char text[GuidTextSize];
        SDL_JoystickGetGUIDString(guid, text, sizeof text);
        return text;
    }

    void Unplug()
    {
        if (const int index = DeviceIndex(); index >= 0)
            SDL_JoystickDetachVirtual(index);
    }

private:
    static constexpr int AxisCount = 6;
    // 16 bytes as two hex digits each make 32 characters, and the terminating zero makes 33.
    static constexpr int GuidTextSize = 33;
    // The checksum takes two bytes, this one and the next.
    static constexpr int NameChecksumByte = 2;

    // Gives the present index of the device, or -1 once it is unplugged.
    int DeviceIndex() const
    {
        for (int index = 0; index < SDL_NumJoysticks(); ++index) {
            if (SDL_JoystickGetDeviceInstanceID(index) == id_)
                return index;
        }
        return -1;
    }

    // Opens the device for the one change and closes it again. The value has to outlast the
    // handle: tests push a stick before the reader has opened the device and expect to read it
    // later. The fatal assertion returns from here, which is why this is void.
    template <typename Change>
    void Move(Change change)
    {
        SDL_Joystick* joystick = SDL_JoystickOpen(DeviceIndex());
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        EXPECT_EQ(change(joystick), 0) << SDL_GetError();
        SDL_JoystickClose(joystick);
    }

    SDL_JoystickID id_ = -1;
};

constexpr int AxisX = 0;
constexpr int AxisY = 1;
// As many as there are button states in these tests: raw button 31 gives Button 32.
constexpr int RawButtons = 32;
constexpr int RawHats = 1;
// SDL's mapping for a virtual game controller: b0 is A, b10 the right shoulder, b13 and b14
// the D-pad's left and right, b19 the fourth paddle.
constexpr int PadButtons = 20;
constexpr int PadDpadLeft = 13;
constexpr int PadDpadRight = 14;

enum class Kind { GameController, RawJoystick };

// The unknown type leaves SDL without a mapping, so the reader has to read that device as a raw
// joystick. Only that one has a hat; the pad's D-pad is made of buttons.
std::unique_ptr<VirtualController> Plug(Kind kind)
{
    return kind == Kind::GameController
               ? std::make_unique<VirtualController>(SDL_JOYSTICK_TYPE_GAMECONTROLLER, PadButtons)
               : std::make_unique<VirtualController>(SDL_JOYSTICK_TYPE_UNKNOWN, RawButtons, RawHats);
}

enum class Side { Left, Right };

// A game controller's D-pad is two of its buttons; a raw joystick's is its first hat.
void HoldDpad(VirtualController& controller, Kind kind, Side side, bool held)
{
    if (kind == Kind::GameController) {
        controller.SetButton(side == Side::Left ? PadDpadLeft : PadDpadRight, held);
        return;
    }
    const Uint8 pushed = side == Side::Left ? SDL_HAT_LEFT : SDL_HAT_RIGHT;
    // A hat has one position at a time, so letting go means centring it, whichever side was
    // pushed.
    controller.SetHat(0, held ? pushed : SDL_HAT_CENTERED);
}

struct AxisCase {
    const char* name;
    int axis;
    Sint16 value;
    InputStates expected;
};

// Half the travel is 16384 to the minus end and 16383.5 to the plus end.
const AxisCase AxisCases[] = {
    {"Centre", AxisX, 0, Only({})},
    {"XJustLeftOfHalf", AxisX, -16384, Only({})},
    {"XBeyondHalfLeft", AxisX, -16385, Only({InputState::Left})},
    {"XFullLeft", AxisX, -32768, Only({InputState::Left})},
    {"XJustRightOfHalf", AxisX, 16383, Only({})},
    {"XBeyondHalfRight", AxisX, 16384, Only({InputState::Right})},
    {"XFullRight", AxisX, 32767, Only({InputState::Right})},
    {"YWithinUp", AxisY, -16384, Only({})},
    {"YBeyondUp", AxisY, -16385, Only({InputState::Up})},
    {"YWithinDown", AxisY, 16383, Only({})},
    {"YBeyondDown", AxisY, 32767, Only({InputState::Down})},
};

// Also used to build the names of the axis tests, so the two words have to differ and hold only
// letters.
void PrintTo(Kind kind, std::ostream* out)
{
    *out << (kind == Kind::GameController ? "Pad" : "Raw");
}

void PrintTo(const AxisCase& c, std::ostream* out)
{
    *out << c.name;
}

class ControllerAxisTest : public ReaderTest, public testing::WithParamInterface<std::tuple<Kind, AxisCase>> {};

// Runs the 11 rows on both kinds of controller, 22 tests in all: a pad and a raw joystick must
// have the same dead zone, although they are read in different ways.
TEST_P(ControllerAxisTest, StatesOnlyBeyondTheDeadZone)
{
    const auto& [kind, c] = GetParam();
    const auto controller = Plug(kind);
    controller->SetAxis(c.axis, c.value);
    EXPECT_EQ(Sample(), c.expected);
    // Steering has to end with the stick back in the centre and must not wait for a push the other
    // way.
    controller->SetAxis(c.axis, 0);
    EXPECT_EQ(Sample(), Only({})) << "back in the centre";
}

INSTANTIATE_TEST_SUITE_P(Axes, ControllerAxisTest,
                         testing::Combine(testing::Values(Kind::GameController, Kind::RawJoystick),
                                          testing::ValuesIn(AxisCases)),
                         [](const testing::TestParamInfo<std::tuple<Kind, AxisCase>>& info) {
                             // Gives names such as PadXFullLeft and RawXFullLeft; without the kind
                             // in front the two would clash.
                             return testing::PrintToString(std::get<0>(info.param)) + std::get<1>(info.param).name;
                         });

struct ButtonCase {
    Kind kind;
    int button;
    InputState state;
};

// Button n gives state n + 1, as the states count from 1: pad button 10 gives Button 11, and raw
// button 31 gives Button 32.
TEST_F(ReaderTest, ControllerButtonsGiveButtonStates)
{
    // None of them steers: on a raw joystick not even the two that are a pad's D-pad.
    const ButtonCase cases[] = {
        {Kind::GameController, 0, InputState::Button1},
        {Kind::GameController, 10, InputState::Button11},
        {Kind::GameController, PadButtons - 1, InputState::Button20},
        {Kind::RawJoystick, 0, InputState::Button1},
        {Kind::RawJoystick, 8, InputState::Button9},
        {Kind::RawJoystick, PadDpadLeft, InputState::Button14},
        {Kind::RawJoystick, PadDpadRight, InputState::Button15},
        {Kind::RawJoystick, RawButtons - 1, InputState::Button32},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.kind) << " button " << c.button);
        // Made anew in each pass and unplugged at its end, since only the first controller is read
        // and one left over would hide the next.
        const auto controller = Plug(c.kind);
        controller->SetButton(c.button, true);
        EXPECT_EQ(Sample(), Only({c.state}));
        controller->SetButton(c.button, false);
        EXPECT_EQ(Sample(), Only({}));
    }
}

struct DpadCase {
    const char* name;
    Kind kind;
    Side held;
    Sint16 stickX;
    InputStates expected;
};

// A game controller's D-pad buttons keep their button states as well (Button 14 left, Button 15
// right). The stick and the D-pad pushed apart put both directions in the set, and the steering
// cancels; within its dead zone the stick adds nothing.
const DpadCase DpadCases[] = {
    {"PadLeft", Kind::GameController, Side::Left, 0, Only({InputState::Left, InputState::Button14})},
    {"PadRight", Kind::GameController, Side::Right, 0, Only({InputState::Right, InputState::Button15})},
    {"PadLeftStickRight", Kind::GameController, Side::Left, 32767,
     Only({InputState::Left, InputState::Right, InputState::Button14})},
    {"PadRightStickLeft", Kind::GameController, Side::Right, -32768,
     Only({InputState::Left, InputState::Right, InputState::Button15})},
    {"PadRightStickLeftWithinDeadZone", Kind::GameController, Side::Right, -16384,
     Only({InputState::Right, InputState::Button15})},
    {"HatLeft", Kind::RawJoystick, Side::Left, 0, Only({InputState::Left})},
    {"HatRight", Kind::RawJoystick, Side::Right, 0, Only({InputState::Right})},
    {"HatLeftStickRight", Kind::RawJoystick, Side::Left, 32767, Only({InputState::Left, InputState::Right})},
    {"HatRightStickLeft", Kind::RawJoystick, Side::Right, -32768, Only({InputState::Left, InputState::Right})},
};

void PrintTo(const DpadCase& c, std::ostream* out)
{
    *out << c.name;
}

class DpadTest : public ReaderTest, public testing::WithParamInterface<DpadCase> {};

// The second sample shows that a held D-pad lasts like a held stick. Letting go undoes both the
// D-pad and the stick, as some rows push the two.
TEST_P(DpadTest, SteersLikeTheStick)
{
    const DpadCase& c = GetParam();
    const auto controller = Plug(c.kind);
    controller->SetAxis(AxisX, c.stickX);
    HoldDpad(*controller, c.kind, c.held, true);
    EXPECT_EQ(Sample(), c.expected);
    EXPECT_EQ(Sample(), c.expected) << "the D-pad is still held";
    HoldDpad(*controller, c.kind, c.held, false);
    controller->SetAxis(AxisX, 0);
    EXPECT_EQ(Sample(), Only({})) << "let go";
}

// The first sample lets the reader update with no controller there, so this one has to be noticed
// while running. No release follows when it is pulled out: the reader itself has to drop what was
// held, the button state included.
TEST_P(DpadTest, HeldWhilePluggedInSteersAtOnceAndStopsWhenPulledOut)
{
    const DpadCase& c = GetParam();
    EXPECT_EQ(Sample(), Only({}));
    const auto controller = Plug(c.kind);
    controller->SetAxis(AxisX, c.stickX);
    HoldDpad(*controller, c.kind, c.held, true);
    EXPECT_EQ(Sample(), c.expected) << "at the first update after plugging in";
    controller->Unplug();
    EXPECT_EQ(Sample(), Only({})) << "pulled out with the D-pad held";
}

INSTANTIATE_TEST_SUITE_P(Dpad, DpadTest, testing::ValuesIn(DpadCases),
                         [](const testing::TestParamInfo<DpadCase>& info) { return std::string(info.param.name); });

TEST_F(ReaderTest, GameControllerIsReadThroughItsMapping)
{
    // A joystick SDL has no mapping for, until it is given one: its A button is
    // raw button 3 and its left stick raw axes 2 and 3.
    VirtualController pad(SDL_JOYSTICK_TYPE_UNKNOWN, RawButtons);
    // SDL returns 1 for a new mapping, 0 for a changed one and -1 on an error. The mapping is
    // there before the first sample, so the reader meets the device as a game controller.
    ASSERT_GE(SDL_GameControllerAddMapping((pad.MappingGuid() + ",Remapped pad,a:b3,b:b0,leftx:a2,lefty:a3").c_str()), 0)
        << SDL_GetError();
    pad.SetButton(3, true);
    pad.SetAxis(2, 32767);
    // Raw axis 0 is pushed fully left, but the mapping puts the left stick's x on axis 2. Were the
    // raw axes read, Left would be in the set.
    pad.SetAxis(0, -32768);
    EXPECT_EQ(Sample(), Only({InputState::Button1, InputState::Right}));
}

// A mapping file the player names in SDL_GAMECONTROLLERCONFIG_FILE, for as long as it lives.
class MappingFile {
public:
    // The process id keeps test programs running side by side from writing to the same file.
    explicit MappingFile(const std::string& mapping)
        : path_(std::filesystem::temp_directory_path()
                / ("cyklobuch-mappings-" + std::to_string(QCoreApplication::applicationPid()) + ".txt"))
    {
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before SDL can be pointed to it.
        std::ofstream(path_) << mapping << '\n';
        qputenv("SDL_GAMECONTROLLERCONFIG_FILE", QByteArray::fromStdString(path_.string()));
    }
    ~MappingFile()
    {
        // Unset before the file goes, so that SDL started again later in this process is not sent
        // to a file that no longer exists.
        qunsetenv("SDL_GAMECONTROLLERCONFIG_FILE");
        std::filesystem::remove(path_);
    }
    // A copy would remove the file while the other still needs it.
    MappingFile(const MappingFile&) = delete;
    MappingFile& operator=(const MappingFile&) = delete;

private:
    std::filesystem::path path_;
};

// The GUID of the joystick the test is about to plug in, asked of SDL before the reader starts
// it, so that a mapping file can name the joystick.
std::string MappingGuidOfRawJoystick()
{
    // SDL counts the starts of a subsystem, and the quit below matches this one. Without that quit
    // the joystick support would still be running when the reader opens its controller, and SDL
    // would not read the mapping file then.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        ADD_FAILURE() << SDL_GetError();
        return {};
    }
    // The joystick is a temporary and is detached at the end of this statement, while SDL is still
    // running. It is made with the same type and button count as the one plugged in later, so that
    // the two have the same GUID.
    std::string guid = VirtualController(SDL_JOYSTICK_TYPE_UNKNOWN, RawButtons).MappingGuid();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return guid;
}

TEST(MappingFileTest, MappingsInThePlayersFileAreHonoured)
{
    // SDL reads the file as the reader starts its controller support: here it turns a joystick
    // SDL knows nothing of into a game controller with its D-pad on raw buttons 5 and 6.
    const std::string guid = MappingGuidOfRawJoystick();
    ASSERT_FALSE(guid.empty());
    // Has to be in place before OpenController. The platform field limits a mapping to one system,
    // so it names the one the test runs on.
    const MappingFile file(guid + ",Player's pad,dpleft:b5,dpright:b6,platform:" + SDL_GetPlatform() + ",");
    TDXInput input;
    input.OpenController();
    input.SetForeground(true);
    VirtualController joystick(SDL_JOYSTICK_TYPE_UNKNOWN, RawButtons);
    joystick.SetButton(5, true);
    input.Update();
    // Raw button 5 arrives as the D-pad's left and so gives its button state too, as on any pad.
    // Read raw, it would be Button 6 and steer nowhere.
    EXPECT_EQ(input.States(), Only({InputState::Left, InputState::Button14}));
    joystick.SetButton(5, false);
    joystick.SetButton(6, true);
    input.Update();
    EXPECT_EQ(input.States(), Only({InputState::Right, InputState::Button15}));
}

// The game opens the controller only once its first picture shows: a stick pushed before then
// steers from the first reading after.
TEST(ControllerOpeningTest, AStickPushedBeforeTheControllerIsOpenedSteersOnceItIs)
{
    // No OpenController yet, unlike in the fixture; being in the foreground alone must not make
    // the reader look at controllers.
    TDXInput input;
    input.SetForeground(true);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);  // the pad is there before the game looks
    {
        // In a block of its own, so that the pad is detached before the test gives up its share of
        // SDL below.
        VirtualController pad(SDL_JOYSTICK_TYPE_GAMECONTROLLER, PadButtons);
        pad.SetAxis(AxisX, 32767);
        input.Update();
        EXPECT_EQ(input.States(), Only({})) << "read before it was opened";
        input.OpenController();
        input.Update();
        EXPECT_EQ(input.States(), Only({InputState::Right}));
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

// A key and a stick are joined, neither overrules the other.
TEST_F(ReaderTest, StickRightAndHHeldAreBothInTheSet)
{
    const auto controller = Plug(Kind::GameController);
    controller->SetAxis(AxisX, 32767);
    Press(input, Qt::Key_H);
    EXPECT_EQ(Sample(), Only({InputState::Left, InputState::Right}));
}

TEST_F(ReaderTest, ControllerUnpluggedStopsContributing)
{
    for (Kind kind : {Kind::GameController, Kind::RawJoystick}) {
        const auto controller = Plug(kind);
        controller->SetAxis(AxisX, 32767);
        ASSERT_EQ(Sample(), Only({InputState::Right}));
        // The stick is still pushed over when the controller goes, so the last value read must not
        // linger.
        controller->Unplug();
        EXPECT_EQ(Sample(), Only({}));
    }
}

TEST_F(ReaderTest, ControllerPluggedInWhilePlayingIsTakenUp)
{
    EXPECT_EQ(Sample(), Only({}));
    const auto controller = Plug(Kind::GameController);
    controller->SetAxis(AxisX, -32768);
    EXPECT_EQ(Sample(), Only({InputState::Left})) << "at the first update after plugging in";
}

// The second stick is pushed all along and counts for nothing while the first is plugged in. Once
// that is gone the next update reads the second as it stands, without a new movement.
TEST_F(ReaderTest, OnlyTheFirstControllerCountsAndTheNextTakesOver)
{
    const auto first = Plug(Kind::GameController);
    const auto second = Plug(Kind::RawJoystick);
    second->SetAxis(AxisX, 32767);
    EXPECT_EQ(Sample(), Only({}));
    first->Unplug();
    EXPECT_EQ(Sample(), Only({InputState::Right}));
}

// Unlike keys, which are forgotten, stick and buttons are read anew from the device, so what is
// still held counts again at once on the return.
TEST_F(ReaderTest, ControllerIsIgnoredOutsideTheForeground)
{
    const auto controller = Plug(Kind::GameController);
    controller->SetAxis(AxisX, 32767);
    controller->SetButton(0, true);
    input.SetForeground(false);
    EXPECT_EQ(Sample(), Only({}));
    input.SetForeground(true);
    EXPECT_EQ(Sample(), Only({InputState::Right, InputState::Button1}));
}

// The main window with a control that has the focus, fed to a reader.
class FeedTest : public testing::Test {
protected:
    // The members are complete when this body runs, so the feed is already there when the window
    // becomes active and can put the reader in the foreground.
    FeedTest()
    {
        input.OpenController();
        window.resize(200, 100);
        // The window is its parent and deletes it.
        control = new QWidget(&window);
        control->setFocusPolicy(Qt::StrongFocus);
        window.show();
        window.activateWindow();
        control->setFocus();
        // Kept for the tests to assert, as a constructor cannot use the fatal assertions.
        ok = QTest::qWaitForWindowActive(&window);
    }

    InputStates Sample()
    {
        input.Update();
        return input.States();
    }

    // Waits until the window system has really made the switch; a sample taken earlier would still
    // find the game in front.
    void ActivateOther()
    {
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    }

    TDXInput input;
    QWidget window;
    QWidget other;
    QWidget* control = nullptr;
    // Declared after the window and the reader it refers to, so it is made after them and goes
    // before them.
    KeyboardFeed feed{window, input};
    bool ok = false;
};

// The feed has to see keys sent to a child as well as those sent to the window itself, so both are
// tried.
TEST_F(FeedTest, KeysReachTheReaderWhateverControlHasTheFocus)
{
    ASSERT_TRUE(ok);
    EXPECT_TRUE(input.Foreground());
    QTest::keyPress(control, Qt::Key_H);
    EXPECT_EQ(Sample(), Only({InputState::Left}));
    QTest::keyRelease(control, Qt::Key_H);
    QTest::keyPress(&window, Qt::Key_L);
    EXPECT_EQ(Sample(), Only({InputState::Right}));
    QTest::keyRelease(&window, Qt::Key_L);
    EXPECT_EQ(Sample(), Only({}));
}

// Qt takes a key that matches a shortcut away from the focused control, so a feed that relied on
// ordinary key presses would miss Enter. It has to reach the reader and still trigger the action
// once.
TEST_F(FeedTest, MenuShortcutKeyCountsAsPressed)
{
    ASSERT_TRUE(ok);
    QAction newGame(&window);
    newGame.setShortcut(Qt::Key_Return);
    window.addAction(&newGame);
    int triggered = 0;
    QObject::connect(&newGame, &QAction::triggered, [&triggered] { ++triggered; });

    QTest::keyPress(control, Qt::Key_Return);
    ASSERT_EQ(triggered, 1) << "Enter went to the menu shortcut, not as a key press";
    EXPECT_EQ(Sample(), Only({InputState::Button2}));
    QTest::keyRelease(control, Qt::Key_Return);
    EXPECT_EQ(Sample(), Only({}));
}

// The asymmetry is needed: a press elsewhere must not steer the game, but a release has to count
// wherever it arrives, or a key let go there would stay down.
TEST_F(FeedTest, OtherWindowsPressesAreNotTheGamesButTheirReleasesCount)
{
    ASSERT_TRUE(ok);
    QTest::keyPress(control, Qt::Key_H);
    QTest::keyPress(&other, Qt::Key_L);
    EXPECT_EQ(Sample(), Only({InputState::Left}));
    // H let go while a popup menu had the keyboard.
    QTest::keyRelease(&other, Qt::Key_H);
    EXPECT_EQ(Sample(), Only({}));
}

// Going to another window must silence keys and stick alike, and coming back must treat them
// differently: the stick's position can be read again, while a key is known only from its events.
TEST_F(FeedTest, AnotherWindowInFrontSilencesEveryDevice)
{
    ASSERT_TRUE(ok);
    const auto controller = Plug(Kind::GameController);
    controller->SetAxis(AxisX, 32767);
    QTest::keyPress(control, Qt::Key_H);
    ASSERT_EQ(Sample(), Only({InputState::Left, InputState::Right}));

    ActivateOther();
    EXPECT_FALSE(input.Foreground());
    EXPECT_EQ(Sample(), Only({}));

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(Sample(), Only({InputState::Right})) << "H was forgotten, the stick is read again";
    // The player still holds H: its repeats bring it back.
    QKeyEvent repeat = Key(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier, 0, true);
    // Sent as a plain repeat with no fresh press before it: a repeat has to be enough to put a key
    // down.
    QCoreApplication::sendEvent(control, &repeat);
    EXPECT_EQ(Sample(), Only({InputState::Left, InputState::Right}));
}

}  // namespace
