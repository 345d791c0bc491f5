#pragma once
// What the program settles before its Qt application object is made. Apart
// from main and from start-up, so that a test program can run the very same
// code without the program's guard object.

// Call first thing in main, before the QApplication exists: the web view of
// the preview page shares OpenGL contexts with the widgets, and the browser's
// sandbox is decided here (off for the root user only).
void PrepareApplication();
