// Windows built from the test skin and driven as a user would: clicks and
// typing go through the message loop, timers fire on time, messages posted
// from other threads reach the window's own-message hook.
#include "ui/toolkit/test_skin.h"
#include "ui/toolkit/window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/system_info.h"
#include "platform/testing/machine_fixture.h"
#include "ui/toolkit/check_box.h"
#include "ui/toolkit/combo_box.h"
#include "ui/toolkit/edit.h"
#include "ui/toolkit/headless_driver.h"
#include "ui/toolkit/message_loop.h"
#include "ui/toolkit/messages.h"
#include "ui/toolkit/progress_bar.h"

namespace toolkit {
namespace {

using std::chrono::milliseconds;

class BrowserControl : public Control {
 public:
  using Control::Control;
};

constexpr uint32_t kQuitWith = kWmApp + 444;

class TestWindow : public Window {
 public:
  explicit TestWindow(std::string layout = "skin.xml") : layout_(std::move(layout)) {}
  std::string LayoutFile() const override { return layout_; }
  std::wstring WindowClassName() const override { return L"kiv_test"; }
  std::unique_ptr<Control> CreateControl(const std::wstring& kind) override {
    if (kind == L"WebBrowserEx") return std::make_unique<BrowserControl>(kind);
    return nullptr;
  }
  void OnInit() override { initialised = true; }
  void OnNotify(const Notify& n) override {
    std::wstring note = n.type + L":" + (n.sender ? n.sender->Name() : L"");
    if (n.type == L"timer") note += L":" + std::to_wstring(n.timerId);
    notes.push_back(note);
    if (n.type == L"click" && n.sender->Name() == L"btn_ok") Close(1);
    if (n.type == L"click" && n.sender->Name() == L"btn_cancel") Close(2);
  }
  bool HandleOwnMessage(uint32_t message, uintptr_t wParam, intptr_t, intptr_t*) override {
    if (message >= kWmApp || message == kWmTimer || message == kWmMove)
      messages.push_back({message, wParam, std::this_thread::get_id()});
    if (message == kQuitWith) MessageLoop::Instance().Quit(static_cast<int>(wParam));
    return message == kQuitWith || (keepOnSystemClose && message == kWmSysCommand);
  }
  bool FilterKey(uint32_t key) override { return swallowEscape && key == kVkEscape; }
  void OnFinalMessage() override { finalMessage = true; }
  void OnFirstOnScreen() override { ++firstOnScreen; }

  struct Seen {
    uint32_t message;
    uintptr_t wParam;
    std::thread::id thread;
  };
  bool initialised = false, finalMessage = false, keepOnSystemClose = false, swallowEscape = false;
  int firstOnScreen = 0;
  std::vector<std::wstring> notes;
  std::vector<Seen> messages;

 private:
  std::string layout_;
};

class WindowTest : public platform::testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(testing::OpenTestSkin(&skin_));
    ASSERT_TRUE(window_.Create(skin_, 0, L"Test"));
  }

  template <typename T>
  T* Find(const std::wstring& name) {
    return dynamic_cast<T*>(window_.FindControl(name));
  }

  SkinArchive skin_;
  TestWindow window_;
  HeadlessDriver user_{window_};
};

