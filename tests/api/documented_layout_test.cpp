// SPDX-License-Identifier: GPL-2.0-or-later
// The public records keep their documented layout: a program that lays a
// record out by the documentation (in any language) reads every field, of
// every element of a list, where the library wrote it.
#include "api/documented_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(DocumentedLayout, EveryRecordHasItsDocumentedSizeAndFieldOffsets) {
    for (const DocumentedRecord& record : DocumentedRecords()) {
        SCOPED_TRACE(record.name);
        EXPECT_EQ(record.actualSize, record.size);
        std::size_t end = 0;
        for (const DocumentedField& field : record.fields) {
            SCOPED_TRACE(field.name);
            EXPECT_EQ(field.actualOffset, field.offset);
            EXPECT_EQ(field.actualSize, field.size);
            // In order, none overlapping; the gaps are the alignment's.
            EXPECT_GE(field.offset, end);
            end = field.offset + field.size;
        }
        EXPECT_LE(end, record.size);
    }
}

}  // namespace
