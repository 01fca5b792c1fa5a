// The FLTK host in a private Xvfb: the window against the control table, the services, the
// keyboard and mouse behaviour of the dialog, the timer, message boxes and the file chooser.
// A recording dialog procedure stands in for the front end, so every message can be seen.
#include <gtest/gtest.h>

#include "platform/linux/fltk_dialog_host.h"
// FLTK after gtest: its X11 headers define None and Bool, names that gtest uses.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/app_state.h"
#include "front_end/dialog_template.h"
#include "front_end/help_text.h"
#include "front_end/main_dialog.h"
#include "front_end/program_texts.h"
#include "tests/linux/random_code_bytes.h"
#include "tests/linux/xvfb_session.h"

namespace {

namespace fs = std::filesystem;

struct Received {
  std::uint32_t message;
  std::uintptr_t wParam;
  int openBoxes;  // message boxes open when it arrived
};

FltkDialogHost* currentHost = nullptr;
std::vector<Received> received;
// Runs inside the dialog procedure, for tests that act on a message as the front end would.
std::function<void(std::uint32_t, std::uintptr_t)> onMessage;

std::intptr_t recordingProcedure(DialogHandle dialog, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t) {
  received.push_back({message, wParam, currentHost->openBoxes()});
  if (onMessage) onMessage(message, wParam);
  // As the dialog procedure does: IDCANCEL ends the dialog.
  if (message == kMsgCommand && wParam == static_cast<std::uintptr_t>(kIdCancel)) {
    currentHost->endDialog(dialog, 0);
  }
  return 0;
}

std::vector<std::uintptr_t> commands() {
  std::vector<std::uintptr_t> out;
  for (const Received& r : received) {
    if (r.message == kMsgCommand) out.push_back(r.wParam);
  }
  return out;
}

int timerTicks() {
  int ticks = 0;
  for (const Received& r : received) ticks += r.message == kMsgTimer ? 1 : 0;
  return ticks;
}

// With no window manager the keyboard goes to the window under the pointer; FLTK follows
// the X focus, so the pointer is put where the keys are meant to go.
void pointerInto(Fl_Window* window) {
  XWarpPointer(fl_display, 0, fl_xid(window), 0, 0, 0, 0, window->w() / 2, window->h() / 2);
  XSync(fl_display, 0);
  Fl::check();
}

// Synthetic events through FLTK's own dispatch (Fl::handle), as the X event loop gives them.
void pressKey(Fl_Window* window, int key, const char* text = "", int state = 0) {
  pointerInto(window);
  Fl::e_keysym = key;
  Fl::e_text = const_cast<char*>(text);
  Fl::e_length = static_cast<int>(std::strlen(text));
  Fl::e_state = state;
  Fl::handle(FL_KEYBOARD, window);
  Fl::e_state = 0;
}

void typeText(Fl_Window* window, const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    char one[2] = {*p, '\0'};
    pressKey(window, static_cast<unsigned char>(*p), one);
  }
}

// Returns whether FLTK took the press (a modal box refuses it for other windows). At the
// widget's centre unless a point inside it is given.
bool click(Fl_Widget* widget, int dx = -1, int dy = -1) {
  Fl_Window* window = widget->window();
  Fl::e_x = widget->x() + (dx < 0 ? widget->w() / 2 : dx);
  Fl::e_y = widget->y() + (dy < 0 ? widget->h() / 2 : dy);
  Fl::e_x_root = Fl::e_x + window->x();
  Fl::e_y_root = Fl::e_y + window->y();
  Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
  Fl::e_state = FL_BUTTON1;
  Fl::e_clicks = 0;
  Fl::e_is_click = 1;
  bool taken = Fl::handle(FL_PUSH, window) != 0;
  Fl::e_state = 0;
  Fl::handle(FL_RELEASE, window);
  return taken;
}

void pump(double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) Fl::wait(0.005);
}

// Runs step inside the nested loop of whatever opens next (a box, the chooser).
void whenOpen(std::function<void()> step, double delay = 0.05) {
  auto* held = new std::function<void()>(std::move(step));
  Fl::add_timeout(
      delay,
      [](void* data) {
        auto* action = static_cast<std::function<void()>*>(data);
        (*action)();
        delete action;
      },
      held);
}

int idOf(const FltkDialogHost& host, Fl_Widget* widget) {
  for (std::size_t i = 0; i < kControlCount; ++i) {
    if (host.controlAt(i) == widget) return kDialogControls[i].id;
  }
  return 0;
}

class HostTest : public testing::Test {
 protected:
  void SetUp() override {
    received.clear();
    onMessage = nullptr;
    host_ = std::make_unique<FltkDialogHost>(&recordingProcedure);
    currentHost = host_.get();
    ASSERT_TRUE(host_->openDialog(kDialogTemplate.name));
    dialog_ = host_->dialog();
    window_ = host_->window();
    pump(0.05);
    received.clear();
  }
  void TearDown() override {
    onMessage = nullptr;
    host_->closeDialog();
    currentHost = nullptr;
  }

  std::string text(int id) {
    char buffer[512];
    host_->getItemText(dialog_, id, buffer, sizeof buffer);
    return buffer;
  }