TEST_F(WindowTest, BuildsTheControlTreeOfTheLayout) {
  EXPECT_TRUE(window_.initialised);
  EXPECT_NE(Find<Button>(L"btn_close"), nullptr);
  EXPECT_NE(Find<CheckBox>(L"cbx_agree"), nullptr);
  EXPECT_NE(Find<Edit>(L"edit_contact"), nullptr);
  EXPECT_NE(Find<BrowserControl>(L"web_license"), nullptr);  // the window's own kind for the tag
  ASSERT_NE(Find<ComboBox>(L"cmb_language"), nullptr);
  EXPECT_EQ(Find<ComboBox>(L"cmb_language")->ItemText(1), L"Deutsch");
  EXPECT_EQ(Find<ProgressBar>(L"progress_download")->Value(), 100);  // 250 kept within range
  EXPECT_EQ(window_.FindControl(L"lbl_caption")->Text(), L"Setup — 安装");
  EXPECT_FALSE(window_.FindControl(L"btn_install")->IsEnabled());
  EXPECT_EQ(window_.FindControl(L"nothing"), nullptr);
  EXPECT_EQ(window_.FindControl(L""), nullptr);

  const platform::WindowRect rect = window_.WindowRect();
  EXPECT_EQ(rect.right - rect.left, 600);
  EXPECT_EQ(rect.bottom - rect.top, 400);
  // Stacked, shared and floating positions, in window coordinates.
  const std::pair<const wchar_t*, Rect> positions[] = {
      {L"lay_caption", {0, 0, 600, 40}}, {L"lbl_caption", {0, 0, 520, 40}},  {L"btn_minimal", {520, 0, 560, 40}},
      {L"btn_close", {560, 0, 600, 40}}, {L"lay_before", {0, 40, 600, 400}}, {L"btn_install", {200, 290, 400, 330}},
  };
  window_.Layout();
  for (const auto& [name, expected] : positions) EXPECT_EQ(window_.FindControl(name)->Pos(), expected) << name;

  // Measured in each control's font: the default 12-pixel one, or font 3 (16, bold).
  const Size plain = window_.MeasureText(*window_.FindControl(L"btn_install"), L"I agree");
  const Size big = window_.MeasureText(*window_.FindControl(L"lbl_agree"), L"I agree");
  EXPECT_GT(plain.width, 0);
  EXPECT_GT(big.width, plain.width);
  EXPECT_GT(big.height, plain.height);
}

// A layout may name a see-through colour; without one the window has none.
TEST_F(WindowTest, TheLayoutsSeeThroughColourIsTheWindows) {
  EXPECT_FALSE(window_.TransparentColor().has_value());
  TestWindow strip("see_through.xml");
  ASSERT_TRUE(strip.Create(skin_, 0, L"Strip"));
  EXPECT_EQ(strip.TransparentColor(), std::optional<uint32_t>(0xFFFF00FFu));
}

TEST_F(WindowTest, LayoutsThatAreMissingOrMalformedMakeNoWindow) {
  for (const char* layout : {"broken.xml", "missing.xml", "sizeless.xml"}) {
    TestWindow window(layout);
    EXPECT_FALSE(window.Create(skin_, 0, L"Test")) << layout;
    EXPECT_EQ(window.Handle(), 0u);
    EXPECT_FALSE(window.initialised);
  }
}

TEST_F(WindowTest, ClicksReachTheEnabledControlOnTopOnly) {
  EXPECT_TRUE(user_.Click(L"btn_install"));  // disabled in the layout
  EXPECT_TRUE(user_.Click(L"lbl_agree"));    // a label takes no click
  EXPECT_FALSE(user_.Click(L"btn_hidden"));
  EXPECT_TRUE(window_.notes.empty());

  window_.FindControl(L"btn_install")->SetEnabled(true);
  EXPECT_TRUE(user_.Click(L"btn_install"));
  EXPECT_TRUE(user_.Click(L"cbx_agree"));
  EXPECT_TRUE(Find<CheckBox>(L"cbx_agree")->IsSelected());
  EXPECT_EQ(window_.notes,
            (std::vector<std::wstring>{L"setfocus:btn_install", L"click:btn_install", L"setfocus:cbx_agree",
                                       L"selectchanged:cbx_agree", L"click:cbx_agree"}));

  // A button moved over the install button takes its clicks.
  window_.notes.clear();
  Control* cover = window_.FindControl(L"btn_hidden");
  ASSERT_TRUE(cover->SetAttribute(L"pos", L"200,250,400,290"));
  cover->SetVisible(true);
  EXPECT_TRUE(user_.Click(L"btn_install"));
  EXPECT_EQ(window_.notes, (std::vector<std::wstring>{L"setfocus:btn_hidden", L"click:btn_hidden"}));
}

TEST_F(WindowTest, TypingChangesOnlyEditableFieldsAndShowsTheHintWhileEmpty) {
  const std::vector<std::wstring> shown = user_.Describe();
  EXPECT_NE(std::find(shown.begin(), shown.end(), L"edit_contact [100,140,300,170] your e-mail"), shown.end());

  EXPECT_TRUE(user_.TypeText(L"edit_contact", L"ab\bc"));
  EXPECT_EQ(user_.TextOf(L"edit_contact"), L"ac");
  EXPECT_EQ(window_.notes, (std::vector<std::wstring>{L"setfocus:edit_contact", L"textchanged:edit_contact",
                                                      L"textchanged:edit_contact", L"textchanged:edit_contact",
                                                      L"textchanged:edit_contact"}));
  EXPECT_EQ(window_.Focused(), window_.FindControl(L"edit_contact"));

  window_.notes.clear();
  EXPECT_TRUE(user_.TypeText(L"edit_install_dir", L"x"));
  EXPECT_EQ(user_.TextOf(L"edit_install_dir"), L"C:\\Program Files\\");
  EXPECT_EQ(window_.notes, (std::vector<std::wstring>{L"setfocus:edit_install_dir"}));
}

