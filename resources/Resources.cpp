#include "resources/Resources.h"

std::string_view GetRawResource(int) { return {}; }
