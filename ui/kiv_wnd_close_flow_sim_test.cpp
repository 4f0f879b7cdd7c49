// The close flow of the window's first page on simulated machines: the
// close confirmation and the retention offers, with the free membership's
// application after the install started.
#include "ui/prompts_test_fixture.h"

namespace {

using namespace prompts_testing;

TEST_F(PromptsTest, ClosingTheFirstPageMakesTheOfferOrAsksUnlessTheProductIsInstalled) {
  const std::string valueOffer =
      R"({"code":0,"data":{"id":77,"type":1,"tips":{"title":"Before you go","content":"Tarn saves you hours"}}})";
  struct Case {
    const char* name;
    std::string offer;  // the service's answer; empty: no offer
    bool installed;
    std::vector<const wchar_t*> answers;
    std::vector<std::wstring> contents;
    bool closed, started;
    Events events;
  };
  const Case cases[] = {
      {"confirmed", "", false, {L"btn_ok"}, {Text(L"tipmsg_close")}, true, false, {}},
      {"not confirmed", "", false, {L"btn_cancel"}, {Text(L"tipmsg_close")}, false, false, {}},
      {"installed", "", true, {}, {}, true, false, {}},
      {"offer declined",
       valueOffer,
       true,
       {L"btn_cancel"},
       {L"Tarn saves you hours"},
       true,
       false,
       {"pop_view product_value_redeem", "pop_click product_value_redeem give_up"}},
      {"offer taken",
       valueOffer,
       false,
       {L"btn_ok"},
       {L"Tarn saves you hours"},
       false,
       true,
       {"pop_view product_value_redeem", "pop_click product_value_redeem continue_to_install"}},
      {"offer without a title",
       R"({"code":0,"data":{"id":77,"type":1,"tips":{"title":"","content":"Tarn saves you hours"}}})",
       false,
       {L"btn_cancel"},
       {Text(L"tipmsg_close")},
       false,
       false,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(UseMachine(c.installed ? ProductRecord("") : ""));
    if (!c.offer.empty()) {
      service_.Serve("/v1/product/downloader/recovery", c.offer);
      ASSERT_TRUE(mgr_->retention.Query(1001, "5.2.1", "{5D9E-G}", "1.0.3"));
    }
    HeadlessDriver user(*window_);
    ASSERT_TRUE(user.Click(L"cbx_agree"));
    Answer(c.answers);
    stats_.SetText("closetype", L"");
    ASSERT_TRUE(user.Click(L"btn_close"));
    if (c.closed) {
      EXPECT_EQ(MessageLoop::Instance().Run(), 0);  // the run ended
    }
    EXPECT_EQ(Contents(), c.contents);
    if (c.offer == valueOffer) {
      ASSERT_FALSE(boxes_.empty());
      EXPECT_EQ(boxes_[0].title, L"Before you go");
      EXPECT_EQ(boxes_[0].ok, Text(L"continue_to_install"));
      EXPECT_EQ(boxes_[0].cancel, Text(L"give_up"));
    }
    EXPECT_EQ(stats_.Get("closetype"), c.closed ? "3" : "");
    EXPECT_EQ(Visible(), !c.closed);
    EXPECT_EQ(window_->hooks.back(), c.closed ? "close" : c.started ? "download" : "prepare");
    EXPECT_EQ(PromptEvents(), c.events);
  }
}

TEST_F(PromptsTest, TheFreeMembershipIsAppliedForAfterTheInstallStartsAndAFailureShowsInTheMask) {
  struct Case {
    int code;  // the service's answer to the application
    const wchar_t* tip;
  };
  const Case cases[] = {{0, nullptr}, {366001, L"redeem_tip_not_again"}, {7, L"redeem_tip_fail"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_NO_FATAL_FAILURE(UseMachine(""));
    service_.Serve("/v1/product/downloader/recovery",
                   R"({"code":0,"data":{"id":123,"type":2,"tips":{"title":"Gift","content":"A year free"}}})");
    service_.Serve("/v1/product/downloader/recovery/123/apply",
                   R"({"code":)" + std::to_string(c.code) + R"(,"msg":"answered"})");
    ASSERT_TRUE(mgr_->retention.Query(1001, "5.2.1", "{5D9E-G}", "1.0.3"));
    HeadlessDriver user(*window_);
    ASSERT_TRUE(user.Click(L"cbx_agree"));
    std::wstring offered, tip;
    WhenShown(L"kiv_redeembox", L"redeembox", [&](toolkit::Window* box) {
      ASSERT_NE(box, nullptr);
      HeadlessDriver boxUser(*box);
      offered = boxUser.TextOf(L"lbl_content");
      tip = boxUser.TextOf(L"lbl_tip");
      boxUser.TypeText(L"edit_email", L"a@b.cn");
      boxUser.Click(L"btn_ok");
    });
    ASSERT_TRUE(user.Click(L"btn_close"));
    MessageLoop::Instance().RunPending();
    EXPECT_EQ(offered, L"A year free");
    EXPECT_EQ(tip, Text(L"redeem_tip"));
    EXPECT_TRUE(DownloadStarted());
    ASSERT_NE(window_->Mask(), nullptr);

    // The application's end reaches the window as a message.
    for (int i = 0; i < 1000 && LogText().find("[INFO] WM_APPLY_FINISH nErr = ") == std::string::npos; ++i) {
      MessageLoop::Instance().RunFor(std::chrono::milliseconds(10));
    }
    ASSERT_NE(LogText().find("[INFO] WM_APPLY_FINISH nErr = " + std::to_string(c.code)), std::string::npos);
    bool applied = false;
    for (const auto& request : service_.Requests()) {
      applied |= request.path == "/v1/product/downloader/recovery/123/apply" &&
                 request.body.find("\"a@b.cn\"") != std::string::npos;
    }
    EXPECT_TRUE(applied);
    EXPECT_EQ(window_->Mask()->IsTipShown(), c.tip != nullptr);
    if (c.tip) {
      EXPECT_EQ(HeadlessDriver(*window_->Mask()).TextOf(L"lbl_tips"), Text(c.tip));
    }
    Events events{"pop_view free_membership_benefits", "pop_click free_membership_benefits continue_to_install"};
    if (c.code) events.push_back("redeem_failed free_membership_benefits " + std::to_string(c.code));
    EXPECT_EQ(PromptEvents(), events);
  }
}

TEST_F(PromptsTest, GivingUpTheFreeMembershipClosesTheWindow) {
  ASSERT_NO_FATAL_FAILURE(UseMachine(""));
  service_.Serve("/v1/product/downloader/recovery",
                 R"({"code":0,"data":{"id":123,"type":2,"tips":{"title":"Gift","content":"A year free"}}})");
  ASSERT_TRUE(mgr_->retention.Query(1001, "5.2.1", "{5D9E-G}", "1.0.3"));
  WhenShown(L"kiv_redeembox", L"redeembox", [](toolkit::Window* box) {
    ASSERT_NE(box, nullptr);
    HeadlessDriver(*box).Click(L"btn_cancel");
  });
  ASSERT_TRUE(HeadlessDriver(*window_).Click(L"btn_close"));
  EXPECT_EQ(MessageLoop::Instance().Run(), 0);
  EXPECT_EQ(stats_.Get("closetype"), "3");
  EXPECT_EQ(window_->hooks, (std::vector<std::string>{"prepare", "close"}));
  EXPECT_EQ(PromptEvents(),
            (Events{"pop_view free_membership_benefits", "pop_click free_membership_benefits give_up"}));
}

}  // namespace
