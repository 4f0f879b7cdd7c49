#pragma once
// Places a control tree in a window area. A floating control sits at its
// fixed offset from its parent's top-left with its fixed size. The other
// children of a VerticalLayout stack downwards (HorizontalLayout: to the
// right), each with its fixed height (width) or an equal share of what the
// fixed ones leave; across they fill the parent unless their fixed width
// (height) says less. Children of any other container fill it. Hidden
// controls take no room.
#include "ui/toolkit/control.h"

namespace toolkit {

void Arrange(Control& control, const Rect& area);

}  // namespace toolkit