  std::unique_ptr<FltkDialogHost> host_;
  DialogHandle dialog_ = nullptr;
  Fl_Window* window_ = nullptr;
};

TEST_F(HostTest, TheWindowFollowsTheControlTable) {
  // fonts-ipafont-gothic is one of the build's packages: the dialog font is its P gothic face,
  // 9 points at the 96 dpi of the test server.
  EXPECT_TRUE(host_->font().name == "IPAPGothic" ||
              host_->font().name == "IPA P\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF")
      << host_->font().name;
  EXPECT_EQ(host_->font().pixelSize, 12);
  fl_font(host_->font().face, host_->font().pixelSize);
  const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  EXPECT_EQ(host_->baseUnits().x, static_cast<int>((fl_width(letters) + 26) / 52));
  EXPECT_EQ(host_->baseUnits().y, fl_height());

  const BaseUnits u = host_->baseUnits();
  EXPECT_STREQ(window_->label(), "ZEKUCODE");
  EXPECT_EQ(window_->w(), (207 * u.x + 2) / 4);
  EXPECT_EQ(window_->h(), (191 * u.y + 4) / 8);
  // Asked for 0,0; with no window manager FLTK keeps room for a frame above and left of it.
  EXPECT_LE(window_->x(), 1);
  EXPECT_LE(window_->y(), 20);

  ASSERT_EQ(window_->children(), static_cast<int>(kControlCount));
  for (std::size_t i = 0; i < kControlCount; ++i) {
    const ControlDefinition& entry = kDialogControls[i];
    SCOPED_TRACE(entry.calledBy);
    Fl_Widget* widget = window_->child(static_cast<int>(i));
    EXPECT_EQ(widget, host_->controlAt(i)) << "template order is child order";
    EXPECT_EQ(widget->x(), (entry.x * u.x + 2) / 4);
    EXPECT_EQ(widget->y(), (entry.y * u.y + 4) / 8);
    EXPECT_EQ(widget->w(), (entry.width * u.x + 2) / 4);
    EXPECT_EQ(widget->h(), (entry.height * u.y + 4) / 8);
    if (entry.controlClass != ControlClass::Edit) {
      EXPECT_STREQ(widget->label() != nullptr ? widget->label() : "", entry.text);
    }
    EXPECT_EQ(widget->labelfont(), host_->font().face);
  }

  auto* fileName = dynamic_cast<Fl_Input*>(host_->control(kIdFileNameField));
  ASSERT_NE(fileName, nullptr);
  EXPECT_TRUE(fileName->readonly());
  for (int id : {kIdSecondsField, kIdPortField}) {
    auto* input = dynamic_cast<Fl_Input*>(host_->control(id));
    ASSERT_NE(input, nullptr);
    EXPECT_FALSE(input->readonly());
  }
  auto* editor = dynamic_cast<Fl_Text_Editor*>(host_->control(kIdCodeField));
  ASSERT_NE(editor, nullptr);
  for (int id : {kIdRadio378, kIdRadio278, kIdRadioEtc}) {
    auto* radio = dynamic_cast<Fl_Round_Button*>(host_->control(id));
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->type(), FL_RADIO_BUTTON);
  }
}

TEST(HostStartTest, InitDialogComesFirstAndBeforeTheWindowShows) {
  received.clear();
  FltkDialogHost host(&recordingProcedure);
  currentHost = &host;
  bool shownAtInit = true;
  int initCount = 0;
  onMessage = [&](std::uint32_t message, std::uintptr_t) {
    if (message != kMsgInitDialog) return;
    ++initCount;
    shownAtInit = host.window()->shown() != 0;
    // The field set-up and the adapter check may show a box before the window is there.
    whenOpen([] { currentHost->topBox()->do_callback(); });
    host.messageBox(nullptr, "ERR NO RESPONSE", "ZEKUCODE", 0);
  };
  whenOpen([] { currentHost->window()->do_callback(); }, 0.3);
  EXPECT_EQ(host.dialogBox(kDialogTemplate.name), 0);
  EXPECT_EQ(initCount, 1);
  EXPECT_FALSE(shownAtInit);
  ASSERT_GE(received.size(), 2u);
  EXPECT_EQ(received.front().message, kMsgInitDialog);
  EXPECT_EQ(received.back().message, kMsgCommand);
  EXPECT_EQ(received.back().wParam, static_cast<std::uintptr_t>(kIdCancel));
  onMessage = nullptr;
  currentHost = nullptr;
}

TEST(HostStartTest, ADialogEndedAtInitNeverShowsAndAnUnknownTemplateFails) {
  received.clear();
  FltkDialogHost host(&recordingProcedure);
  currentHost = &host;
  onMessage = [&](std::uint32_t message, std::uintptr_t) {
    if (message == kMsgInitDialog) host.endDialog(host.dialog(), 7);
  };
  EXPECT_EQ(host.dialogBox(kDialogTemplate.name), 7);
  EXPECT_EQ(received.size(), 1u);
  EXPECT_EQ(host.dialogBox("DIALOG2"), -1);
  EXPECT_EQ(received.size(), 1u);
  onMessage = nullptr;
  currentHost = nullptr;
}