// The keys and the mouse move the caret and the selection as in any text
// field; typing goes where the caret is.
TEST_F(WindowTest, TheCaretAndTheSelectionFollowTheKeysAndTheMouse) {
  auto* edit = Find<Edit>(L"edit_contact");
  ASSERT_TRUE(user_.TypeText(L"edit_contact", L"abcd"));
  user_.PressKey(kVkLeft);
  user_.PressKey(kVkLeft);
  ASSERT_TRUE(user_.TypeText(L"edit_contact", L""));  // a click right of the text: the caret to the end
  EXPECT_EQ(edit->Buffer().Caret(), 4u);
  user_.PressKey(kVkLeft);
  user_.PressKey(kVkLeft);
  for (wchar_t c : std::wstring(L"X")) window_.Post(kWmChar, c, 0);
  MessageLoop::Instance().RunPending();
  EXPECT_EQ(edit->Text(), L"abXcd");
  user_.PressKey(kVkHome, true);  // Shift+Home: "abX" selected
  window_.Post(kWmChar, L'Z', 0);
  MessageLoop::Instance().RunPending();
  EXPECT_EQ(edit->Text(), L"Zcd");
  user_.PressKey(kVkDelete);  // the character after the caret
  EXPECT_EQ(edit->Text(), L"Zd");
  user_.PressKey(kVkA, false, true);  // Ctrl+A, then Backspace
  window_.Post(kWmChar, L'\b', 0);
  MessageLoop::Instance().RunPending();
  EXPECT_EQ(edit->Text(), L"");

  // A click just right of the second character's boundary puts the caret there.
  edit->SetText(L"abcdef");
  window_.Layout();
  user_.ClickAt(edit->BoundaryX(2) + 1, edit->Pos().top + 5);
  EXPECT_EQ(edit->Buffer().Caret(), 2u);
  window_.Post(kWmChar, L'Q', 0);
  MessageLoop::Instance().RunPending();
  EXPECT_EQ(edit->Text(), L"abQcdef");
  // The caret moves in a read-only field, its text stays.
  auto* folder = Find<Edit>(L"edit_install_dir");
  user_.ClickAt(folder->Pos().left + 1, folder->Pos().top + 5);
  user_.PressKey(kVkDelete);
  EXPECT_EQ(folder->Text(), L"C:\\Program Files\\");
  EXPECT_EQ(folder->Buffer().Caret(), 0u);
}

TEST_F(WindowTest, ComboKeepsItsChoiceAcrossRemovals) {
  ComboBox* combo = Find<ComboBox>(L"cmb_language");
  EXPECT_TRUE(user_.ChooseItem(L"cmb_language", 1));
  EXPECT_TRUE(user_.ChooseItem(L"cmb_language", 1));  // no change, no notification
  EXPECT_EQ(window_.notes, (std::vector<std::wstring>{L"itemselect:cmb_language"}));
  EXPECT_EQ(combo->Text(), L"Deutsch");

  EXPECT_TRUE(combo->RemoveAt(0));
  EXPECT_EQ(combo->SelectedIndex(), 0);
  EXPECT_EQ(combo->Text(), L"Deutsch");
  EXPECT_TRUE(combo->RemoveAt(0));
  EXPECT_EQ(combo->SelectedIndex(), -1);
  EXPECT_EQ(combo->Text(), L"");
  EXPECT_FALSE(combo->RemoveAt(0));
  EXPECT_FALSE(combo->SelectItem(0));

  EXPECT_EQ(combo->AddItem(L"Français", 32), 0);
  EXPECT_TRUE(combo->SelectItem(0, false));
  EXPECT_EQ(window_.notes.size(), 1u);
  EXPECT_TRUE(combo->SetAttribute(L"dropboxsize", L"0,66"));
  EXPECT_EQ(combo->DropBoxSize(), (Size{0, 66}));
}

