#pragma once
// What a window shows, as lines of text: the simulated machine's screen on
// a terminal (the demo) and a readable picture of a page for a log.
#include <string>
#include <vector>

namespace toolkit {

class Window;

// One line per shown control that carries something to read, in document
// order: texts as they stand, buttons as "< text >", check boxes as
// "[x] text" or "[ ] text", edits as "[ text ]", progress bars as a bar of
// 20 cells with the percentage. UTF-8.
std::vector<std::string> ScreenText(const Window& window);

}  // namespace toolkit