TEST_F(HostTest, ControlTextsGoInAndOutAsTheDialogExpects) {
  struct Case {
    int id;
    const char* set;
    const char* gotten;
  };
  const std::vector<Case> cases = {
      {kIdCodeField, "801F1234,1234 a\r\n301F1233,0012\r\n",
       "801F1234,1234 a\r\n301F1233,0012\r\n"},
      {kIdCodeField, "", ""},
      {kIdPortField, "EC00", "EC00"},
      {kIdSecondsField, " 5x", " 5x"},
      {kIdFileNameField, "/tmp/a b/codes.cod", "/tmp/a b/codes.cod"},
      {kIdCodeSet, "GO", "GO"},  // a button's text is its caption
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    host_->setItemText(dialog_, c.id, c.set);
    EXPECT_EQ(text(c.id), c.gotten);
  }
  // The editor itself shows plain line breaks.
  host_->setItemText(dialog_, kIdCodeField, "A\r\nB");
  char* shown = static_cast<Fl_Text_Editor*>(host_->control(kIdCodeField))->buffer()->text();
  EXPECT_STREQ(shown, "A\nB");
  std::free(shown);

  // GetDlgItemTextA's limit: limit-1 characters and the NUL; the count copied comes back.
  char small[4];
  EXPECT_EQ(host_->getItemText(dialog_, kIdPortField, small, sizeof small), 3u);
  EXPECT_STREQ(small, "EC0");
  // No such control: an empty text.
  EXPECT_EQ(host_->getItemText(dialog_, 4242, small, sizeof small), 0u);
  EXPECT_STREQ(small, "");
  host_->setItemText(dialog_, kIdUnaddressed, "nothing");
  EXPECT_STREQ(host_->controlAt(7)->label(), "Sec");

  struct IntCase {
    std::uint32_t value;
    bool isSigned;
    const char* shown;
  };
  for (const IntCase& c : std::vector<IntCase>{{0, true, "0"},
                                               {0xFFFFFFFFu, true, "-1"},
                                               {0xFFFFFFFFu, false, "4294967295"},
                                               {1110, false, "1110"}}) {
    host_->setItemInt(dialog_, kIdSecondsField, c.value, c.isSigned);
    EXPECT_EQ(text(kIdSecondsField), c.shown);
  }
}

// Every byte string the dialog sets into the code field comes back from it unchanged, up to
// the limit the dialog reads it with.
TEST_F(HostTest, TheCodeFieldGivesBackEveryByteStringItIsGiven) {
  const auto seed = static_cast<std::uint32_t>(testing::UnitTest::GetInstance()->random_seed());
  std::mt19937 random(seed);
  std::vector<char> buffer(kCodeTextSize);
  const auto limit = static_cast<std::int32_t>(buffer.size());
  for (int round = 0; round < 300; ++round) {
    const std::string bytes = randomCodeBytes(random, random() % 600, round % 2 == 1);
    host_->setItemText(dialog_, kIdCodeField, bytes.c_str());
    std::uint32_t count = host_->getItemText(dialog_, kIdCodeField, buffer.data(), limit);
    ASSERT_EQ(std::string(buffer.data(), count), bytes) << "seed " << seed << ", round " << round;
  }
  // A full field, and one byte more than the dialog reads.
  for (std::size_t length : {kCodeTextSize - 1, kCodeTextSize}) {
    const std::string bytes = randomCodeBytes(random, length, true);
    host_->setItemText(dialog_, kIdCodeField, bytes.c_str());
    std::uint32_t count = host_->getItemText(dialog_, kIdCodeField, buffer.data(), limit);
    EXPECT_EQ(std::string(buffer.data(), count), bytes.substr(0, kCodeTextSize - 1))
        << "seed " << seed;
  }
}

// After an edit the field shows what its bytes now say, and the cursor stays where the user
// was typing.
TEST_F(HostTest, EditsNextToMarksAndRawBytesShowTheBytesTheyMake) {
  const std::string cr = "\xE2\x90\x8D";
  const std::string lf = "\xE2\x90\x8A";
  struct Key {
    int key;
    const char* text;
  };
  struct Case {
    const char* what;
    std::string set;
    int cursor;  // a position in the editor's text (bytes of UTF-8)
    std::vector<Key> keys;
    std::string bytes;
    std::string shown;
  };
  const Key backSpace{FL_BackSpace, "\b"};
  const Key del{FL_Delete, ""};
  const std::vector<Case> cases = {
      {"what stood between a CR and an LF is deleted: they are a line break",
       "A\rX\nB",
       5,
       {backSpace, {'Z', "Z"}},
       "A\r\nZB",
       "A\nZB"},
      {"a mark is deleted as one character", "A\nB", 1, {del}, "AB", "AB"},
      {"the byte typed after a lone lead byte is its trail byte",
       "\x82 ",
       3,
       {{'`', "`"}, {'x', "x"}},
       "\x82`x ",
       "\xEF\xBC\xA1x "},  // U+FF21
      {"a character code page 932 has none for", "", 0, {{0xE9, "\xC3\xA9"}}, "?", "?"},
      {"Enter in front of a CR mark", "A\rB", 1, {{FL_Enter, "\r"}}, "A\r\n\rB", "A\n" + cr + "B"},
  };
  auto* editor = static_cast<Fl_Text_Editor*>(host_->control(kIdCodeField));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_->setItemText(dialog_, kIdCodeField, c.set.c_str());
    ASSERT_TRUE(editor->take_focus());
    editor->insert_position(c.cursor);
    for (const Key& key : c.keys) pressKey(window_, key.key, key.text);
    EXPECT_EQ(text(kIdCodeField), c.bytes);
    char* shown = editor->buffer()->text();
    EXPECT_EQ(std::string(shown), c.shown);
    std::free(shown);
  }

  // Pasted text: its CR LF is a line break, a CR alone stays a CR.
  host_->setItemText(dialog_, kIdCodeField, "");
  ASSERT_TRUE(editor->take_focus());
  Fl::e_text = const_cast<char*>("x\r\ny\rz");
  Fl::e_length = 6;
  Fl::e_clipboard_type = Fl::clipboard_plain_text;
  editor->handle(FL_PASTE);
  EXPECT_EQ(text(kIdCodeField), "x\r\ny\rz");
  char* shown = editor->buffer()->text();
  EXPECT_EQ(std::string(shown), "x\ny" + cr + "z");
  std::free(shown);
}

