// The sanitizer's options for every program of the tests that runs Qt
// WebEngine (the widget test binaries and the start-up helper).
#if defined(__SANITIZE_ADDRESS__)
// Qt WebEngine's own Chromium code frees some objects through a base type of
// another size (sized delete), which AddressSanitizer reports as a type
// mismatch when a page is destroyed, and keeps a few objects to the end of the
// process, as fontconfig keeps its caches. For the widget tests the type check
// is off and leaks inside those two libraries are not reported; every other
// check stays on, leaks of our code included.
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n";
}
#endif
