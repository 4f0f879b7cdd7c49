#pragma once
// The message box sized to its text: 248 pixels wide, the content in a
// 200-pixel column below the icon (or below a large title, for an offer),
// the buttons under the content, never shorter than 248 pixels.
#include "ui/toolkit/geometry.h"

struct MessageBoxFacts {
  int type = 0;              // 3: an offer, with a large title and no close button
  int titleHeight = 0;       // the title wrapped in 200 pixels (offers only)
  bool hasContent = false;   // a content control and a non-empty content
  int contentHeight = 0;     // the content wrapped in 200 pixels
  toolkit::Rect content;     // the layout's places, window coordinates
  toolkit::Rect ok, cancel;  // (their heights stay)
  bool hasOk = false, hasCancel = false;
};

struct MessageBoxPlaces {
  bool titleMoved = false;  // offers: the title at `title`, centred
  toolkit::Rect title;
  bool closeShown = true;
  toolkit::Rect content, ok, cancel;
  toolkit::Size window;
};

MessageBoxPlaces LayOutMessageBox(const MessageBoxFacts& facts);

inline constexpr int kMessageBoxWidth = 248;
inline constexpr int kMessageBoxTextWidth = 200;