TEST_F(HostTest, ChecksAreSetOneButtonAtATimeButAClickMovesTheRadioGroup) {
  host_->setCheck(dialog_, kIdRadio378, kChecked);
  host_->setCheck(dialog_, kIdRadioEtc, kChecked);
  // BM_SETCHECK sets only the button it is sent to.
  EXPECT_EQ(host_->getCheck(dialog_, kIdRadio378), kChecked);
  EXPECT_EQ(host_->getCheck(dialog_, kIdRadioEtc), kChecked);
  host_->setCheck(dialog_, kIdRadioEtc, kUnchecked);
  EXPECT_EQ(host_->getCheck(dialog_, kIdRadioEtc), kUnchecked);
  EXPECT_EQ(host_->getCheck(dialog_, kIdCodeField), kUnchecked);
  EXPECT_EQ(host_->getCheck(dialog_, kIdCodeSet), kUnchecked);

  struct Case {
    int clicked;
    std::int32_t on378, on278, onEtc;
  };
  for (const Case& c : std::vector<Case>{{kIdRadio278, kUnchecked, kChecked, kUnchecked},
                                         {kIdRadioEtc, kUnchecked, kUnchecked, kChecked},
                                         {kIdRadio378, kChecked, kUnchecked, kUnchecked}}) {
    SCOPED_TRACE(c.clicked);
    EXPECT_TRUE(click(host_->control(c.clicked)));
    EXPECT_EQ(host_->getCheck(dialog_, kIdRadio378), c.on378);
    EXPECT_EQ(host_->getCheck(dialog_, kIdRadio278), c.on278);
    EXPECT_EQ(host_->getCheck(dialog_, kIdRadioEtc), c.onEtc);
  }

  EXPECT_TRUE(click(host_->control(kIdAutoRun)));
  EXPECT_EQ(host_->getCheck(dialog_, kIdAutoRun), kChecked);
  EXPECT_TRUE(click(host_->control(kIdAutoRun)));
  EXPECT_EQ(host_->getCheck(dialog_, kIdAutoRun), kUnchecked);
}

TEST_F(HostTest, AClickOnAButtonIsACommandWithItsId) {
  // BN_CLICKED is 0, so the whole wParam is the id.
  for (int id :
       {kIdCodeSet, kIdHelp, kIdAutoRun, kIdFileRead, kIdCodeClear, kIdFileWrite, kIdRadio278}) {
    SCOPED_TRACE(id);
    received.clear();
    EXPECT_TRUE(click(host_->control(id)));
    EXPECT_EQ(commands(), (std::vector<std::uintptr_t>{static_cast<std::uintptr_t>(id)}));
  }
  // The group box (inside its frame, clear of the controls in it) and the label take no
  // click and send nothing.
  received.clear();
  Fl_Widget* group = host_->controlAt(13);
  click(group, 4, group->h() - 5);
  click(host_->controlAt(7));
  EXPECT_TRUE(commands().empty());
}

TEST_F(HostTest, TypingInAFieldSendsAChangeNotificationThatNoCommandMatches) {
  host_->control(kIdSecondsField)->take_focus();
  typeText(window_, "5");
  host_->control(kIdCodeField)->take_focus();
  typeText(window_, "8");
  const std::uintptr_t change = 0x0300u << 16;
  EXPECT_EQ(commands(),
            (std::vector<std::uintptr_t>{change | kIdSecondsField, change | kIdCodeField}));
  EXPECT_EQ(text(kIdSecondsField), "5");
}

