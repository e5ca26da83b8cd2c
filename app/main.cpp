// Program entry: installs the modem library behind the application's calls,
// then hands the command line to the window library, which creates the one
// SarvoApp and runs OnInit, the main loop and OnExit.
#include "app/kite_library.h"
#include "app/sarvo_app.h"

wxIMPLEMENT_APP_NO_MAIN(SarvoApp);

int main(int argc, char** argv) {
    // Lives until the process ends: the device record shuts the library
    // down through it during static destruction.
    SetAppLibrary(new KiteLibrary);
    return wxEntry(argc, argv);
}
