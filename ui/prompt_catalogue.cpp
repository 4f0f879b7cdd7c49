#include "ui/prompt_catalogue.h"

namespace {

const PromptSpec kSpecs[] = {
    /* kOverwrite */ {1, L"", L"tipmsg_installed", L"", L"ok", L"cancel", ""},
    /* kProductRunning */ {1, L"", L"product_is_running_tip", L"", L"ok", L"", "install_error_software"},
    /* kProtectedFolder */ {1, L"", L"tipmsg_adminpath", L"", L"ok", L"cancel", ""},
    /* kNoDiskSpace */
    {1, L"install_error", L"not_enough_disk_space", L"change_dir_or_clean_disk", L"change_install_location",
     L"clean_disk", "install_error_disk"},
    /* kFolderNotWritable */ {1, L"install_error", L"unavailable_dir_tip", L"", L"ok", L"", "install_error_folder"},
    /* kInvalidFolder */ {2, L"", L"errmsg_pathnoexist", L"", L"ok", L"", ""},
    /* kDiskFullWhileDownloading */
    {1, L"install_error", L"not_enough_disk_space", L"", L"clean_disk", L"", "install_error_disk_full"},
    /* kNotSupportX86 */ {1, L"install_error", L"not_support_x86", L"", L"", L"", "not_support_x86"},
    /* kCloseConfirmation */ {1, L"", L"tipmsg_close", L"", L"ok", L"cancel", ""},
    /* kProductValueOffer: title and content are the offer's own */
    {3, L"", L"", L"", L"continue_to_install", L"give_up", "product_value_redeem"},
    /* kReportSent */ {0, L"", L"reported_tip", L"", L"ok", L"", ""},
};

}  // namespace

const PromptSpec& PromptSpecOf(Prompt prompt) { return kSpecs[static_cast<int>(prompt)]; }

const wchar_t* DefaultTitleKey(int type) {
  switch (type) {
    case 0:
      return L"information";
    case 1:
      return L"warning";
    case 2:
      return L"error";
    default:
      return L"";
  }
}