TEST_F(HostTest, EnterPressesTheDefaultButtonExceptInTheCodeFieldAndOnAFocusedButton) {
  struct Case {
    int focused;
    std::vector<std::uintptr_t> sent;
  };
  const std::vector<Case> cases = {
      {kIdSecondsField, {kIdCodeSet}},  {kIdPortField, {kIdCodeSet}},
      {kIdFileNameField, {kIdCodeSet}}, {kIdAutoRun, {kIdCodeSet}},
      {kIdCodeSet, {kIdCodeSet}},       {kIdHelp, {kIdHelp}},
      {kIdFileRead, {kIdFileRead}},     {kIdCodeField, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focused);
    host_->setItemText(dialog_, kIdCodeField, "801F1234,1234");
    ASSERT_TRUE(host_->control(c.focused)->take_focus());
    received.clear();
    pressKey(window_, FL_Enter, "\r");
    pressKey(window_, FL_KP_Enter, "\r");
    std::vector<std::uintptr_t> twice = c.sent;
    twice.insert(twice.end(), c.sent.begin(), c.sent.end());
    std::vector<std::uintptr_t> clicks;
    for (std::uintptr_t sent : commands()) {
      if ((sent >> 16) == 0) clicks.push_back(sent);
    }
    EXPECT_EQ(clicks, twice);
  }
  // In the code field Enter is a line break, which the dialog reads as CR LF; a text set
  // into the field leaves the cursor at its start.
  EXPECT_EQ(text(kIdCodeField), "\r\n\r\n801F1234,1234");
}

TEST_F(HostTest, EscAndTheCloseCommandAreIdCancel) {
  for (int focused : {kIdCodeField, kIdSecondsField, kIdPortField, kIdCodeSet, kIdAutoRun}) {
    SCOPED_TRACE(focused);
    ASSERT_TRUE(host_->control(focused)->take_focus());
    received.clear();
    pressKey(window_, FL_Escape, "\x1b");
    EXPECT_EQ(commands(), (std::vector<std::uintptr_t>{kIdCancel}));
    EXPECT_TRUE(host_->ended());
    // A fresh dialog for the next row.
    ASSERT_TRUE(host_->openDialog(kDialogTemplate.name));
    dialog_ = host_->dialog();
    window_ = host_->window();
  }
  received.clear();
  window_->do_callback();  // what FLTK does for the window manager's Close
  EXPECT_EQ(commands(), (std::vector<std::uintptr_t>{kIdCancel}));
  EXPECT_TRUE(host_->ended());
  EXPECT_EQ(host_->result(), 0);
  EXPECT_FALSE(window_->shown());
}

TEST_F(HostTest, TabFollowsTheTemplateOrderAndPassesOverTheRadioButtons) {
  ASSERT_TRUE(host_->control(kIdCodeSet)->take_focus());
  // Template order of the controls with WS_TABSTOP; the code field passes Tab on too.
  const std::vector<int> forward = {kIdHelp,          kIdCodeField, kIdSecondsField, kIdAutoRun,
                                    kIdFileNameField, kIdPortField, kIdFileRead,     kIdCodeClear,
                                    kIdFileWrite,     kIdCodeSet};
  std::vector<int> visited;
  for (std::size_t i = 0; i < forward.size(); ++i) {
    pressKey(window_, FL_Tab, "\t");
    visited.push_back(idOf(*host_, Fl::focus()));
  }
  EXPECT_EQ(visited, forward);
  EXPECT_EQ(text(kIdCodeField), "") << "Tab typed into the code field";

  visited.clear();
  for (int i = 0; i < 3; ++i) {
    pressKey(window_, FL_Tab, "\t", FL_SHIFT);
    visited.push_back(idOf(*host_, Fl::focus()));
  }
  EXPECT_EQ(visited, (std::vector<int>{kIdFileWrite, kIdCodeClear, kIdFileRead}));
}

TEST_F(HostTest, TheTimerTicksUntilKilledAndASecondSetRestartsIt) {
  host_->setTimer(dialog_, kAutoRunTimerId, 40);
  pump(0.3);
  int ticks = timerTicks();
  EXPECT_GE(ticks, 4);
  EXPECT_LE(ticks, 8);
  for (const Received& r : received) {
    if (r.message == kMsgTimer) {
      EXPECT_EQ(r.wParam, kAutoRunTimerId);
    }
  }
  host_->killTimer(dialog_, kAutoRunTimerId);
  received.clear();
  pump(0.15);
  EXPECT_EQ(timerTicks(), 0);

  // Set twice: still one timer, not two.
  host_->setTimer(dialog_, kAutoRunTimerId, 100);
  host_->setTimer(dialog_, kAutoRunTimerId, 100);
  pump(0.45);
  EXPECT_GE(timerTicks(), 3);
  EXPECT_LE(timerTicks(), 5);

  // A kill from inside the tick's own handling holds (the tick re-arms before it is sent).
  received.clear();
  onMessage = [this](std::uint32_t message, std::uintptr_t) {
    if (message == kMsgTimer) host_->killTimer(dialog_, kAutoRunTimerId);
  };
  pump(0.35);
  EXPECT_EQ(timerTicks(), 1);
}

struct BoxCase {
  const char* what;
  std::uint32_t type;
  std::vector<std::function<void(Fl_Window*)>> steps;
  std::int32_t answer;
};

void key(Fl_Window* box, int k, const char* text) {
  pressKey(box, k, text);
}

