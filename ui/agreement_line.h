#pragma once
// Where the first page's agreement line goes ("I agree to the [privacy
// policy] and the [user agreement] ..."): centred on one line when it fits
// in 480 pixels, else on two, split before the privacy link or, when even
// the links are too wide for one line, after it.
#include "ui/toolkit/geometry.h"

struct AgreementTexts {
  // Each text's size in its control's font; a tail of width 0 is absent.
  toolkit::Size agree, privacy, conjunction, eula, tail;
};

struct AgreementLine {
  int totalWidth = 0, firstWidth = 0, secondWidth = 0;
  bool tailShown = true;
  // Window coordinates (left, top, right, bottom).
  toolkit::Rect check, agree, privacy, conjunction, eula, tail;
};

AgreementLine LayOutAgreementLine(const AgreementTexts& texts);
