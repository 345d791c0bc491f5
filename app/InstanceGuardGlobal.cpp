// The program's single-instance guard. Only the executable links this file, so
// that test binaries never take the lock.
#include "app/InstanceGuard.h"

CInstanceGuard g_instanceGuard;