TEST_F(HostTest, MessageBoxesAnswerAsWindowsOnes) {
  auto enter = [](Fl_Window* box) { key(box, FL_Enter, "\r"); };
  auto escape = [](Fl_Window* box) { key(box, FL_Escape, "\x1b"); };
  auto close = [](Fl_Window* box) { box->do_callback(); };
  auto tab = [](Fl_Window* box) { key(box, FL_Tab, "\t"); };
  auto n = [](Fl_Window* box) { key(box, 'n', "n"); };
  auto y = [](Fl_Window* box) { key(box, 'y', "y"); };
  const std::vector<BoxCase> cases = {
      {"OK by Enter", kBoxOk, {enter}, kAnswerOk},
      {"OK by Esc", kBoxOk, {escape}, kAnswerOk},
      {"OK by Close", kBoxOk, {close}, kAnswerOk},
      {"Yes is the default", kBoxYesNo, {enter}, kAnswerYes},
      {"N is No", kBoxYesNo, {n}, kAnswerNo},
      {"Tab moves to No", kBoxYesNo, {tab, enter}, kAnswerNo},
      {"Esc and Close do not answer a Yes/No box", kBoxYesNo, {escape, close, y}, kAnswerYes},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.what);
    double delay = 0.05;
    for (const auto& step : c.steps) {
      whenOpen([step] { step(currentHost->topBox()); }, delay);
      delay += 0.05;
    }
    EXPECT_EQ(host_->messageBox(dialog_, "FILE OVERWRITE YES/NO?", kProgramName, c.type), c.answer);
    EXPECT_EQ(host_->openBoxes(), 0);
  }
}

TEST_F(HostTest, OwnedBoxesBlockTheWindowUnownedOnesLeaveItUsable) {
  struct Case {
    bool owned;
    bool windowTakesClicks;
  };
  for (const Case& c : std::vector<Case>{{true, false}, {false, true}}) {
    SCOPED_TRACE(c.owned);
    received.clear();
    bool taken = false;
    Fl_Window* modal = nullptr;
    whenOpen([&] {
      modal = Fl::modal();
      taken = click(host_->control(kIdHelp));
      currentHost->topBox()->do_callback();
    });
    host_->messageBox(c.owned ? dialog_ : nullptr, "FILE NOT OPEN", kProgramName, kBoxOk);
    EXPECT_EQ(taken, c.windowTakesClicks);
    EXPECT_EQ(modal != nullptr, c.owned);
    EXPECT_EQ(commands().size(), c.windowTakesClicks ? 1u : 0u);
  }
}

TEST_F(HostTest, ABoxRunsItsOwnLoopSoDueTicksStillArrive) {
  host_->setTimer(dialog_, kAutoRunTimerId, 20);
  // Close the box once three ticks have come in while it was open.
  std::function<void()> closeAfterTicks = [&] {
    int ticksWhileOpen = 0;
    for (const Received& r : received) ticksWhileOpen += r.message == kMsgTimer && r.openBoxes;
    if (ticksWhileOpen >= 3) {
      currentHost->topBox()->do_callback();
    } else {
      whenOpen(closeAfterTicks, 0.02);
    }
  };
  whenOpen(closeAfterTicks);
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(host_->messageBox(nullptr, "READ DATA SUM ERR", kProgramName, kBoxOk), kAnswerOk);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  host_->killTimer(dialog_, kAutoRunTimerId);
}

TEST_F(HostTest, TheHelpBoxShowsAllItsLinesInJapanese) {
  char help[kFormatLimit];
  formatWithTexts(help, sizeof help, kHelpFormat, kProgramName, kVersionText);
  int boxHeight = 0;
  int boxWidth = 0;
  whenOpen([&] {
    Fl_Window* box = currentHost->topBox();
    boxHeight = box->h();
    boxWidth = box->w();
    box->do_callback();
  });
  host_->messageBox(nullptr, help, kProgramName, kBoxOk);

  fl_font(host_->font().face, host_->font().pixelSize);
  int lineHeight = fl_height();
  // 21 lines and the OK button below them.
  EXPECT_GE(boxHeight, 21 * lineHeight + (14 * host_->baseUnits().y + 4) / 8);
  // The widest line (line 16) in the dialog font.
  const char widest[] =
      "FILE WRITE------FILE\xE3\x81\xA7\xE6\x8C\x87\xE5\xAE\x9A\xE3\x81\x95\xE3\x82\x8C\xE3\x81"
      "\x9F\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE5\x90\x8D\xE3\x81\xA7\xE3\x82\xB3"
      "\xE3\x83\xBC\xE3\x83\x89\xE6\xAC\x84\xE3\x82\x92\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3"
      "\x83\xAB\xE3\x81\xAB\xE4\xBF\x9D\xE5\xAD\x98\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x99";
  EXPECT_GE(boxWidth, static_cast<int>(fl_width(widest)));
  int screenX, screenY, screenW, screenH;
  Fl::screen_work_area(screenX, screenY, screenW, screenH);
  EXPECT_LE(boxWidth, screenW);
  EXPECT_LE(boxHeight, screenH);
}

