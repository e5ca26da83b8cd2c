// SPDX-License-Identifier: GPL-2.0-or-later
// The database's tables, as the steps that build them: step N brings a file
// of schema version N - 1 to version N. A step, once released, never changes;
// a change is a new step.
#pragma once

#include <vector>

// Index 0 is step 1.
const std::vector<const char*>& SchemaSteps();
inline int CurrentSchemaVersion() {
    return static_cast<int>(SchemaSteps().size());
}
