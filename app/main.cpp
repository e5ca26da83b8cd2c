// SPDX-License-Identifier: GPL-2.0-or-later
// Program entry: answers the version request, which needs no display,
// installs the modem library behind the application's calls, then hands the
// command line to the window library, which creates the one SarvoApp and
// runs OnInit, the main loop and OnExit.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/kite_library.h"
#include "app/sarvo_app.h"
#include "app/standby_script.h"
#include "app/startup_options.h"

wxIMPLEMENT_APP_NO_MAIN(SarvoApp);

int main(int argc, char** argv) {
    // The window library opens the display before OnInit runs; printing the
    // version must work without one.
    const StartupOptions options =
        ScanStartupOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (options.printVersion) {
        std::printf("%s\n", kVersionLine);
        return 0;
    }
    // The package's installation patches the script as root, so that users
    // need no write access to the scripts' folder.
    if (options.patchStandbyScript) {
        const StandbyPatch outcome = PatchStandbyScript();
        return outcome == StandbyPatch::Patched || outcome == StandbyPatch::AlreadyPatched ||
                       outcome == StandbyPatch::NoScript
                   ? 0
                   : 1;
    }
    // The windows draw nothing with OpenGL, but the toolkit probes for a GL
    // visual when it opens the display, which loads a software GL driver
    // and its compiler: some 50 MB resident for nothing. A user's own
    // setting is kept.
    setenv("GDK_GL", "disable", 0);
    // Text crosses to the library and the windows in the character set of
    // the user's locale (UTF-8 for most), and the window library leaves the
    // locale to the program. Only the character type: numbers and times
    // keep the forms the program writes and reads.
    std::setlocale(LC_CTYPE, "");
    // Lives until the process ends: the device record shuts the library
    // down through it during static destruction.
    SetAppLibrary(new KiteLibrary);
    const int status = wxEntry(argc, argv);
    // A start that handed over to the copy already running has done its job.
    return SarvoApp::EndedForRunningCopy() ? 0 : status;
}