TEST_F(HostTest, EndingTheDialogUnderAnOpenBoxClosesTheBox) {
  int answer = 0;
  // Esc in the main window while the help box is open.
  whenOpen([&] { pressKey(window_, FL_Escape, "\x1b"); });
  answer = host_->messageBox(nullptr, "help", kProgramName, kBoxOk);
  EXPECT_EQ(answer, kAnswerOk);
  EXPECT_TRUE(host_->ended());
  EXPECT_EQ(host_->openBoxes(), 0);
  // Nothing reaches the procedure once the dialog has ended.
  received.clear();
  host_->deliver(kMsgTimer, kAutoRunTimerId, 0);
  EXPECT_TRUE(received.empty());
}

// FLTK's chooser, driven through its own widgets: the file-name input, OK and Cancel.
template <typename T>
T* findWidget(Fl_Widget* widget, const char* label = nullptr) {
  if (auto* match = dynamic_cast<T*>(widget)) {
    if (label == nullptr ||
        (widget->label() != nullptr && std::strcmp(widget->label(), label) == 0)) {
      return match;
    }
  }
  if (Fl_Group* group = widget->as_group()) {
    for (int i = 0; i < group->children(); ++i) {
      if (T* found = findWidget<T>(group->child(i), label)) return found;
    }
  }
  return nullptr;
}

void rescueChooser(void* chooser) {
  Fl_Window* modal = Fl::modal();
  if (modal == nullptr) return;  // it took the name
  if (modal == chooser) {
    findWidget<Fl_Button>(modal, "Cancel")->do_callback();
  } else {
    modal->hide();
    Fl::repeat_timeout(0.1, rescueChooser, chooser);
  }
}

struct ChooserView {
  std::string title;
  std::string typedName;             // the file-name input as the chooser opened
  std::string filter;                // the filter shown
  std::vector<std::string> filters;  // every filter offered
};

// Looks at the open chooser, then types name and presses OK, or Enter in the name field (or
// Cancel when name is null).
void answerChooser(ChooserView& view, const char* name, bool byEnter = false) {
  Fl_Window* chooser = Fl::modal();
  ASSERT_NE(chooser, nullptr);
  view.title = chooser->label() != nullptr ? chooser->label() : "";
  auto* input = findWidget<Fl_File_Input>(chooser);
  auto* filter = findWidget<Fl_Choice>(chooser);
  ASSERT_NE(input, nullptr);
  ASSERT_NE(filter, nullptr);
  view.typedName = input->value();
  view.filter = filter->text() != nullptr ? filter->text() : "";
  for (int i = 0; i < filter->size(); ++i) {
    if (filter->text(i) != nullptr) view.filters.push_back(filter->text(i));
  }
  if (name == nullptr) {
    findWidget<Fl_Button>(chooser, "Cancel")->do_callback();
  } else {
    input->value(name);
    if (byEnter) {
      // A chooser that refuses the name stays open, perhaps under an alert of its own: close
      // them later, so the test fails instead of hanging.
      Fl::add_timeout(0.3, rescueChooser, chooser);
      Fl::e_keysym = FL_Enter;
      input->do_callback();
    } else {
      findWidget<Fl_Return_Button>(chooser)->do_callback();
    }
  }
  // The chooser's loop sleeps in Fl::wait() until something arrives, and a window hidden from
  // a timer may send nothing it still reads: one more timeout wakes it to see it closed.
  Fl::add_timeout(0.01, [](void*) {});
}

// A step that waits for the window it answers, for whenReady.
struct ReadyStep {
  std::function<bool()> ready;
  std::function<void()> step;
  std::chrono::steady_clock::time_point deadline;
};

void runWhenReady(void* data) {
  auto* held = static_cast<ReadyStep*>(data);
  if (held->ready()) {
    held->step();
  } else if (std::chrono::steady_clock::now() < held->deadline) {
    Fl::repeat_timeout(0.02, runWhenReady, data);
    return;
  } else {
    ADD_FAILURE() << "the window the test waits for did not open";
    while (Fl_Window* modal = Fl::modal()) modal->hide();
  }
  delete held;
}

// Runs step once ready() holds, looking after delay and then every 20 ms: under load a chooser
// or a box may take longer to come up than any fixed delay. After 10 s the test fails and every
// modal window is closed, so that it ends instead of waiting for an answer that never comes.
void whenReady(std::function<bool()> ready, std::function<void()> step, double delay = 0.02) {
  Fl::add_timeout(delay, runWhenReady,
                  new ReadyStep{std::move(ready), std::move(step),
                                std::chrono::steady_clock::now() + std::chrono::seconds(10)});
}

// The chooser is up, with no box over it, and ready for an answer: the program takes its name
// field and OK button over (giving them callbacks with data of their own, where FLTK's have
// none) right after showing it, and an answer before that would reach FLTK's own handlers.
bool chooserIsOpen() {
  Fl_Window* modal = Fl::modal();
  if (modal == nullptr || currentHost->topBox() != nullptr) return false;
  auto* ok = findWidget<Fl_Return_Button>(modal);
  return findWidget<Fl_File_Input>(modal) != nullptr && ok != nullptr && ok->user_data() != nullptr;
}

// The box on top is up.
bool boxIsOpen() {
  return currentHost->topBox() != nullptr;
}

class ChooserTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    dir_ = fs::path(testing::TempDir()) / ("chooser-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "codes.cod") << "801F1234,1234\r\n";
  }
  void TearDown() override {
    fs::remove_all(dir_);
    HostTest::TearDown();
  }

  // The request the file commands make: their filter, title and default extension.
  bool choose(std::uint32_t flags) {
    FileChooserRequest request{};
    request.structSize = 76;
    request.owner = dialog_;
    request.filter = "CODE file {*.cod}\0*.cod\0TXT file {*.txt}\0*.txt\0ALL file {*.*}\0*.*\0";
    request.filterIndex = 0;
    request.file = file_;
    request.maxFile = maxFile_;
    request.title = "Select cod or txt file";
    request.defaultExtension = "cod or txt";
    request.flags = flags;
    return host_->chooseFile(request);
  }
  std::string at(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
  char file_[300] = "";
  std::uint32_t maxFile_ = 260;
};

TEST_F(ChooserTest, OpensWithTheTitleTheFirstFilterAndTheLastPath) {
  std::string last = at("codes.cod");
  std::strcpy(file_, last.c_str());
  ChooserView view;
  whenReady(chooserIsOpen, [&] { answerChooser(view, nullptr); });
  EXPECT_FALSE(choose(kChooserFileMustExist | kChooserHideReadOnly));
  EXPECT_EQ(view.title, "Select cod or txt file");
  // FLTK's chooser shows each pattern after its name; it adds a custom filter of its own.
  EXPECT_EQ(view.filter, "CODE file {*.cod} (*.cod)");
  EXPECT_EQ(view.filters,
            (std::vector<std::string>{"CODE file {*.cod} (*.cod)", "TXT file {*.txt} (*.txt)",
                                      "ALL file {*.*} (*)", "Custom Filter"}));
  EXPECT_EQ(view.typedName, last);
  EXPECT_EQ(std::string(file_), last) << "a cancelled chooser changes nothing";
}

TEST_F(ChooserTest, ANameWithoutExtensionGetsCodForBothCommands) {
  struct Case {
    const char* what;
    std::uint32_t flags;
    const char* typed;
    bool byEnter;
    const char* chosen;
  };
  const std::vector<Case> cases = {
      {"FILE READ of an existing file", kChooserFileMustExist | kChooserHideReadOnly, "codes",
       false, "codes.cod"},
      {"FILE WRITE to a new name", kChooserHideReadOnly, "new", false, "new.cod"},
      {"FILE WRITE to a new name, Enter typed", kChooserHideReadOnly, "fresh", true, "fresh.cod"},
      {"FILE WRITE with an extension", kChooserHideReadOnly, "new.txt", false, "new.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string typed = at(c.typed);
    ChooserView view;
    whenReady(chooserIsOpen, [&] { answerChooser(view, typed.c_str(), c.byEnter); });
    EXPECT_TRUE(choose(c.flags));
    EXPECT_EQ(std::string(file_), at(c.chosen));
  }
}

TEST_F(ChooserTest, FileReadInsistsOnAnExistingFile) {
  std::string missing = at("missing");
  ChooserView first, second;
  std::string boxTitle;
  bool boxOwned = false;
  whenReady(chooserIsOpen, [&] {
    answerChooser(first, missing.c_str());
    // The chooser's own message comes next, owned (modal); then the chooser again.
    whenReady(boxIsOpen, [&] {
      Fl_Window* box = currentHost->topBox();
      boxTitle = box->label();
      boxOwned = Fl::modal() == box;
      box->do_callback();
      whenReady(chooserIsOpen, [&] { answerChooser(second, nullptr); });
    });
  });
  EXPECT_FALSE(choose(kChooserFileMustExist | kChooserHideReadOnly));
  EXPECT_EQ(boxTitle, "Select cod or txt file");
  EXPECT_TRUE(boxOwned);
  EXPECT_EQ(second.typedName, at("missing.cod")) << "the chooser comes back with the name";
  EXPECT_STREQ(file_, "");
}

TEST_F(ChooserTest, APathLongerThanTheBufferFailsTheChooser) {
  maxFile_ = static_cast<std::uint32_t>(at("codes.cod").size());  // no room for the NUL
  ChooserView view;
  std::string existing = at("codes.cod");
  whenReady(chooserIsOpen, [&] { answerChooser(view, existing.c_str()); });
  EXPECT_FALSE(choose(kChooserHideReadOnly));
  EXPECT_STREQ(file_, "");
}

TEST_F(ChooserTest, TicksStillArriveWhileTheChooserIsOpen) {
  host_->setTimer(dialog_, kAutoRunTimerId, 20);
  ChooserView view;
  int ticksWhileOpen = -1;
  whenReady(
      chooserIsOpen,
      [&] {
        ticksWhileOpen = timerTicks();
        answerChooser(view, nullptr);
      },
      0.3);
  EXPECT_FALSE(choose(kChooserHideReadOnly));
  host_->killTimer(dialog_, kAutoRunTimerId);
  EXPECT_GE(ticksWhileOpen, 5);
}

}  // namespace

int main(int argc, char** argv) {
  return runTestsWithDisplay(argc, argv);
}
