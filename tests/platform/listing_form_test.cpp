/*
 * Checks listingFormFor, which picks how to list a directory from a volume's flag bits:
 * withFileIds when the bit volumeOpensByFileId is set, fullDirectory in each case without it,
 * including no flags at all.
 */
#include "platform/win32/listing_form.h"

#include <gtest/gtest.h>

namespace reqlog::platform::win32 {
namespace {

TEST(ListingFormTest, FileIdsOnlyWhereTheVolumeOpensFilesByThem) {
    struct Case {
        const char* name;
        std::uint32_t volumeFlags;
        ListingForm form;
    };
    const Case cases[] = {
        {"NTFS", 0x03E700FF, ListingForm::withFileIds},
        {"only the flag", volumeOpensByFileId, ListingForm::withFileIds},
        {"a volume without file ids", 0x000700FF, ListingForm::fullDirectory},
        {"no flags at all", 0, ListingForm::fullDirectory},
    };
    for (const Case& c : cases) {
        // Names the case in any failure raised inside this loop pass.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listingFormFor(c.volumeFlags), c.form);
    }
}

}  // namespace
}  // namespace reqlog::platform::win32