TEST_F(WindowTest, ControlTimersFireUntilKilledAndWindowTimersComeAsMessages) {
  Control* close = window_.FindControl(L"btn_close");
  EXPECT_FALSE(user_.FireTimer(L"btn_close", 1988));  // not set
  ASSERT_TRUE(window_.SetTimer(close, 1988, 10));
  ASSERT_TRUE(window_.SetTimer(nullptr, 1, 10));
  MessageLoop::Instance().RunFor(milliseconds(100));
  const size_t fired = window_.notes.size();
  EXPECT_GE(fired, 2u);
  for (const auto& note : window_.notes) EXPECT_EQ(note, L"timer:btn_close:1988");
  ASSERT_FALSE(window_.messages.empty());
  EXPECT_EQ(window_.messages[0].message, kWmTimer);
  EXPECT_EQ(window_.messages[0].wParam, 1u);

  EXPECT_TRUE(window_.KillTimer(close, 1988));
  MessageLoop::Instance().RunFor(milliseconds(40));
  EXPECT_EQ(window_.notes.size(), fired);
  EXPECT_FALSE(window_.KillTimer(close, 1988));

  ASSERT_TRUE(window_.SetTimer(close, 1990, 60000));
  EXPECT_TRUE(user_.FireTimer(L"btn_close", 1990));
  EXPECT_EQ(window_.notes.back(), L"timer:btn_close:1990");
}

// The first moment on the screen is told once: not for repaints while the
// window is hidden, once it is shown (and, on Windows, painted), not again
// for later paints or another showing.
TEST_F(WindowTest, TellsOnceWhenItIsFirstOnTheScreen) {
  window_.Invalidate();
  MessageLoop::Instance().RunFor(milliseconds(100));
  EXPECT_EQ(window_.firstOnScreen, 0);
  window_.Show(true);
  for (int wait = 0; wait < 100 && window_.firstOnScreen == 0; ++wait) {
    MessageLoop::Instance().RunFor(milliseconds(20));
  }
  EXPECT_EQ(window_.firstOnScreen, 1);
  window_.Show(false);
  window_.Show(true);
  window_.Invalidate();
  MessageLoop::Instance().RunFor(milliseconds(100));
  EXPECT_EQ(window_.firstOnScreen, 1);
}

TEST_F(WindowTest, MessagesPostedFromOtherThreadsAreHandledOnTheLoopsThread) {
  std::thread worker([this] {
    window_.Post(kWmApp + 100, 5, 0);
    window_.Post(kQuitWith, 7, 0);
  });
  EXPECT_EQ(MessageLoop::Instance().Run(), 7);
  worker.join();
  ASSERT_EQ(window_.messages.size(), 2u);
  EXPECT_EQ(window_.messages[0].message, kWmApp + 100);
  EXPECT_EQ(window_.messages[0].wParam, 5u);
  EXPECT_EQ(window_.messages[0].thread, std::this_thread::get_id());
}

TEST_F(WindowTest, SystemCloseDestroysTheWindowUnlessTheHookKeepsIt) {
  window_.keepOnSystemClose = true;
  user_.SystemClose();
  EXPECT_NE(window_.Handle(), 0u);
  EXPECT_FALSE(window_.finalMessage);

  window_.keepOnSystemClose = false;
  const platform::WindowHandle handle = window_.Handle();
  user_.SystemClose();
  EXPECT_EQ(window_.Handle(), 0u);
  EXPECT_TRUE(window_.finalMessage);
  EXPECT_EQ(MessageLoop::Instance().Find(handle), nullptr);
}

TEST_F(WindowTest, HitTestingGivesTheCaptionBandOutsideControlsThatTakeTheMouse) {
  window_.Move(100, 50);
  EXPECT_EQ(user_.HitTest(300, 20), HitArea::kCaption);  // the caption label
  EXPECT_EQ(user_.HitTest(540, 20), HitArea::kClient);   // btn_minimal
  EXPECT_EQ(user_.HitTest(300, 200), HitArea::kClient);  // below the band
}

