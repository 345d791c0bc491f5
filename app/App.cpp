/*
 * Gives the process its one application object, made on first use.
 */
#include "app/App.h"

CQuorvelToolsMSWordRepProjApp& GetApp() {
    // A function-local static is built on the first call; every later call returns that same
    // object.
    static CQuorvelToolsMSWordRepProjApp theApp;
    return theApp;
}
