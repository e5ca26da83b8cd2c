// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/netcfg/clean_start.h"

#include <cstdlib>
#include <cstring>

namespace netcfg {

namespace {

constexpr char kRootVariable[] = "KITE_ROOT=";
constexpr std::size_t kRootVariableLength = sizeof kRootVariable - 1;

char* gRootEntry = nullptr;

// Keeps the first root prefix entry and nothing else. The array itself is
// cut down: the C library takes it as the environment after this runs.
void KeepOnlyRootPrefix(int, char**, char** environment) {
    if (environment == nullptr) return;
    for (char** entry = environment; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, kRootVariable, kRootVariableLength) == 0) {
            gRootEntry = *entry;
            break;
        }
    }
    environment[0] = gRootEntry;
    if (gRootEntry != nullptr) environment[1] = nullptr;
}

// The executable's pre-initialisers run before the constructors of every
// library it loads.
__attribute__((section(".preinit_array"),
               used)) void (*const kCleanBeforeLibraries)(int, char**, char**) = KeepOnlyRootPrefix;

}  // namespace

std::string TakeRootPrefix() {
    const std::string prefix = gRootEntry != nullptr ? gRootEntry + kRootVariableLength : "";
    clearenv();
    return prefix;
}

}  // namespace netcfg