TEST_F(WindowTest, ModalBoxReturnsItsResultWhileTheOwnerTakesNoInput) {
  TestWindow box("box.xml");
  ASSERT_TRUE(box.Create(skin_, window_.Handle(), L"Box"));
  HeadlessDriver boxUser(box);
  auto& loop = MessageLoop::Instance();
  loop.AddIdleAction([&] { user_.Click(L"btn_close"); });
  loop.AddIdleAction([&] { boxUser.Click(L"btn_cancel"); });
  EXPECT_EQ(box.ShowModal(), 2);
  EXPECT_TRUE(window_.notes.empty());
  EXPECT_FALSE(box.IsVisible());

  // Escape ends the run with 0 unless the key filter swallows it.
  loop.AddIdleAction([&] { boxUser.PressKey(kVkEscape); });
  EXPECT_EQ(box.ShowModal(), 0);
  box.swallowEscape = true;
  loop.AddIdleAction([&] { boxUser.PressKey(kVkEscape); });
  loop.AddIdleAction([&] { boxUser.Click(L"btn_ok"); });
  EXPECT_EQ(box.ShowModal(), 1);

  // After the run the owner takes clicks again.
  EXPECT_TRUE(user_.Click(L"btn_close"));
  EXPECT_EQ(window_.notes, (std::vector<std::wstring>{L"setfocus:btn_close", L"click:btn_close"}));
}

TEST_F(WindowTest, ResizingMovingAndCentring) {
  window_.Resize(600, 536);
  platform::WindowRect rect = window_.WindowRect();
  EXPECT_EQ(rect.bottom - rect.top, 536);
  window_.Layout();
  EXPECT_EQ(window_.FindControl(L"lay_before")->Pos(), (Rect{0, 40, 600, 536}));

  window_.Move(30, 20);  // the window hears of it once
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_EQ(window_.messages[0].message, kWmMove);
  EXPECT_EQ(window_.WindowRect().left, 30);

  window_.Center();
  const platform::ScreenSize screen = platform::GetPrimaryScreenSize();
  rect = window_.WindowRect();
  EXPECT_EQ(rect.left, (screen.width - 600) / 2);
  EXPECT_EQ(rect.top, (screen.height - 536) / 2);

  TestWindow box("box.xml");
  ASSERT_TRUE(box.Create(skin_, window_.Handle(), L"Box"));
  box.Center();  // on its owner
  const platform::WindowRect boxRect = box.WindowRect();
  EXPECT_EQ(boxRect.left, rect.left + (600 - 248) / 2);
  EXPECT_EQ(boxRect.top, rect.top + (536 - 248) / 2);
}

TEST_F(WindowTest, AttributesByNameChangeTheControlAndBadValuesChangeNothing) {
  Control* label = window_.FindControl(L"lbl_agree");
  EXPECT_TRUE(label->SetAttribute(L"textcolor", L"#7a7b7f"));
  EXPECT_TRUE(label->SetAttribute(L"align", L"center"));
  EXPECT_TRUE(label->SetAttribute(L"wordbreak", L"true"));
  EXPECT_TRUE(label->SetAttribute(L"font", L"0"));
  EXPECT_TRUE(label->SetAttribute(L"bkimage", L"file='folder_bk.png' corner='5,5,5,5'"));
  EXPECT_TRUE(label->SetAttribute(L"pos", L"10,20,30,40"));
  EXPECT_EQ(label->TextColor(), 0xFF7A7B7Fu);
  EXPECT_EQ(label->TextAlign(), Align::kCenter);
  EXPECT_TRUE(label->WordBreak());
  EXPECT_EQ(window_.MeasureText(*label, L"ab"), window_.MeasureText(*window_.FindControl(L"btn_install"), L"ab"));
  EXPECT_EQ(label->BkImage().file, L"folder_bk.png");
  EXPECT_EQ(label->BkImage().corner, (Rect{5, 5, 5, 5}));
  window_.Layout();
  EXPECT_EQ(label->Pos(), (Rect{10, 60, 30, 80}));  // inside lay_before, 40 down
  EXPECT_EQ(label->Attribute(L"align"), L"center");

  for (const auto& [name, value] : std::vector<std::pair<std::wstring, std::wstring>>{
           {L"textcolor", L"grey"}, {L"align", L"middle"}, {L"pos", L"1,2"}, {L"font", L"x"}}) {
    EXPECT_FALSE(label->SetAttribute(name, value)) << name;
  }
  EXPECT_EQ(label->TextColor(), 0xFF7A7B7Fu);
  EXPECT_EQ(label->TextAlign(), Align::kCenter);
  EXPECT_EQ(label->Attribute(L"pos"), L"10,20,30,40");

  label->SetFixedXY({50, 60});
  label->SetFixedWidth(100);
  label->SetFixedHeight(22);
  window_.Layout();
  EXPECT_EQ(label->Pos(), (Rect{50, 100, 150, 122}));
}

}  // namespace
}  // namespace toolkit
