#pragma once
// The named controls of "skin.xml" that KivWnd uses, found once at
// initialisation.
#include "ui/kiv_wnd.h"
#include "ui/toolkit/check_box.h"
#include "ui/toolkit/combo_box.h"
#include "ui/toolkit/edit.h"
#include "ui/toolkit/progress_bar.h"

// The window's heights: folded, with the settings area (and the companion's
// line), with the terms area.
inline constexpr int kFoldedHeight = 400, kSettingsHeight = 440, kSettingsWithCompanionHeight = 472, kTermsHeight = 536;

struct KivWnd::Controls {
  toolkit::Control *caption, *before, *install, *agreeText, *privacy, *conjunction, *eula, *tail, *settings, *downIcon,
      *upIcon, *installDirLabel, *selectDir, *folderBack, *languageLabel, *extLayout, *tail2, *licenseArea, *license,
      *download, *banner, *progressTip, *progressValue, *waitTip, *after, *run, *failed, *title, *sendReport;
  toolkit::CheckBox *agree, *extInstall;
  toolkit::Edit *installDir, *package, *contact, *remark;
  toolkit::ComboBox *language;
  toolkit::ProgressBar *progress;
};
