#pragma once
// The privacy box sized to its texts: title, content, the two links with
// their conjunction on one to three centred lines, an optional tail, and
// the two buttons at the bottom. Lines are counted in steps of 195 pixels,
// so a text of exactly 195 pixels takes two.
#include "ui/toolkit/geometry.h"

struct PrivacyBoxTexts {
  // Text widths in their controls' fonts; a tail of width 0 is absent.
  int title = 0, content = 0, privacy = 0, conjunction = 0, eula = 0, tail = 0;
};

struct PrivacyBoxPlaces {
  int titleLines = 0, contentLines = 0, linkLines = 0, tailLines = 0;
  bool tailShown = true;
  toolkit::Rect title, content, privacy, conjunction, eula, tail, agree, notAgree;
  toolkit::Size window;
};

PrivacyBoxPlaces LayOutPrivacyBox(const PrivacyBoxTexts& texts);
