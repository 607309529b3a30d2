#include <gtest/gtest.h>

// The test programs' entry point, shared by every suite.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
