// Drawing of the UI tree: the drawer table indexed by a control's style, the
// built-in look and the hint picture. Scenes call DrawUI with their root under
// the "UI" lock. Relies on UIClasses, Painter8 and the image manager.
#pragma once

namespace dm {

class TDXPainter8;
class TUIControl;

// Draws a control and its visible descendants with the drawer of each one's style.
void DrawUI(TDXPainter8& painter, TUIControl& root);

} // namespace dm
