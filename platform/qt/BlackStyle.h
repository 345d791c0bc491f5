#pragma once
// The one look of the program: a dark "black" scheme of dark grey gradients,
// light text and an orange-gold highlight under the mouse, applied to the whole
// application as one style sheet. The file and folder dialogs keep a light look
// with dark text.

class QApplication;
class QString;

namespace platform {

QString blackStyleSheet();
// Sets the Fusion style (the same on every desktop), with a check box of its
// own that shows on the dark pages, and the style sheet.
void applyBlackStyle(QApplication& app);

} // namespace platform
