// SPDX-License-Identifier: GPL-2.0-or-later
// The helper's start with nothing of the caller's environment. Libraries
// it links read variables before main runs (libnl's constructors read
// NLDBG and NLCB, and print with them), so clearing the environment in
// main is too late: the environment is cut down to the card's root prefix
// in the program's pre-initialiser, which runs before any library's
// constructor.
#pragma once

#include <string>

namespace netcfg {

// The root prefix the caller gave ("" for none); the environment is empty
// afterwards.
std::string TakeRootPrefix();

}  // namespace netcfg
