#include "ui/agreement_line.h"

namespace {

constexpr int kWindowWidth = 600;
constexpr int kOneLineTop = 330, kFirstLineTop = 320, kSecondLineTop = 340;

// A text control at (x, y), two pixels larger than its text both ways.
toolkit::Rect TextBox(int x, int y, toolkit::Size text) { return {x, y, x + text.width + 2, y + text.height + 2}; }

}  // namespace

AgreementLine LayOutAgreementLine(const AgreementTexts& t) {
  const int wA = t.agree.width, wP = t.privacy.width, wN = t.conjunction.width, wE = t.eula.width;
  const int wT = t.tail.width;
  AgreementLine line;
  line.tailShown = wT >= 1;
  line.totalWidth = wA + wP + wE + wN + 36 + (line.tailShown ? wT + 5 : 0);
  bool splitAfterPrivacy = false;
  if (line.totalWidth < 480) {
    line.firstWidth = line.totalWidth;
  } else {
    line.secondWidth = wE + wP + wN + 10 + (line.tailShown ? wT + 5 : 0);
    if (line.secondWidth < 481) {
      line.firstWidth = wA + 21;
    } else {
      splitAfterPrivacy = true;
      line.secondWidth -= wP + 5;
      line.firstWidth = wP + wA + 26;
    }
  }
  const bool oneLine = line.secondWidth < 1;
  const int y1 = oneLine ? kOneLineTop : kFirstLineTop;
  const int x1 = (kWindowWidth - line.firstWidth) / 2;
  const int x2 = (kWindowWidth - line.secondWidth) / 2;
  line.check = {x1, y1, x1 + 16, y1 + 16};
  line.agree = TextBox(x1 + 21, y1, t.agree);
  line.privacy =
      oneLine || splitAfterPrivacy ? TextBox(x1 + 21 + wA + 5, y1, t.privacy) : TextBox(x2, kSecondLineTop, t.privacy);
  const int y = oneLine ? y1 : kSecondLineTop;
  const int andX = splitAfterPrivacy ? x2 : line.privacy.left + wP + 5;
  line.conjunction = TextBox(andX, y, t.conjunction);
  line.eula = TextBox(andX + wN + 5, y, t.eula);
  line.tail = TextBox(line.eula.left + wE + 5, y, t.tail);
  return line;
}
