// Drawing of the UI tree (see UIrender.h).
#include "engine2/UIrender.h"

#include "engine2/UIClasses.h"

namespace dm {

void DrawUI(TDXPainter8& /*painter*/, TUIControl& /*root*/) {}

} // namespace dm
