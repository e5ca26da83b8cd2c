// SPDX-License-Identifier: GPL-2.0-or-later
// The archive written out for other programs: one JSON document (an array of
// objects) or CSV with a header line (RFC 4180). Times are UTC, ISO 8601.
#pragma once

#include <string>
#include <vector>

#include "store/message_archive.h"

std::string ArchiveJson(const std::vector<ArchivedMessage>& messages);
std::string ArchiveCsv(const std::vector<ArchivedMessage>& messages);
// "2026-01-15T08:30:00Z"; empty for 0.
std::string UtcTimeText(std::int64_t seconds);
