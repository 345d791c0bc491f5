/*
 * Checks that a newly built application object starts idle with no input, list, recovery mode or
 * images chosen, and that GetApp hands out one shared object.
 */
#include "app/App.h"

#include <gtest/gtest.h>

TEST(AppState, StartsWithNothingChosen) {
    const CQuorvelToolsMSWordRepProjApp app;
    EXPECT_EQ(app.m_bProcessRunning.load(), 0);
    EXPECT_EQ(app.m_pFileListCtrl, nullptr);
    EXPECT_EQ(app.m_nInputKind, 0);
    EXPECT_EQ(app.m_nRecoveryMode, 0);
    EXPECT_TRUE(app.m_strInputFile.empty());
    EXPECT_TRUE(app.m_arrImageFiles.empty());
    EXPECT_TRUE(app.m_strImagesFolder.empty());
}

TEST(AppState, OneObjectForTheProcess) {
    // Two calls give the same address, so the accessor returns a single object for the whole
    // process.
    EXPECT_EQ(&GetApp(), &GetApp());
}
